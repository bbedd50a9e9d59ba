// Body measurement in Chromium, with the archive as the host serves it and the
// reference back end: the shopper's photo comes back from the selection
// snapshot, a height is picked, the back end measures it, the skeleton is
// drawn on the photo with the table of sizes, a reload keeps it all, and the
// screen returns to its "returnTo".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, seedStorage, signInOnLoginScreen, watchPage } from '../lib/chromium.mjs';
import { root, serveArchive, stop } from '../lib/processes.mjs';

const shots = path.join(root, 'build/screenshots');
const patience = 45000;
const photo = `data:image/png;base64,${readFileSync(path.join(root, 'kiosk/public/images/camera/sample-person-front.png')).toString('base64')}`;

let serve;
let origin;
// Long enough a measurement to see the measuring layer.
const backend = createBackend({ env: { AI_DELAY_MS: '7000' } });

before(async () => {
  ({ origin, proc: serve } = await serveArchive());
  await backend.start();
});

after(async () => {
  await stop(serve);
  await backend.dispose();
});

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

/** Puts `image` into the stored selection's photos, as a visit before a reload left it. */
function storePhoto(page, image) {
  return page.evaluate(
    (image) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('vestora_kiosk_images', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('selections');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('selections', 'readwrite');
          tx.objectStore('selections').put(
            { pose: image, frontUserImage: image, sideUserImage: null, top: null, bottom: null, items: [] },
            'current',
          );
          tx.oncomplete = () => resolve(db.close());
          tx.onerror = () => reject(tx.error);
        };
      }),
    image,
  );
}

/** Signs the kiosk in to the demo account on its first preset, as an operator does; ends on standby. */
function signIn(page) {
  return signInOnLoginScreen(page, origin, { email: demoEmail, password: demoPassword });
}

/** Pink pixels of the skeleton on the overlay canvas, and the box they span (canvas pixels). */
function skeletonPixels(page) {
  return page.$eval('[data-testid=keypoint-overlay]', (canvas) => {
    const { data, width, height } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    let minX = width;
    let maxX = 0;
    let minY = height;
    let maxY = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0xff && data[i + 1] === 0x84 && data[i + 2] === 0xcd) {
        const x = (i / 4) % width;
        const y = Math.floor(i / 4 / width);
        count++;
        minX = Math.min(minX, x);
        maxX = Math.max(maxX, x);
        minY = Math.min(minY, y);
        maxY = Math.max(maxY, y);
      }
    }
    return { count, width, height, minX, maxX, minY, maxY };
  });
}

test('with a photo in the visit, a picked height is measured; the skeleton and sizes show, survive a reload, and the screen returns', async () => {
  const browser = await launchChromium({ camera: true });
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    await seedStorage(context, { 'vestora-language': { state: { language: 'en' }, version: 0 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    const seen = watchPage(page);
    const measureCalls = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/graphql') && (r.postData() ?? '').includes('MeasureBodyV2')) measureCalls.push(JSON.parse(r.postData()).variables);
    });

    await signIn(page);

    // Without a photo the box offers to take one, and the capture screen comes back here.
    await page.goto(`${origin}/measure?returnTo=%2Fselection`);
    await page.waitForSelector('[data-testid=measure-capture-tile] [data-testid=open-camera-video]');
    await shot(page, 'measure-no-photo');
    await page.click('[data-testid=measure-capture-tile]');
    await page.waitForURL((u) => u.pathname === '/camera');
    assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), {
      target: 'user',
      returnTo: '/measure?returnTo=%2Fselection',
      pose: 'front',
    });

    await storePhoto(page, photo);
    await page.goto(`${origin}/measure?returnTo=%2Fselection`);
    await page.waitForSelector('[data-testid=measure-screen][data-mode=input] [data-testid=measure-photo]');
    assert.equal(await page.$eval('[data-testid=measure-photo]', (img) => img.src), photo);
    await shot(page, 'measure-input');

    await page.click('[data-testid=height-button]');
    assert.equal(await page.locator('[data-testid=height-list] [role=option]').count(), 61);
    await shot(page, 'measure-height-list');
    await page.click('[data-testid=height-172]');
    await page.click('[data-testid=gender-male]');

    const answered = page.waitForResponse((r) => r.url().endsWith('/graphql') && (r.request().postData() ?? '').includes('MeasureBodyV2'));
    await page.click('[data-testid=measure-start]');
    await page.waitForSelector('[data-testid=measure-screen][data-mode=processing]');
    await page.waitForFunction(() => Number.parseInt(document.querySelector('[data-testid=measure-percent]')?.textContent ?? '0', 10) >= 16);
    await shot(page, 'measure-processing');
    await page.waitForSelector('[data-testid=measure-video]');
    await shot(page, 'measure-processing-late');
    const answer = (await (await answered).json()).data.measureBodyV2;
    assert.equal(answer.success, true, JSON.stringify(answer.error));

    await page.waitForSelector('[data-testid=measure-screen][data-mode=result]');
    await page.waitForSelector('[data-testid=keypoint-overlay][data-drawn=true]');
    await shot(page, 'measure-result');
    assert.equal(measureCalls.length, 1, 'one request without a side photo');
    const deviceId = await page.evaluate(() => localStorage.getItem('kiosk_device_id'));
    assert.ok(deviceId);
    assert.deepEqual({ ...measureCalls[0], imageUrl: measureCalls[0].imageUrl.slice(0, 22) }, {
      imageUrl: 'data:image/png;base64,',
      height: 172,
      deviceId,
      highQuality: true,
    });
    const table = async () =>
      page.$$eval('[data-testid=measure-table] dd', (cells) => Object.fromEntries(cells.map((c) => [c.dataset.testid, c.textContent])));
    const values = await table();
    assert.equal(values['measure-height'], '172.0 cm');
    for (const [cell, text] of Object.entries(values)) assert.match(text, /^\d+\.\d cm$/, cell);

    // The skeleton lies on the person, inside the photo box, not across it.
    const skeleton = await skeletonPixels(page);
    assert.ok(skeleton.count > 2000, `skeleton pixels: ${skeleton.count}`);
    assert.ok(skeleton.minX > skeleton.width * 0.1 && skeleton.maxX < skeleton.width * 0.9, JSON.stringify(skeleton));
    assert.ok(skeleton.minY > skeleton.height * 0.05, JSON.stringify(skeleton));

    await page.reload();
    await page.waitForSelector('[data-testid=measure-screen][data-mode=result] [data-testid=keypoint-overlay][data-drawn=true]');
    assert.deepEqual(await table(), values);
    const snapshot = await page.evaluate(() => JSON.parse(localStorage.getItem('vestora_kiosk_selections')));
    assert.deepEqual([snapshot.height, snapshot.gender], [172, 'male']);

    await page.click('[data-testid=measure-continue]');
    await page.waitForURL(/\/selection$/);
    assert.equal(measureCalls.length, 1);
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

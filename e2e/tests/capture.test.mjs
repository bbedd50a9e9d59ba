// Hands-free capture in Chromium, with a real hand photograph as the camera
// picture (Chromium's file-backed fake camera), the archive as the host serves
// it and the reference back end: an open palm starts the countdown with no
// touch, the photo is confirmed, retouched by the face filter and the visit
// moves on; a fist never starts it, and the start button still does.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { createBackend } from '../lib/backend.mjs';
import { cameraFile } from '../lib/camera-picture.mjs';
import { launchChromium, seedStorage, watchPage } from '../lib/chromium.mjs';
import { root, serveArchive, stop } from '../lib/processes.mjs';

const shots = path.join(root, 'build/screenshots');
const patience = 45000;

let serve;
let origin;
const backend = createBackend();

before(async () => {
  ({ origin, proc: serve } = await serveArchive());
  await backend.start();
});

after(async () => {
  await stop(serve);
  await backend.dispose();
});

const signedIn = {
  'auth-storage': {
    state: { isLoggedIn: true, token: 'e2e-token', user: { email: 'demo@vestora.local', name: 'Demo' }, device: null },
    version: 0,
  },
};

/** A browser whose camera shows `photo` in the detection zone, and one page of the kiosk in it. */
async function openKiosk(photo, pathname, storage = {}) {
  const browser = await launchChromium({ cameraFile: await cameraFile({ photo }) });
  const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
  await seedStorage(context, storage);
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  const seen = watchPage(page);
  await page.goto(origin + pathname);
  await page.waitForSelector('[data-testid=design-canvas]');
  return { browser, page, seen };
}

const screenState = (page) => page.$eval('[data-testid=capture-screen]', (el) => el.dataset.state);
const pathOf = (page) => new URL(page.url()).pathname + new URL(page.url()).search;

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

test('an open palm starts the countdown with no touch; the photo is retouched, stored and the visit moves on', async () => {
  const { browser, page, seen } = await openKiosk('open_palm_upright_a.jpg', '/', signedIn);
  try {
    await page.click('[data-testid=standby]');
    await page.waitForURL(/\/home$/);
    await page.click('[data-testid=start-button]');
    await page.waitForURL(/\/camera\?target=user$/);
    await page.waitForSelector('[data-testid=open-camera-video]');
    await page.waitForSelector('[data-testid=capture-screen][data-detector=ready]');

    // Nobody touches the screen from here on.
    await page.waitForSelector('[data-testid=capture-screen][data-state=counting]');
    await shot(page, 'capture-counting');
    await page.waitForSelector('[data-testid=capture-count]');
    await page.waitForSelector('[data-testid=capture-screen][data-state=photo]');
    const size = await page.$eval('[data-testid=capture-photo]', (img) =>
      img.decode().then(() => [img.naturalWidth, img.naturalHeight, img.src.slice(0, 23)]),
    );
    assert.deepEqual(size, [1080, 1920, 'data:image/jpeg;base64,']);
    await shot(page, 'capture-confirm');

    const filtered = page.waitForResponse(
      (r) => r.url().endsWith('/graphql') && (r.request().postData() ?? '').includes('BeautyFaceFilter'),
    );
    await page.click('[data-testid=capture-use]');
    const answer = (await (await filtered).json()).data.beautyFaceFilter;
    assert.equal(answer.success, true, JSON.stringify(answer.error));
    assert.match(answer.resultImageUrl, /^http:\/\/127\.0\.0\.1:4000\/files\//);
    await page.waitForURL(/\/selection$/);
    assert.equal(pathOf(page), '/selection');
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

test('a fist never starts the countdown; the start button still does', async () => {
  const { browser, page, seen } = await openKiosk('fist.jpg', '/camera?target=user');
  try {
    await page.waitForSelector('[data-testid=capture-screen][data-detector=ready]');
    await shot(page, 'capture-live');
    // About 40 detection rounds at the pacing limit, none of which may start a count.
    await page.waitForTimeout(3000);
    assert.equal(await screenState(page), 'live');
    await page.click('[data-testid=capture-start]', { force: true }); // it pulses for ever: never "stable"
    assert.equal(await screenState(page), 'counting');
    // Back leaves at once, without a photo, to the home screen.
    await page.click('[data-testid=capture-back]');
    await page.waitForURL(/\/home$/);
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

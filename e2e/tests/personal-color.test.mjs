// Personal colour in Chromium, with the archive as the host serves it and the
// reference back end: the shopper's photo is analysed once, the waiting page
// goes through its stages, the result shows in Korean and, reopened by its
// address, in English and Thai without a new request; the card is saved once
// as a 2,160-pixel PNG that the back end serves, and Save result shows a QR
// code that a reader decodes to that card's address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, signInOnLoginScreen, watchPage } from '../lib/chromium.mjs';
import { root, serveArchive, stop } from '../lib/processes.mjs';
import { readQrCode } from '../lib/qr-code.mjs';

const shots = path.join(root, 'build/screenshots');
const patience = 45000;
const photo = `data:image/png;base64,${readFileSync(path.join(root, 'kiosk/public/images/camera/sample-person-front.png')).toString('base64')}`;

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

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

/** Signs the kiosk in to the demo account on its first preset, as an operator does; ends on standby. */
function signIn(page) {
  return signInOnLoginScreen(page, origin, { email: demoEmail, password: demoPassword });
}

/** Puts the shopper's photo in the record and the interface in `language`, as the selection screen leaves them. */
function holdPhoto(page, language) {
  return page.evaluate(
    ([image, language]) => {
      localStorage.setItem('personal-color-storage', JSON.stringify({ state: { originalImage: image }, version: 0 }));
      localStorage.setItem('vestora-language', JSON.stringify({ state: { language }, version: 0 }));
    },
    [photo, language],
  );
}

/** Width and height of a PNG from its header. */
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('a photo is analysed once, shown in two languages, and its card saved once and handed over by QR code', async () => {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    const seen = watchPage(page);
    const calls = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/v2/personal-color-styling/')) calls.push(new URL(r.url()).pathname.split('/').slice(4).join('/'));
    });

    await signIn(page);
    await holdPhoto(page, 'ko');
    const saved = page.waitForResponse((r) => r.url().endsWith('/save-card-image'));
    await page.goto(`${origin}/personal-color?from=selection`);
    await page.waitForSelector('[data-testid=pc-result]');
    const address = new URL(page.url());
    const analysisId = address.searchParams.get('analysisId');
    assert.ok(analysisId, page.url());
    assert.equal(address.searchParams.get('from'), 'selection');
    assert.match(await page.textContent('[data-testid=pc-result-name]'), /[가-힣]/);
    await shot(page, 'personal-color-result-ko');

    // The card is saved by itself once the page has shown.
    const answer = await (await saved).json();
    assert.equal(answer.success, true, JSON.stringify(answer));
    const card = Buffer.from(await (await fetch(answer.imageUrl)).arrayBuffer());
    const [width, height] = pngSize(card);
    assert.equal(width, 2160);
    assert.ok(height > 2000, `a card of ${width} × ${height}`);

    // Save result hands the saved card over at once, by a QR code that leads to it.
    await page.click('[data-testid=pc-save]');
    assert.equal(await page.getAttribute('[data-testid=pc-qr]', 'data-text'), answer.imageUrl);
    await page.waitForSelector('[data-testid=pc-qr] img');
    await shot(page, 'personal-color-qr');
    const carried = await readQrCode(page, '[data-testid=pc-qr]');
    assert.equal(carried, answer.imageUrl);
    const served = await fetch(carried);
    assert.equal(served.headers.get('content-type'), 'image/png');
    assert.deepEqual(pngSize(Buffer.from(await served.arrayBuffer())), [width, height]);

    // Reopened by its address in English: shown from the record, no request.
    await page.evaluate(() => localStorage.setItem('vestora-language', JSON.stringify({ state: { language: 'en' }, version: 0 })));
    await page.goto(`${origin}/personal-color?analysisId=${encodeURIComponent(analysisId)}&from=selection`);
    await page.waitForSelector('[data-testid=pc-result]');
    assert.match(await page.textContent('[data-testid=pc-result-name]'), /^(Spring|Summer|Autumn|Winter) (Warm|Cool) (Light|Bright|Mute|Deep)$/);
    await page.waitForTimeout(2000);
    await shot(page, 'personal-color-result-en');

    // And in Thai.
    await page.evaluate(() => localStorage.setItem('vestora-language', JSON.stringify({ state: { language: 'th' }, version: 0 })));
    await page.reload();
    await page.waitForSelector('[data-testid=pc-result]');
    assert.match(await page.textContent('[data-testid=pc-result]'), /[\u0E00-\u0E7F]/);
    await page.waitForTimeout(2000);
    await shot(page, 'personal-color-result-th');

    assert.deepEqual(calls, ['analyze', 'save-card-image']);
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

test('the waiting page goes through its stages while the analysis runs', async () => {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    await signIn(page);
    await holdPhoto(page, 'en');
    // The analysis is held back until every stage has shown.
    let release;
    const released = new Promise((resolve) => (release = resolve));
    await page.route('**/api/v2/personal-color-styling/analyze', async (route) => {
      await released;
      await route.continue();
    });
    await page.goto(`${origin}/personal-color?from=selection`);
    const stages = [
      [0, 'dots', 'Analyzing skin tone...'],
      [20, 'loader1', 'Analyzing contrast and undertones...'],
      [40, 'loader2', 'Running AI color draping...'],
      [60, 'video', 'Determining seasonal palette...'],
      [85, 'video', 'Generating color recommendations...'],
    ];
    for (const [from, visual, message] of stages) {
      await page.waitForFunction(
        (from) => parseInt(document.querySelector('[data-testid=pc-progress]')?.textContent.match(/(\d+)%/)?.[1] ?? '-1', 10) >= from,
        from,
        { polling: 100 },
      );
      assert.equal(await page.getAttribute('[data-testid=pc-waiting]', 'data-visual'), visual);
      assert.match(await page.textContent('[data-testid=pc-progress]'), new RegExp(`^${message.replace(/\./g, '\\.')}\\d+%$`));
      if (visual === 'video') await page.waitForSelector('[data-testid=pc-waiting-video]');
      await shot(page, `personal-color-waiting-${from}`);
    }
    release();
    await page.waitForSelector('[data-testid=pc-result]');
  } finally {
    await browser.close();
  }
});

test('an analysis id that does not exist shows the failure in the error dialog', async () => {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    await signIn(page);
    await page.goto(`${origin}/personal-color?analysisId=no-such-analysis`);
    await page.waitForSelector('[role=dialog]');
    assert.match(await page.textContent('[role=dialog]'), /분석 오류[\s\S]*Analysis not found/);
    await page.waitForTimeout(500); // the dialog fades in
    await shot(page, 'personal-color-error');
  } finally {
    await browser.close();
  }
});

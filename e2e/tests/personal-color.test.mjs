// Personal colour in Chromium, with the archive as the host serves it and the
// reference back end: the shopper's photo is analysed once, the result shows
// in Korean and, reopened by its address, in English without a new request;
// the card is saved once as a 2,160-pixel PNG that the back end serves, and
// Save result shows the QR code of its address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, signInOnLoginScreen, watchPage } from '../lib/chromium.mjs';
import { buildDir, root, start, stop } from '../lib/processes.mjs';

const archiveServe = path.join(buildDir, 'vestora-archive-serve');
const shots = path.join(root, 'build/screenshots');
const patience = 45000;
const photo = `data:image/png;base64,${readFileSync(path.join(root, 'kiosk/public/images/camera/sample-person-front.png')).toString('base64')}`;

let serve;
let origin;
const backend = createBackend();

before(async () => {
  if (!existsSync(archiveServe)) throw new Error(`${archiveServe} is missing: build the host first (make build)`);
  serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
  origin = serve.match[1];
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
    // The selection screen leaves the shopper's photo in the record before it opens the screen.
    await page.evaluate((image) => {
      localStorage.setItem('personal-color-storage', JSON.stringify({ state: { originalImage: image }, version: 0 }));
      localStorage.setItem('vestora-language', JSON.stringify({ state: { language: 'ko' }, version: 0 }));
    }, photo);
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

    // Save result hands the saved card over at once.
    await page.click('[data-testid=pc-save]');
    assert.equal(await page.getAttribute('[data-testid=pc-qr]', 'data-text'), answer.imageUrl);
    await page.waitForSelector('[data-testid=pc-qr] img');

    // Reopened by its address in English: shown from the record, no request.
    await page.evaluate(() => localStorage.setItem('vestora-language', JSON.stringify({ state: { language: 'en' }, version: 0 })));
    await page.goto(`${origin}/personal-color?analysisId=${encodeURIComponent(analysisId)}&from=selection`);
    await page.waitForSelector('[data-testid=pc-result]');
    assert.match(await page.textContent('[data-testid=pc-result-name]'), /^(Spring|Summer|Autumn|Winter) (Warm|Cool) (Light|Bright|Mute|Deep)$/);
    await page.waitForTimeout(2000);
    await shot(page, 'personal-color-result-en');

    assert.deepEqual(calls, ['analyze', 'save-card-image']);
    assert.deepEqual(seen.errors, []);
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

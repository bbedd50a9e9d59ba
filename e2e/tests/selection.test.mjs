// Putting an outfit together on the selection screen in Chromium, with the
// archive as the host serves it and the reference back end: after a photo of
// the shopper, a top in a chosen size and a bottom from the catalogue; the
// outfit and its address survive a reload; the fitting starts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, watchPage } from '../lib/chromium.mjs';
import { buildDir, root, start, stop } from '../lib/processes.mjs';

const archiveServe = path.join(buildDir, 'vestora-archive-serve');
const shots = path.join(root, 'build/screenshots');
const patience = 45000;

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

/** Signs the kiosk in on the login screen and links it to the first preset. */
async function signIn(page) {
  await page.goto(origin + '/login');
  await page.fill('[data-testid=login-id]', demoEmail);
  await page.fill('[data-testid=login-password]', demoPassword);
  await page.click('[data-testid=login-hide-keyboard]');
  await page.click('[data-testid=login-submit]');
  await page.click('[data-testid=preset-picker] [data-preset-id] >> nth=0');
  await page.waitForURL((u) => u.pathname === '/');
}

/** Opens a garment card's picker, taps its catalogue tile at `index` and confirms; the catalogue id the address carries. */
async function choose(page, card, index = 0) {
  await page.click(`[data-testid=${card}]`);
  await page.waitForSelector('[data-testid=catalog-picker] [data-testid=catalog-tile]');
  assert.equal(await page.isDisabled('[data-testid=picker-next]'), true, 'NEXT is open before anything was tapped');
  const tile = page.locator('[data-testid=catalog-tile]').nth(index);
  const id = await tile.getAttribute('data-catalogue-id');
  await tile.click();
  assert.equal(await tile.getAttribute('aria-pressed'), 'true');
  await page.click('[data-testid=picker-next]');
  await page.waitForSelector('[data-testid=catalog-picker]', { state: 'detached' });
  return id;
}

const query = (page) => Object.fromEntries(new URL(page.url()).searchParams);

test('a photo, a top in a size and a bottom survive a reload, and the fitting starts', async () => {
  const browser = await launchChromium({ camera: true });
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    const seen = watchPage(page);
    await signIn(page);

    // The shopper's photo, taken with the start button.
    await page.goto(origin + '/camera?target=user');
    await page.waitForSelector('[data-testid=open-camera-video]');
    await page.click('[data-testid=capture-start]', { force: true });
    await page.waitForSelector('[data-testid=capture-screen][data-state=photo]');
    await page.click('[data-testid=capture-use]');
    await page.waitForURL((u) => u.pathname === '/selection');
    await page.waitForSelector('[data-testid=selection-screen][data-restored=true]');
    await page.waitForSelector('[data-testid=card-model][data-filled=true]');
    assert.equal(await page.isDisabled('[data-testid=start-fitting]'), true, 'fitting can start without a garment');

    const topId = await choose(page, 'card-top', 1); // a top with a table of several sizes
    const sizes = await page.$$eval('[data-testid^=size-top-]', (chips) => chips.map((c) => c.textContent));
    assert.ok(sizes.length >= 2, `the top offers sizes: ${sizes}`);
    const size = sizes[1];
    await page.click(`[data-testid=size-top-${size}]`);
    await page.waitForSelector('[data-testid=dimensions-top]');
    await page.click('[data-testid=optional-toggle]');
    const bottomId = await choose(page, 'card-bottom');
    await shot(page, 'selection-outfit');

    await page.waitForFunction(() => new URL(location.href).searchParams.has('bottom'));
    const chosen = query(page);
    assert.equal(chosen.top, topId);
    assert.equal(chosen.bottom, bottomId);
    assert.equal(chosen.target, undefined);

    await page.reload();
    await page.waitForSelector('[data-testid=selection-screen][data-restored=true]');
    await page.waitForSelector(`[data-testid=card-top][data-size="${size}"]`);
    await page.waitForSelector('[data-testid=card-bottom][data-filled=true]');
    await page.waitForSelector('[data-testid=card-model][data-filled=true]');
    assert.deepEqual(query(page), chosen);
    await shot(page, 'selection-restored');

    await page.click('[data-testid=start-fitting]');
    await page.waitForURL((u) => u.pathname === '/fitting');
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

// Putting an outfit together on the selection screen in Chromium, with the
// archive as the host serves it and the reference back end: after a photo of
// the shopper, a sample model, a top in a chosen size, a bottom and two
// accessories from the catalogue; the top picker pages on as its grid
// scrolls and reopens on its cached first page; the outfit and its address
// survive a reload; the fitting starts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, signInOnLoginScreen, watchPage } from '../lib/chromium.mjs';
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

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

/** Signs the kiosk in on the login screen and links it to the preset that shows the whole catalogue. */
function signIn(page) {
  return signInOnLoginScreen(page, origin, {
    email: demoEmail,
    password: demoPassword,
    preset: '[data-preset-id]:has-text("Main floor")',
  });
}

/**
 * Opens a picker with the button `opener`, taps a catalogue tile (its index,
 * or a selector of tiles whose first is taken) and confirms; the catalogue id
 * the address carries. A slot that is already filled starts as the pending
 * choice, so NEXT is open from the start only then.
 */
async function choose(page, opener, tile = 0, { filled = false } = {}) {
  await page.click(`[data-testid=${opener}]`);
  await page.waitForSelector('[data-testid=catalog-picker] [data-testid=catalog-tile]');
  assert.equal(await page.isDisabled('[data-testid=picker-next]'), !filled, 'NEXT is open exactly when the slot was filled');
  return confirmTile(page, tile);
}

/** Taps a tile of the open picker and confirms it. */
async function confirmTile(page, which) {
  const tiles = page.locator(typeof which === 'number' ? '[data-testid=catalog-tile]' : which);
  const tile = tiles.nth(typeof which === 'number' ? which : 0);
  const id = await tile.getAttribute('data-catalogue-id');
  await tile.click();
  assert.equal(await tile.getAttribute('aria-pressed'), 'true');
  await page.click('[data-testid=picker-next]');
  await page.waitForSelector('[data-testid=catalog-picker]', { state: 'detached' });
  return id;
}

const query = (page) => Object.fromEntries(new URL(page.url()).searchParams);

/**
 * The catalogue pages the page asks for, as "CATEGORY@offset" in order, and
 * the last top of each top page answered, by offset.
 */
function watchCatalogue(page) {
  const asked = [];
  const lastTop = new Map();
  const variablesOf = (request) => {
    const body = request.url().endsWith('/graphql') ? request.postData() ?? '' : '';
    return body.includes('GetAllClosetPhotos') ? JSON.parse(body).variables : null;
  };
  page.on('request', (r) => {
    const v = variablesOf(r);
    if (v) asked.push(`${v.category}@${v.offset}`);
  });
  page.on('response', (r) => {
    const v = variablesOf(r.request());
    if (v?.category !== 'TOP') return;
    // an answer still arriving as the browser closes is of no interest
    r.json().then(
      ({ data }) => lastTop.set(v.offset, data.getAllClosetPhotos.items.filter((i) => i.category === 'TOP').at(-1)?.id),
      () => {},
    );
  });
  return { asked, lastTop };
}

/**
 * With the top picker open, scrolls its grid to the end until the page at
 * `lastOffset` has been answered and drawn: the tile of that page's last top
 * is in the grid.
 */
async function scrollTopPicker(page, { asked, lastTop }, lastOffset) {
  const toEnd = () => page.$eval('[data-testid=catalog-grid]', (grid) => grid.scrollTo(0, grid.scrollHeight));
  for (let offset = 15; offset <= lastOffset; offset += 15) {
    while (!lastTop.has(offset)) {
      await toEnd();
      await page.waitForTimeout(100);
    }
    await toEnd();
    await page.waitForSelector(`[data-testid=catalog-tile][data-id="${lastTop.get(offset)}"]`);
  }
  // the grid kept at its end may have asked for more pages since: each once, in order
  const tops = asked.filter((a) => a.startsWith('TOP@'));
  assert.ok(tops.length > lastOffset / 15, `pages asked for: ${tops}`);
  assert.deepEqual(tops, Array.from({ length: tops.length }, (_, i) => `TOP@${i * 15}`), 'each page once, in order');
}

test('a sample model, a top in a size, a bottom and two accessories survive a reload, and the fitting starts', async () => {
  const browser = await launchChromium({ camera: true });
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    const seen = watchPage(page);
    const catalogue = watchCatalogue(page);
    const { asked } = catalogue;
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

    // A sample model in place of the photo.
    const poseId = await choose(page, 'sample-model', 0, { filled: true });
    await page.waitForFunction(() => new URL(location.href).searchParams.has('pose'));

    // Four pages of tops as the grid scrolls; closing applies nothing, and
    // the picker reopens on its cached first page without asking again.
    await page.click('[data-testid=card-top]');
    await page.waitForSelector('[data-testid=catalog-picker] [data-testid=catalog-tile]');
    await scrollTopPicker(page, catalogue, 45);
    await page.click('[data-testid=picker-close]');
    await page.waitForSelector('[data-testid=catalog-picker]', { state: 'detached' });
    assert.equal(await page.getAttribute('[data-testid=card-top]', 'data-filled'), 'false');
    const before = asked.length;
    const topId = await choose(page, 'card-top', 1); // a top with a table of several sizes
    assert.deepEqual(asked.slice(before), [], 'the cached first page is shown without a request');
    const sizes = await page.$$eval('[data-testid^=size-top-]', (chips) => chips.map((c) => c.textContent));
    assert.ok(sizes.length >= 2, `the top offers sizes: ${sizes}`);
    const size = sizes[1];
    await page.click(`[data-testid=size-top-${size}]`);
    await page.waitForSelector('[data-testid=dimensions-top]');
    await page.click('[data-testid=optional-toggle]');
    const bottomId = await choose(page, 'card-bottom');
    // Two accessories of different kinds: the empty card opens cell 0, the second cell the next.
    const shoeId = await choose(page, 'card-item', '[data-testid=catalog-tile][data-id^="shoes-"]');
    const bagId = await choose(page, 'item-cell-1', '[data-testid=catalog-tile][data-id^="bag-"]', { filled: true });
    await shot(page, 'selection-outfit');

    await page.waitForFunction(() => (new URL(location.href).searchParams.get('items') ?? '').includes(','));
    const chosen = query(page);
    assert.deepEqual(chosen, { pose: poseId, top: topId, bottom: bottomId, items: `${shoeId},${bagId}` });

    await page.reload();
    await page.waitForSelector('[data-testid=selection-screen][data-restored=true]');
    await page.waitForSelector(`[data-testid=card-top][data-size="${size}"]`);
    await page.waitForSelector('[data-testid=card-bottom][data-filled=true]');
    await page.waitForSelector('[data-testid=card-model][data-filled=true]');
    await page.waitForSelector('div[data-testid=item-cell-1]');
    assert.equal(await page.locator('div[data-testid^=item-cell-]').count(), 2, 'two accessories, no more');
    assert.deepEqual(query(page), chosen);
    await shot(page, 'selection-restored');

    await page.click('[data-testid=start-fitting]');
    await page.waitForURL((u) => u.pathname === '/fitting');
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

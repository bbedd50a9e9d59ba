// The selection screen in the real kiosk window (WebKitGTK under Xvfb, driven
// through WebKitWebDriver) against the reference back end: signed in through
// the login screen, the shopper takes a sample model, scrolls the top picker
// until further pages have come in, picks a top, confirms it and chooses a
// size on its card; the address and the stored selection hold the top in
// that size. One screenshot is kept under build/screenshots/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend } from '../lib/backend.mjs';
import { KioskWindow, goTo } from '../lib/kiosk-window.mjs';
import { shows } from '../lib/visit-window.mjs';
import { root } from '../lib/processes.mjs';
import { waitFor } from '../lib/webdriver.mjs';
import { signInWindow } from '../lib/window-sign-in.mjs';

const shots = path.join(root, 'build/screenshots');
const backend = createBackend();
const kiosk = new KioskWindow();

before(async () => {
  await backend.start();
  await kiosk.start();
});
after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output());
  await kiosk.stop();
  await backend.dispose();
});

/**
 * Taps the tile at `index` of the open picker and then NEXT, once the tile
 * shows as chosen; the catalogue id the tile names.
 */
async function confirmTile(d, index) {
  const id = await d.execute(
    `const tile = document.querySelectorAll('[data-testid=catalog-picker] [data-testid=catalog-tile]')[arguments[0]];
     tile.click();
     return tile.dataset.catalogueId;`,
    index,
  );
  await waitFor(
    () =>
      d.execute(`
        const next = document.querySelector('[data-testid=picker-next]');
        if (!next || next.disabled) return false;
        next.click();
        return true;`),
    { what: 'NEXT to open after the tap' },
  );
  await waitFor(() => d.execute(`return !document.querySelector('[data-testid=catalog-picker]')`), { what: 'the picker to close' });
  return id;
}

test('a top picked after scrolling its picker through further pages is confirmed, sized and kept', { timeout: 240000 }, async () => {
  const d = await kiosk.open();
  try {
    // The preset that shows the whole catalogue: more than four pages of tops.
    await signInWindow(d, { preset: 'Main floor' });
    await goTo(d, '/selection', {
      ready: `!!document.querySelector('[data-testid=selection-screen][data-restored=true]')`,
      what: 'the selection screen',
    });

    await d.execute(`document.querySelector('[data-testid=sample-model]').click();`);
    await shows(d, '[data-testid=catalog-picker] [data-testid=catalog-tile]', 'the model picker');
    const poseId = await confirmTile(d, 0);
    await shows(d, '[data-testid=card-model][data-filled=true]', 'the model card');

    // The grid is held at its end until tiles of four pages have been drawn:
    // each new page comes in only as the end of the list nears the view.
    await d.execute(`document.querySelector('[data-testid=card-top]').click();`);
    await shows(d, '[data-testid=catalog-picker] [data-testid=catalog-tile]', 'the top picker');
    const seen = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      const ids = new Set();
      const end = Date.now() + 60000;
      const step = () => {
        const grid = document.querySelector('[data-testid=catalog-grid]');
        for (const tile of grid.querySelectorAll('[data-testid=catalog-tile]')) ids.add(tile.dataset.id);
        if (ids.size > 45 || Date.now() > end) return done(ids.size);
        grid.scrollTop = grid.scrollHeight;
        setTimeout(step, 150);
      };
      step();`);
    assert.ok(seen > 45, `tiles drawn while scrolling: ${seen}`);
    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, 'kiosk-selection-top-picker.png'), await d.screenshot());

    // The first row stays laid out; its second tile is a top with several sizes.
    await d.execute(`document.querySelector('[data-testid=catalog-grid]').scrollTop = 0;`);
    const topId = await confirmTile(d, 1);
    await shows(d, '[data-testid=card-top][data-filled=true]', 'the top card');
    const sizes = await d.execute(
      `return [...document.querySelectorAll('[data-testid^=size-top-]')].map((chip) => chip.textContent);`,
    );
    assert.ok(sizes.length >= 2, `the top offers sizes: ${sizes}`);
    const size = sizes[1];
    await d.execute(`document.querySelector('[data-testid="size-top-' + arguments[0] + '"]').click();`, size);
    await shows(d, `[data-testid=card-top][data-size="${size}"] [data-testid=dimensions-top]`, 'the size and its dimensions');
    assert.equal(await d.execute(`return document.querySelector('[data-testid=start-fitting]').disabled`), false);

    // The address and the stored selection follow.
    const kept = await waitFor(
      () =>
        d.execute(`
          const query = Object.fromEntries(new URLSearchParams(location.search));
          const stored = JSON.parse(localStorage.getItem('vestora_kiosk_selections') || '{}');
          return query.top && stored.top?.size === arguments[0] ? { query, top: stored.top } : null;`, size),
      { what: 'the address and the stored selection to hold the top' },
    );
    assert.deepEqual(kept.query, { pose: poseId, top: topId });
    assert.equal(kept.top.closetId, topId);
    writeFileSync(path.join(shots, 'kiosk-selection-outfit.png'), await d.screenshot());
  } finally {
    await kiosk.close();
  }
});

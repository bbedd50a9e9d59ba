// Personal colour in the real kiosk window (WebKitGTK under Xvfb, driven
// through WebKitWebDriver) against the reference back end: an operator signs
// in through the login screen, the shopper's photo is analysed, and the card
// the result page saves by itself is fetched from the back end: a 2,160-pixel
// PNG with the result drawn on it (written to build/screenshots/ to be looked at).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { createBackend } from '../lib/backend.mjs';
import { KioskWindow, goTo } from '../lib/kiosk-window.mjs';
import { root } from '../lib/processes.mjs';
import { waitFor } from '../lib/webdriver.mjs';
import { signInWindow } from '../lib/window-sign-in.mjs';

// The back end's own image library decodes the card.
const sharp = createRequire(path.join(root, 'server/package.json'))('sharp');
const shots = path.join(root, 'build/screenshots');
const photo = `data:image/png;base64,${readFileSync(path.join(root, 'kiosk/public/images/camera/sample-person-front.png')).toString('base64')}`;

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
 * Counts in bands of the card's rows: `ink` pixels not near white, `pink`
 * ones of the brand logo's pink, `dark` near-black ones.
 */
async function bandsOf(png, from, to) {
  const { data, info } = await sharp(png).flatten({ background: '#ffffff' }).raw().toBuffer({ resolveWithObject: true });
  const count = { ink: 0, pink: 0, dark: 0, pixels: 0 };
  for (let y = Math.floor(from * info.height); y < Math.floor(to * info.height); y++) {
    for (let x = 0; x < info.width; x++) {
      const i = (y * info.width + x) * info.channels;
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      count.pixels++;
      if (r < 235 || g < 235 || b < 235) count.ink++;
      if (r > 180 && g < 120 && b > 140) count.pink++;
      if (r < 60 && g < 60 && b < 60) count.dark++;
    }
  }
  return count;
}

test('the result page saves a card of 2,160 pixels with the result drawn on it', { timeout: 240000 }, async () => {
  const d = await kiosk.open();
  try {
    await signInWindow(d);
    await goTo(d, '/personal-color?from=selection', {
      prepare: `localStorage.setItem('personal-color-storage', JSON.stringify({ state: { originalImage: arguments[0] }, version: 0 }));
       localStorage.setItem('vestora-language', JSON.stringify({ state: { language: 'ko' }, version: 0 }));`,
      args: [photo],
    });
    const name = await waitFor(
      () => d.execute(`return document.querySelector('[data-testid=pc-result-name]')?.textContent || null`),
      { what: 'the result page', timeout: 60000 },
    );
    assert.match(name, /[가-힣]/);
    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, 'kiosk-personal-color-result-ko.png'), await d.screenshot());

    // The address of the saved card, as the screen records it.
    const address = await waitFor(
      () => d.execute(`return JSON.parse(localStorage.getItem('personal-color-storage') || '{}').state?.personalColorCardUrl || null`),
      { what: 'the card to be saved', timeout: 60000 },
    );
    const card = Buffer.from(await (await fetch(address)).arrayBuffer());
    writeFileSync(path.join(shots, 'kiosk-personal-color-card.png'), card);
    const { width, height } = await sharp(card).metadata();
    assert.equal(width, 2160);
    assert.ok(height > 2000, `a card of ${width} × ${height}`);
    // Drawn whole: the engine leaves out pictures it has not decoded yet, so
    // the logo above (pink) and the one at the foot (black) must be there, and
    // the sections between them.
    const [top, middle, foot] = await Promise.all([bandsOf(card, 0, 0.1), bandsOf(card, 0.1, 0.9), bandsOf(card, 0.9, 1)]);
    assert.ok(top.pink > 0.02 * top.pixels, `the logo above: ${JSON.stringify(top)}`);
    assert.ok(foot.dark > 0.02 * foot.pixels, `the logo at the foot: ${JSON.stringify(foot)}`);
    assert.ok(middle.ink > 0.05 * middle.pixels, `the sections: ${JSON.stringify(middle)}`);
  } finally {
    await kiosk.close();
  }
});

// A fitting in the real kiosk window (WebKitGTK under Xvfb, driven through
// WebKitWebDriver) against the reference back end: signed in through the login
// screen, a sample model and a top are fitted on the window's own fitting
// screen, the result screen opens with the fitted picture, and the video made
// there plays (its time advances).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend } from '../lib/backend.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';
import { root } from '../lib/processes.mjs';
import { waitFor } from '../lib/webdriver.mjs';
import { signInWindow } from '../lib/window-sign-in.mjs';
import { chooseOutfit, fitOutfit, videoState } from '../lib/visit-window.mjs';

const shots = path.join(root, 'build/screenshots');
const backend = createBackend({ env: { AI_DELAY_MS: '3000' } });
const kiosk = new KioskWindow();

before(async () => {
  await backend.start();
  await kiosk.start();
});
after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output(), backend.output());
  await kiosk.stop();
  await backend.dispose();
});

test('a fitting in the kiosk window reaches the result screen, and its video plays', { timeout: 300000 }, async () => {
  const d = await kiosk.open();
  try {
    await signInWindow(d, { preset: 'Main floor' });
    await chooseOutfit(d);
    const { layers } = await fitOutfit(d);
    assert.ok(layers.length >= 2, `the waiting pictures shown: ${layers}`);
    const jobCode = await d.execute(`return new URLSearchParams(location.search).get('resultId')`);
    assert.ok(jobCode, 'the result screen names the job');
    mkdirSync(shots, { recursive: true });
    await new Promise((r) => setTimeout(r, 500)); // the engine draws a picture once it is decoded
    writeFileSync(path.join(shots, 'visit-window-result.png'), await d.screenshot());

    await d.execute(`document.querySelector('[data-testid=button-video]').click()`);
    let first;
    await waitFor(
      async () => {
        const s = await videoState(d);
        assert.equal(s.dialog, null, `the error dialog: ${s.dialog}`);
        if (s.missing) return false;
        assert.equal(s.error, null, `media error ${s.error}`);
        first ??= s.time;
        return s.time > first + 0.5;
      },
      { what: 'the video time to advance', timeout: 120000 },
    );
    writeFileSync(path.join(shots, 'visit-window-video.png'), await d.screenshot());
  } finally {
    await kiosk.close();
  }
});

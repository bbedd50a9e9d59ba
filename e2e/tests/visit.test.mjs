// One shopper's whole visit in Chromium, with the archive as the host serves
// it and the reference back end: signed in, a sample model, a top, a bottom
// and an accessory; the fitting under its progress; the result screen in each
// view with a QR code that a phone can read and fetch; the body measured on a
// round trip for the size advice; the video made (after a first request that
// fails) and playing; the three looks made and paged through; a reload that
// keeps the job; home, where the visit is gone. Screenshots are kept under
// build/screenshots/visit-*.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { backendOrigin, createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, seedStorage, signInOnLoginScreen, watchPage } from '../lib/chromium.mjs';
import { root, serveArchive, stop } from '../lib/processes.mjs';
import { readQrCode } from '../lib/qr-code.mjs';

const shots = path.join(root, 'build/screenshots');
const patience = 45000;

let serve;
let origin;
// Each AI step takes a few seconds, as a real one does, so that progress can be watched.
const backend = createBackend({ env: { AI_DELAY_MS: '5000' } });

before(async () => {
  ({ origin, proc: serve } = await serveArchive());
  await backend.start();
});

after(async () => {
  await stop(serve);
  await backend.dispose();
});

/**
 * Runs the visit's steps in order; a failure names the step it happened in
 * (and what the back end said, when asked to be verbose).
 */
async function step(name, body) {
  try {
    return await body();
  } catch (error) {
    error.message = `${name}: ${error.message}`;
    if (process.env.VESTORA_E2E_VERBOSE) console.log(backend.output());
    throw error;
  }
}

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `visit-${name}.png`) });
}

/** Opens a picker with `opener`, taps the first tile matching `tile` and confirms. */
async function choose(page, opener, tile = '[data-testid=catalog-tile]') {
  await page.click(`[data-testid=${opener}]`);
  await page.click(`[data-testid=catalog-picker] ${tile} >> nth=0`);
  await page.click('[data-testid=picker-next]');
  await page.waitForSelector('[data-testid=catalog-picker]', { state: 'detached' });
}

/**
 * Reads the result screen's QR code as a phone would and fetches what it
 * carries: the address, which must be the one the screen says it shows and
 * lead to a picture or video of the back end.
 */
async function readAndFetchQr(page, kind) {
  const shown = await page.getAttribute('[data-testid=result-qr]', 'data-address');
  assert.ok(shown, 'the QR box has an address');
  // The code is drawn a moment after the address changes.
  let read = null;
  for (let i = 0; i < 30 && read !== shown; i++) {
    read = await readQrCode(page, '[data-testid=result-qr] img[alt="QR code"]');
    if (read !== shown) await page.waitForTimeout(200);
  }
  assert.equal(read, shown, 'the QR code reads back as the address on show');
  assert.ok(read.startsWith(backendOrigin + '/'), `the QR code leads to the back end: ${read}`);
  const response = await fetch(read);
  assert.equal(response.status, 200, `fetching ${read}`);
  assert.match(response.headers.get('content-type') ?? '', new RegExp(`^${kind}/`), `what ${read} is`);
  assert.ok((await response.arrayBuffer()).byteLength > 1000, `${read} has content`);
  return read;
}

/** Waits until the stage shows `address` (or any picture), loaded. */
async function stageShows(page, address) {
  await page.waitForFunction(
    (want) => {
      const img = document.querySelector('[data-testid=stage-picture][data-status=shown] [data-testid=stage-image]');
      return img && img.complete && img.naturalWidth > 0 && (!want || img.src === want) ? img.src : null;
    },
    address ?? null,
  );
  return page.getAttribute('[data-testid=stage-image]', 'src');
}

/** Waits for the result screen in `mode`. */
const inMode = (page, mode) => page.waitForSelector(`[data-testid=result-screen][data-mode=${mode}]`);

test('a whole visit: outfit, fitting, every view of the result with its QR code, video, looks, reload and home', { timeout: 600000 }, async () => {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    await seedStorage(context, { 'vestora-language': { state: { language: 'en' }, version: 0 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    const seen = watchPage(page);
    const submitted = [];
    page.on('request', (r) => {
      if ((r.postData() ?? '').startsWith('{"query":"mutation VirtualFittingV5')) submitted.push(r.url());
    });

    await step('sign in', () =>
      signInOnLoginScreen(page, origin, { email: demoEmail, password: demoPassword, preset: '[data-preset-id]:has-text("Main floor")' }),
    );

    await step('put an outfit together', async () => {
      await page.goto(origin + '/selection');
      await page.waitForSelector('[data-testid=selection-screen][data-restored=true]');
      await choose(page, 'sample-model');
      await choose(page, 'card-top');
      await page.click('[data-testid=optional-toggle]');
      await choose(page, 'card-bottom');
      await choose(page, 'card-item', '[data-testid=catalog-tile][data-id^="bag-"]');
      await page.waitForSelector('[data-testid=card-bottom][data-filled=true]');
      await page.waitForSelector('div[data-testid=item-cell-0]');
    });

    const progress = await step('fit it under the progress', async () => {
      await page.waitForSelector('[data-testid=start-fitting]:not([disabled])');
      // What the progress foot shows, sampled from the page itself until the result screen opens.
      await page.evaluate(() => {
        window.__progress = [];
        const timer = setInterval(() => {
          const percent = document.querySelector('[data-testid=fitting-percent]')?.textContent;
          if (location.pathname !== '/fitting' && window.__progress.length) return clearInterval(timer);
          if (!percent) return;
          const layer = document.querySelector('[data-testid=fitting-panel]')?.dataset.layer;
          const caption = document.querySelector('[data-testid=fitting-caption]')?.textContent;
          window.__progress.push({ percent: Number.parseInt(percent, 10), layer, caption });
        }, 100);
      });
      await page.click('[data-testid=start-fitting]');
      await page.waitForURL((u) => u.pathname === '/fitting');
      const taken = new Set();
      while (new URL(page.url()).pathname === '/fitting') {
        const layer = await page.getAttribute('[data-testid=fitting-panel]', 'data-layer').catch(() => null);
        if (layer && !taken.has(layer)) {
          taken.add(layer);
          await page.waitForTimeout(500); // the waiting picture has faded in
          await shot(page, `fitting-${layer}`);
        }
        await page.waitForTimeout(100);
      }
      await page.waitForURL((u) => u.pathname === '/result', { timeout: 90000 });
      return page.evaluate(() => window.__progress);
    });
    await step('the progress rose through its steps', async () => {
      const percents = progress.map((p) => p.percent);
      assert.ok(percents.length > 10, `progress samples: ${percents}`);
      assert.deepEqual(percents, [...percents].sort((a, b) => a - b), 'the progress never goes back');
      assert.ok(new Set(percents).size >= 5, `distinct percentages: ${[...new Set(percents)]}`);
      assert.ok(new Set(progress.map((p) => p.caption)).size >= 2, 'the step caption changes');
      assert.ok(new Set(progress.map((p) => p.layer)).size >= 2, 'the waiting picture changes');
      assert.equal(submitted.length, 1, 'one job for the outfit');
    });

    const jobCode = new URL(page.url()).searchParams.get('resultId');
    const fitted = await step('the result screen shows the try-on', async () => {
      assert.ok(jobCode, `the result screen names the job: ${page.url()}`);
      await inMode(page, 'result');
      const picture = await stageShows(page);
      assert.ok(picture.startsWith(backendOrigin + '/'), `the fitted picture comes from the back end: ${picture}`);
      assert.equal(await readAndFetchQr(page, 'image'), picture);
      await shot(page, 'result');
      return picture;
    });

    await step('each view, with its QR code', async () => {
      await page.click('[data-testid=thumb-model]');
      await inMode(page, 'original');
      await stageShows(page);
      assert.equal(await readAndFetchQr(page, 'image'), fitted, 'the comparison hands out the fitted picture');
      await shot(page, 'result-original');
      for (const mode of ['top', 'bottom', 'item']) {
        await page.click(`[data-testid=thumb-${mode}]`);
        await inMode(page, mode);
        const garment = await stageShows(page);
        assert.notEqual(garment, fitted);
        assert.equal(await readAndFetchQr(page, 'image'), garment, `the ${mode} hands out its own picture`);
        await page.click('[data-testid=product-info][data-open=false]');
        await page.waitForSelector('[data-testid=product-info][data-open=true]');
        await shot(page, `result-${mode}`);
        // Its heading folds the panel away again, and the thumbnails come back.
        await page.click('[data-testid=product-info][data-open=true] button');
        await page.waitForSelector('[data-testid=thumbnails][data-collapsed=false]');
      }
      // From a garment the model picture is shown first, then the fitted picture again.
      await page.click('[data-testid=thumb-model]');
      await inMode(page, 'original');
      await page.click('[data-testid=thumb-model]');
      await inMode(page, 'result');
      await stageShows(page, fitted);
    });

    await step('measure the body on a round trip and open the size advice', async () => {
      await page.click('[data-testid=button-measure]');
      await page.waitForURL((u) => u.pathname === '/measure');
      await page.waitForSelector('[data-testid=measure-screen][data-mode=input] [data-testid=measure-photo]');
      await page.click('[data-testid=height-button]');
      await page.click('[data-testid=height-172]');
      await page.click('[data-testid=gender-female]');
      await page.click('[data-testid=measure-start]');
      await page.waitForSelector('[data-testid=measure-screen][data-mode=result]', { timeout: 60000 });
      await page.click('[data-testid=measure-confirm]');
      await page.waitForURL((u) => u.pathname === '/result' && u.searchParams.get('resultId') === jobCode);
      await stageShows(page, fitted);
      await page.click('[data-testid=size-advice][data-open=false]');
      await page.waitForSelector('[data-testid=size-advice][data-open=true]');
      const advice = await page.locator('[data-testid=size-advice-entry]').allInnerTexts();
      assert.ok(advice.length >= 1, 'advice for the outfit');
      assert.ok(advice.every((text) => /\S/.test(text)), `the advice says something: ${advice}`);
      await shot(page, 'result-size-advice');
    });

    await step('a video request that fails shows the error dialog', async () => {
      const failing = (route) =>
        (route.request().postData() ?? '').includes('GenerateVideo') ? route.fulfill({ status: 502, body: 'Bad Gateway' }) : route.fallback();
      await page.route('**/graphql', failing);
      await page.click('[data-testid=button-video]');
      const dialog = page.getByRole('dialog');
      await dialog.waitFor();
      assert.match(await dialog.innerText(), /\S/);
      await shot(page, 'video-error');
      await page.unroute('**/graphql', failing);
      await dialog.getByRole('button').first().click();
      await dialog.waitFor({ state: 'detached' });
      await stageShows(page, fitted);
    });

    await step('make the video and watch it play', async () => {
      await page.click('[data-testid=button-video]');
      await page.waitForSelector('[data-testid=video-progress]');
      await shot(page, 'video-progress');
      await page.waitForSelector('[data-testid=fitting-video]', { timeout: 90000 });
      const first = await page.$eval('[data-testid=fitting-video]', (v) => v.currentTime);
      await page.waitForFunction((t) => {
        const v = document.querySelector('[data-testid=fitting-video]');
        return v && !v.error && !v.paused && v.currentTime > t + 0.5;
      }, first);
      const video = await page.$eval('[data-testid=fitting-video]', (v) => v.currentSrc);
      assert.equal(await readAndFetchQr(page, 'video'), video, 'the QR code hands out the video while it plays');
      await shot(page, 'video');
      // The same button pauses it (the QR code is the picture's again) and shows it again.
      await page.click('[data-testid=button-video]');
      await page.waitForSelector('[data-testid=fitting-video]', { state: 'detached' });
      assert.equal(await page.getAttribute('[data-testid=result-qr]', 'data-address'), fitted);
      await page.click('[data-testid=button-video]');
      await page.waitForSelector('[data-testid=fitting-video]');
    });

    const looks = await step('make the three looks', async () => {
      await page.click('[data-testid=button-recommend]');
      await page.waitForSelector('[data-testid=style-overlay][data-status=loading]');
      await page.waitForTimeout(1500);
      await shot(page, 'style-progress');
      await inMode(page, 'recommend');
      await page.waitForSelector('[data-testid=style-overlay]', { state: 'detached', timeout: 90000 });
      return page.$$eval('[data-testid=recommend-dots] > span', (dots) => dots.length);
    });

    await step('page through the looks, each with its QR code', async () => {
      assert.equal(looks, 3, 'three looks came back');
      const shown = [];
      for (let i = 0; i < 3; i++) {
        await page.waitForSelector(`[data-testid=recommend-controls][data-index="${i}"]`);
        const look = await stageShows(page);
        assert.equal(await readAndFetchQr(page, 'image'), look, `look ${i + 1} is handed out`);
        assert.equal(new URL(page.url()).searchParams.get('styleSuggestionUrl') ?? look, look, 'the address follows the look');
        shown.push(look);
        await shot(page, `style-look-${i + 1}`);
        await page.waitForTimeout(300); // one step per 250 ms
        await page.click('[data-testid=recommend-next]');
      }
      assert.equal(new Set(shown).size, 3, 'three different looks');
      await page.waitForSelector('[data-testid=recommend-controls][data-index="0"]'); // round to the first again
      await page.click('[data-testid=button-close-recommend]');
      await inMode(page, 'result');
    });

    await step('reload the result screen and get the same job back', async () => {
      await page.reload();
      await page.waitForSelector('[data-testid=result-screen]');
      assert.equal(new URL(page.url()).searchParams.get('resultId'), jobCode);
      await inMode(page, 'result');
      assert.equal(await stageShows(page, fitted), fitted);
      await page.waitForSelector('[data-testid=thumb-top]');
      await shot(page, 'result-reloaded');
    });

    await step('go home and find the visit reset', async () => {
      await page.click('[data-testid=pc-home]');
      await page.waitForURL((u) => u.pathname === '/');
      await page.goto(origin + '/selection');
      await page.waitForSelector('[data-testid=selection-screen][data-restored=true]');
      assert.equal(await page.getAttribute('[data-testid=card-top]', 'data-filled'), 'false', 'no top');
      assert.equal(await page.getAttribute('[data-testid=card-model]', 'data-filled'), 'false', 'no model');
      assert.equal(await page.locator('[data-testid^=card-][data-filled=true]').count(), 0, 'no garment');
      assert.equal(await page.locator('div[data-testid^=item-cell-]').count(), 0, 'no accessory');
      assert.equal(await page.isDisabled('[data-testid=start-fitting]'), true);
      assert.equal(submitted.length, 1, 'one job in the whole visit');
    });
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

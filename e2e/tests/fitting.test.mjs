// A fitting in Chromium against the reference back end, with the archive as
// the host serves it: from an outfit held on the selection screen, a refused
// submission shows the error dialog and leads back to the selection; a second
// start runs one job under the estimated progress (each waiting picture in
// turn) and lands on the result screen with the job's code.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, seedStorage, signInOnLoginScreen, watchPage } from '../lib/chromium.mjs';
import { root, serveArchive, stop } from '../lib/processes.mjs';

const shots = path.join(root, 'build/screenshots');
const patience = 45000;

let serve;
let origin;
// The try-on takes a while, as a real one does, so that the progress can be watched.
const backend = createBackend({ env: { AI_DELAY_MS: '9000' } });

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

/** Opens a picker with `opener`, taps its first tile and confirms. */
async function choose(page, opener) {
  await page.click(`[data-testid=${opener}]`);
  await page.click('[data-testid=catalog-picker] [data-testid=catalog-tile] >> nth=0');
  await page.click('[data-testid=picker-next]');
  await page.waitForSelector('[data-testid=catalog-picker]', { state: 'detached' });
}

/** The fitting requests the page sends, by operation name. */
function watchFitting(page) {
  const sent = [];
  page.on('request', (r) => {
    const body = r.url().endsWith('/graphql') ? r.postData() ?? '' : '';
    const name = body.match(/^\{"query":"(?:query|mutation) (\w+)/)?.[1];
    if (name) sent.push(name);
  });
  return { count: (name) => sent.filter((n) => n === name).length };
}

test('a refused fitting shows the error dialog; the next start runs one job to the result screen', async () => {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    await seedStorage(context, { 'vestora-language': { state: { language: 'en' }, version: 0 } });
    const page = await context.newPage();
    page.setDefaultTimeout(patience);
    const seen = watchPage(page);
    const fitting = watchFitting(page);
    await signInOnLoginScreen(page, origin, {
      email: demoEmail,
      password: demoPassword,
      preset: '[data-preset-id]:has-text("Main floor")',
    });

    await page.goto(origin + '/selection');
    await page.waitForSelector('[data-testid=selection-screen][data-restored=true]');
    await choose(page, 'sample-model');
    await choose(page, 'card-top');
    await page.waitForSelector('[data-testid=start-fitting]:not([disabled])');

    // A gateway that gives up on the submission: the dialog says the fitting took too long.
    await page.route('**/graphql', (route) =>
      route.request().postData()?.includes('VirtualFittingV5') ? route.fulfill({ status: 502, body: 'Bad Gateway' }) : route.fallback(),
    );
    await page.click('[data-testid=start-fitting]');
    await page.waitForURL((u) => u.pathname === '/fitting');
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /System Error[\s\S]*Virtual fitting took too long\. Please try again\./);
    assert.equal(await page.locator('[data-testid=fitting-progress]').count(), 0, 'no progress under the dialog');
    await shot(page, 'fitting-error');
    await dialog.getByRole('button', { name: 'Retry' }).click();
    await page.waitForURL((u) => u.pathname === '/selection');
    await page.unroute('**/graphql');

    // The real job: one submission, each waiting picture in turn, then the result screen.
    const submitted = fitting.count('VirtualFittingV5');
    await page.waitForSelector('[data-testid=start-fitting]:not([disabled])');
    await page.click('[data-testid=start-fitting]');
    await page.waitForURL((u) => u.pathname === '/fitting');
    for (const layer of ['dots', 'loader1', 'loader2', 'video']) {
      await page.waitForSelector(`[data-testid=fitting-panel][data-layer=${layer}]`);
      await page.waitForTimeout(600); // the picture has faded in
      await shot(page, `fitting-${layer}`);
    }
    await page.waitForURL((u) => u.pathname === '/result', { timeout: 90000 });
    const resultId = new URL(page.url()).searchParams.get('resultId');
    assert.ok(resultId, `the result screen is opened with the job code: ${page.url()}`);
    assert.equal(fitting.count('VirtualFittingV5') - submitted, 1, 'one job for the outfit');
    assert.ok(fitting.count('AppendFittingTimelineEvents') >= 4, 'the job\'s timeline events were sent');
    assert.deepEqual(seen.errors, []);
  } finally {
    await browser.close();
  }
});

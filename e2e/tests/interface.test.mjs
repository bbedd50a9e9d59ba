// The kiosk interface in Chromium, over the archive as the host serves it
// (vestora-archive-serve) and the reference back end on its default address:
// the design canvas, the start action against a back end that is down and
// comes back, sign-in routing, the inactivity return, the language menu, and
// stored records from older builds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { createBackend } from '../lib/backend.mjs';
import { launchChromium, seedStorage, watchPage } from '../lib/chromium.mjs';
import { root, serveArchive, stop } from '../lib/processes.mjs';

const shots = path.join(root, 'build/screenshots');
const patience = 30000;

let serve;
let origin;
let browser;
// The reference back end on the address the interface is built to call.
const backend = createBackend();
const startBackend = () => backend.start();
const stopBackend = () => backend.stop();

before(async () => {
  ({ origin, proc: serve } = await serveArchive());
  browser = await launchChromium();
  await startBackend();
});

after(async () => {
  await browser?.close();
  await stop(serve);
  await backend.dispose();
});

// A page in its own browser context, with `storage` written to local storage before the interface starts.
async function openPage(pathname, { viewport = { width: 1080, height: 1920 }, storage = {} } = {}) {
  const context = await browser.newContext({ viewport });
  await seedStorage(context, storage);
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  const seen = watchPage(page);
  await page.goto(origin + pathname);
  await page.waitForSelector('[data-testid=design-canvas]');
  return { context, page, seen };
}

const pathOf = (page) => new URL(page.url()).pathname + new URL(page.url()).search;

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

const signedIn = {
  'auth-storage': {
    state: { isLoggedIn: true, token: 'e2e-token', user: { email: 'demo@vestora.local', name: 'Demo' }, device: null },
    version: 0,
  },
};

test('the design canvas fills the window exactly at every shape', async () => {
  for (const [width, height, scale, canvasWidth, canvasHeight] of [
    [1080, 1920, 1, 1080, 1920],
    [1920, 1080, 0.5625, 3413.33, 1920],
    [1080, 1800, 0.9375, 1152, 1920],
  ]) {
    const { context, page } = await openPage('/', { viewport: { width, height } });
    const m = await page.$eval('[data-testid=design-canvas]', (el) => {
      const r = el.getBoundingClientRect();
      return { scale: Number(el.dataset.scale), w: el.offsetWidth, h: el.offsetHeight, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    });
    const what = `${width}x${height}`;
    assert.ok(Math.abs(m.scale - scale) < 1e-6, `${what}: scale ${m.scale}`);
    assert.ok(Math.abs(m.w - canvasWidth) <= 1 && Math.abs(m.h - canvasHeight) <= 1, `${what}: canvas ${m.w}x${m.h}`);
    for (const [edge, want] of [['left', 0], ['top', 0], ['right', width], ['bottom', height]]) {
      assert.ok(Math.abs(m[edge] - want) <= 1, `${what}: ${edge} edge at ${m[edge]}`);
    }
    await shot(page, `standby-${what}`);
    await context.close();
  }
});

test('a start with the back end down shows the overlay and stays; retry closes it once the back end is back', async () => {
  await stopBackend();
  try {
    const { context, page } = await openPage('/');
    await page.click('[data-testid=standby]');
    await page.waitForSelector('[data-testid=network-overlay]');
    assert.equal(pathOf(page), '/');
    assert.equal(await page.textContent('[data-testid=network-overlay] h2'), '시스템 오류');
    await shot(page, 'network-overlay');

    await page.click('[data-testid=network-retry]');
    await page.waitForFunction(() => !document.querySelector('[data-testid=network-retry]')?.disabled);
    assert.ok(await page.$('[data-testid=network-overlay]'), 'the overlay closed with the back end still down');

    await startBackend();
    await page.click('[data-testid=network-retry]');
    await page.waitForSelector('[data-testid=network-overlay]', { state: 'detached' });
    assert.equal(pathOf(page), '/');

    // Nobody is signed in: the next tap leads to the login screen.
    await page.click('[data-testid=standby]');
    await page.waitForURL((u) => u.pathname === '/login');
    assert.equal(await page.title(), 'Login | VestOra AI Kiosk');
    await context.close();
  } finally {
    if (!backend.running) await startBackend();
  }
});

test('a signed-in kiosk starts a visit, and its stored token is rewritten protected', async () => {
  const { context, page, seen } = await openPage('/', { storage: signedIn });
  await page.click('[data-testid=standby]');
  await page.waitForURL((u) => u.pathname === '/home');
  assert.equal(await page.title(), 'Home | VestOra AI Kiosk');
  await page.waitForSelector('[data-testid=brand-footer]');
  await shot(page, 'home-ko');

  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('auth-storage')));
  assert.equal(stored.state.isLoggedIn, true);
  assert.ok(!JSON.stringify(stored).includes('e2e-token'), 'the token is still stored in clear text');
  assert.ok(!seen.console.some((m) => m.text.includes('e2e-token')), 'the token reached the console');

  await page.click('[data-testid=start-button]');
  await page.waitForURL((u) => u.pathname === '/camera');
  assert.equal(pathOf(page), '/camera?target=user');
  await context.close();
});

test('the language menu switches the texts and the document language at once', async () => {
  const { context, page } = await openPage('/home', { storage: signedIn });
  assert.equal(await page.getAttribute('html', 'lang'), 'ko');
  assert.equal(await page.textContent('[data-testid=language-menu]'), '한국어');

  await page.click('[data-testid=language-menu]');
  const names = await page.$$eval('[role=menuitemradio]', (rows) => rows.map((r) => r.textContent));
  assert.deepEqual(names, ['한국어', 'English', '日本語', '中文(简体)', '中文(繁體)', 'Tiếng Việt', 'ภาษาไทย']);
  await page.click('[role=menuitemradio] >> text=English');
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.textContent('[data-testid=language-menu]'), 'ENGLISH');
  await shot(page, 'home-en');

  // The overlay speaks the chosen language too.
  await stopBackend();
  try {
    await page.click('[data-testid=start-button]');
    await page.waitForSelector('[data-testid=network-overlay]');
    assert.equal(await page.textContent('[data-testid=network-overlay] h2'), 'System Error');
    assert.equal(await page.textContent('[data-testid=network-retry]'), 'RETRY CONNECTION');
  } finally {
    await startBackend();
  }
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('vestora-language')));
  assert.deepEqual(stored, { state: { language: 'en' }, version: 0 });
  await context.close();
});

test('a settings record from an older build loads, and inactivity returns the kiosk to standby', async () => {
  // Written before face filtering existed; a 2 s idle time makes the wait short.
  const older = { state: { isAutoWakeEnabled: false, isSkipStartEnabled: false, autoIdleEnabled: true, autoIdleTimeout: 2 }, version: 0 };
  const { context, page } = await openPage('/no-such-screen', { storage: { 'vestora-settings-storage': older } });
  assert.equal(await page.title(), '404: This page could not be found.');
  assert.match(await page.textContent('body'), /404\s*This page could not be found\./);
  await shot(page, 'not-found');
  await page.waitForURL((u) => u.pathname === '/', { timeout: 10000 });
  assert.equal(await page.title(), 'Standby | VestOra AI Kiosk');
  // The record is kept as it was until the next change.
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vestora-settings-storage'))), older);
  await context.close();
});

// Debian's Chromium driven through playwright-core, for loading the packed
// archive in a second engine besides the kiosk's own. Nothing is downloaded:
// the system browser is used as installed.
import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';

export const chromiumBinary = process.env.VESTORA_CHROMIUM || '/usr/bin/chromium';

const baseArgs = [
  '--headless=new',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
  '--disable-sync',
  '--disable-quic',
  // The kiosk plays sound without a tap first; so must the browser here.
  '--autoplay-policy=no-user-gesture-required',
];

const cameraArgs = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];

// A browser on a fresh temporary profile (removed again on close). `camera`
// gives it the built-in fake camera; `cameraFile` (a Y4M file, see
// camera-picture.mjs) a fake camera that plays that file instead, in a loop.
export async function launchChromium({ camera = false, cameraFile = null, args = [] } = {}) {
  if (!existsSync(chromiumBinary)) throw new Error(`${chromiumBinary} is missing: install Debian's chromium`);
  if (cameraFile && !existsSync(cameraFile)) throw new Error(`camera file ${cameraFile} is missing`);
  const cameraUse = cameraFile ? [...cameraArgs, `--use-file-for-fake-video-capture=${cameraFile}`] : camera ? cameraArgs : [];
  return chromium.launch({
    executablePath: chromiumBinary,
    args: [...baseArgs, ...cameraUse, ...args],
  });
}

// Collects what a page reports on its own: console messages and uncaught
// errors, each as one line of text.
export function watchPage(page) {
  const seen = { console: [], errors: [] };
  page.on('console', (m) => seen.console.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  seen.consoleErrors = () => seen.console.filter((m) => m.type === 'error').map((m) => m.text);
  return seen;
}

// Writes `storage` (key -> value; values other than text as JSON) to local
// storage before the interface of each new page in `context` starts, once per
// tab, so that a reload keeps what the interface has written since.
export async function seedStorage(context, storage) {
  const entries = Object.fromEntries(
    Object.entries(storage).map(([key, value]) => [key, typeof value === 'string' ? value : JSON.stringify(value)]),
  );
  await context.addInitScript((seed) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [key, value] of Object.entries(seed)) localStorage.setItem(key, value);
  }, entries);
}

/**
 * Signs the kiosk at `origin` in on its login screen to the demo account, as
 * an operator does, and links it to the preset the selector `preset` picks
 * (the first one by default); ends on standby.
 */
export async function signInOnLoginScreen(page, origin, { email, password, preset = '[data-preset-id]' }) {
  await page.goto(`${origin}/login`);
  await page.fill('[data-testid=login-id]', email);
  await page.fill('[data-testid=login-password]', password);
  await page.click('[data-testid=login-hide-keyboard]');
  await page.click('[data-testid=login-submit]');
  await page.click(`[data-testid=preset-picker] ${preset}`);
  await page.waitForURL((u) => u.pathname === '/');
}

// Personal-colour figures against the reference back end with its AI pause at
// 0. In Chromium, over the archive as the host serves it: the analysis
// request's time per photo, the time from pressing "Save result" (no card
// saved yet) to the QR code showing, and the saved card's size. In the real
// kiosk window (WebKitGTK under its own Xvfb, signed in through the login
// screen): the same press to QR code, timed in the page.
// Writes build/bench/personal-color.json.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';
import { waitFor } from '../lib/webdriver.mjs';
import { signInWindow } from '../lib/window-sign-in.mjs';
import { buildDir, root, start, stop } from '../lib/processes.mjs';
import { benchDir, fmt, stats, writeResult } from './common.mjs';

const runs = Number(process.env.VESTORA_BENCH_PC_RUNS || 5);
const windowRuns = Number(process.env.VESTORA_BENCH_PC_WINDOW_RUNS || 3);
const archiveServe = path.join(buildDir, 'vestora-archive-serve');
if (!existsSync(archiveServe)) throw new Error(`${archiveServe} is missing: build the host first`);
const photo = `data:image/png;base64,${readFileSync(path.join(root, 'kiosk/public/images/camera/sample-person-front.png')).toString('base64')}`;

const serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
const origin = serve.match[1];
const backend = createBackend();
await backend.start();
const browser = await launchChromium();
const analyzeMs = [];
const pressToQrMs = [];
const cardBytes = [];
let cardSize = null;
const windowPressToQrMs = [];
const windowCardBytes = [];
let windowError = null;
try {
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    const page = await context.newPage();
    page.setDefaultTimeout(60000);
    await page.goto(`${origin}/login`);
    await page.fill('[data-testid=login-id]', demoEmail);
    await page.fill('[data-testid=login-password]', demoPassword);
    await page.click('[data-testid=login-hide-keyboard]');
    await page.click('[data-testid=login-submit]');
    // A preset chosen while the sign-in is still settling is not taken: chosen again until standby shows.
    for (let tries = 0; new URL(page.url()).pathname !== '/'; tries++) {
      if (tries === 30) throw new Error('the kiosk did not reach standby after choosing a preset');
      await page.click('[data-testid=preset-picker] [data-preset-id]', { timeout: 5000 }).catch(() => {});
      await page.waitForURL((u) => u.pathname === '/', { timeout: 1000 }).catch(() => {});
    }
    await page.evaluate((image) => {
      localStorage.setItem('personal-color-storage', JSON.stringify({ state: { originalImage: image }, version: 0 }));
    }, photo);

    let sent = 0;
    page.on('request', (r) => {
      if (r.url().endsWith('/analyze')) sent = performance.now();
    });
    const analysed = page.waitForResponse((r) => r.url().endsWith('/analyze'));
    await page.goto(`${origin}/personal-color?from=selection`);
    await analysed;
    analyzeMs.push(performance.now() - sent);
    // Pressed as soon as the result shows, before the automatic save starts.
    await page.waitForSelector('[data-testid=pc-save]');
    const pressed = performance.now();
    await page.click('[data-testid=pc-save]');
    await page.waitForSelector('[data-testid=pc-qr] img');
    pressToQrMs.push(performance.now() - pressed);
    const address = await page.getAttribute('[data-testid=pc-qr]', 'data-text');
    const png = Buffer.from(await (await fetch(address)).arrayBuffer());
    if (png.subarray(1, 4).toString('latin1') !== 'PNG') throw new Error(`the QR code does not lead to a card: ${address}`);
    cardBytes.push(png.length);
    cardSize = [png.readUInt32BE(16), png.readUInt32BE(20)];
    await context.close();
  }
  await browser.close();
  // A fresh back end: the account takes only so many kiosks, and each Chromium run signed one in.
  await backend.dispose();
  await backend.start();

  const kiosk = new KioskWindow();
  let d;
  try {
    await kiosk.start();
    d = await kiosk.open();
    await d.setTimeouts(60000);
    await signInWindow(d);
    for (let run = 0; run < windowRuns; run++) {
      // A fresh record holding only the photo, loaded from the start of the page.
      await d.execute(
        `localStorage.setItem('personal-color-storage', JSON.stringify({ state: { originalImage: arguments[0] }, version: 0 }));
         window.__leaving = true;
         location.href = '/';`,
        photo,
      );
      await waitFor(() => d.execute(`return !window.__leaving && !!document.querySelector('[data-testid=standby]')`), {
        what: 'standby',
        timeout: 30000,
      });
      // Within the page, so that the press follows the button's showing at once.
      const r = await d.executeAsync(`
        const done = arguments[arguments.length - 1];
        const seen = (selector) => new Promise((resolve) => {
          const look = () => { const el = document.querySelector(selector); if (el) { observer.disconnect(); resolve(el); } };
          const observer = new MutationObserver(look);
          observer.observe(document.body, { childList: true, subtree: true });
          look();
        });
        (async () => {
          history.pushState(null, '', '/personal-color?from=selection');
          dispatchEvent(new PopStateEvent('popstate'));
          const button = await seen('[data-testid=pc-save]');
          const pressed = performance.now();
          button.click();
          await seen('[data-testid=pc-qr] img');
          return { ms: performance.now() - pressed, address: document.querySelector('[data-testid=pc-qr]').dataset.text };
        })().then(done, (e) => done({ error: String(e) }));`);
      if (r.error) throw new Error(r.error);
      windowPressToQrMs.push(r.ms);
      const png = Buffer.from(await (await fetch(r.address)).arrayBuffer());
      if (png.subarray(1, 4).toString('latin1') !== 'PNG') throw new Error(`the QR code does not lead to a card: ${r.address}`);
      windowCardBytes.push(png.length);
    }
  } catch (error) {
    // The Chromium figures are kept; what the window showed goes beside them.
    windowError = String(error.message || error);
    mkdirSync(benchDir, { recursive: true });
    if (d) writeFileSync(path.join(benchDir, 'personal-color-window-failure.png'), await d.screenshot().catch(() => Buffer.alloc(0)));
  } finally {
    await kiosk.stop();
  }

  const result = {
    runs,
    analyzeMs: stats(analyzeMs),
    pressToQrMs: stats(pressToQrMs),
    cardBytes: stats(cardBytes),
    cardSize,
    window: windowError
      ? { runs: windowRuns, error: windowError }
      : { runs: windowRuns, pressToQrMs: stats(windowPressToQrMs), cardBytes: stats(windowCardBytes) },
  };
  writeResult('personal-color', result);
  console.log(`personal colour (Chromium, reference back end, AI pause 0, ${runs} runs):`);
  console.log(`  analysis request ${fmt(result.analyzeMs.median, 0)} ms median (${result.analyzeMs.range.map((v) => fmt(v, 0)).join('-')})`);
  console.log(`  Save result to QR code ${fmt(result.pressToQrMs.median, 0)} ms median (${result.pressToQrMs.range.map((v) => fmt(v, 0)).join('-')}), goal under 2000 ms`);
  console.log(`  card ${cardSize.join(' x ')} PNG, ${fmt(result.cardBytes.median / 1024, 0)} KiB as stored`);
  const w = result.window;
  console.log(`personal colour (real window, WebKitGTK, ${windowRuns} runs):`);
  if (w.error) console.log(`  not measured: ${w.error}`);
  else console.log(`  Save result to QR code ${fmt(w.pressToQrMs.median, 0)} ms median (${w.pressToQrMs.range.map((v) => fmt(v, 0)).join('-')}); card ${fmt(w.cardBytes.median / 1024, 0)} KiB as stored`);
} finally {
  await browser.close();
  await backend.dispose();
  await stop(serve);
}

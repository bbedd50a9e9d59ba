// Personal-colour figures against the reference back end with its AI pause at
// 0. In Chromium, over the archive as the host serves it: the analysis
// request's time per photo, the time from pressing "Save result" (no card
// saved yet) to the QR code showing, split into the card's drawing (press to
// upload sent, with the kiosk's 500 ms pause), its upload and saving (sent to
// answered) and the QR code's showing, and the saved card's size. In the real
// kiosk window (WebKitGTK under its own Xvfb, signed in through the login
// screen, the screen's address loaded directly): the same, timed in the page.
// Writes build/bench/personal-color.json.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, signInOnLoginScreen } from '../lib/chromium.mjs';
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
const phases = { drawMs: [], uploadMs: [], qrMs: [] };
const cardBytes = [];
let cardSize = null;
const windowPressToQrMs = [];
const windowPhases = { drawMs: [], uploadMs: [], qrMs: [] };
const windowCardBytes = [];

// The press, the card's upload sent and answered, and the QR code shown, as
// page times: the drawing, the upload and the QR code's showing.
function split(into, { pressed, sent, answered, shown }) {
  into.drawMs.push(sent - pressed);
  into.uploadMs.push(answered - sent);
  into.qrMs.push(shown - answered);
}

// Run inside the page once the save button shows: presses it and answers the
// page times of the press, the card's upload and the QR code, and the code's address.
const pressInPage = `
  const done = arguments[arguments.length - 1];
  const seen = (selector) => new Promise((resolve) => {
    const look = () => { const el = document.querySelector(selector); if (el) { observer.disconnect(); resolve(el); } };
    const observer = new MutationObserver(look);
    observer.observe(document.body, { childList: true, subtree: true });
    look();
  });
  (async () => {
    const button = await seen('[data-testid=pc-save]');
    const pressed = performance.now();
    button.click();
    await seen('[data-testid=pc-qr] img');
    const shown = performance.now();
    const upload = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/save-card-image') && e.startTime >= pressed).pop();
    return { pressed, sent: upload?.startTime, answered: upload?.responseEnd, shown, address: document.querySelector('[data-testid=pc-qr]').dataset.text };
  })().then(done, (e) => done({ error: String(e) }));`;
let windowError = null;
try {
  // One kiosk signed in once (the account takes only so many kiosks); each run a fresh record holding only the photo.
  const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
  const page = await context.newPage();
  page.setDefaultTimeout(60000);
  await signInOnLoginScreen(page, origin, { email: demoEmail, password: demoPassword });
  let sent = 0;
  page.on('request', (r) => {
    if (r.url().endsWith('/analyze')) sent = performance.now();
  });
  for (let run = 0; run < runs; run++) {
    await page.evaluate((image) => {
      localStorage.setItem('personal-color-storage', JSON.stringify({ state: { originalImage: image }, version: 0 }));
    }, photo);
    const analysed = page.waitForResponse((r) => r.url().endsWith('/analyze'));
    await page.goto(`${origin}/personal-color?from=selection`);
    await analysed;
    analyzeMs.push(performance.now() - sent);
    // Pressed as soon as the result shows, before the automatic save starts.
    await page.waitForSelector('[data-testid=pc-save]');
    const timed = await page.evaluate(`new Promise((resolve) => (function () { ${pressInPage} })(resolve))`);
    pressToQrMs.push(timed.shown - timed.pressed);
    split(phases, timed);
    const { address } = timed;
    const png = Buffer.from(await (await fetch(address)).arrayBuffer());
    if (png.subarray(1, 4).toString('latin1') !== 'PNG') throw new Error(`the QR code does not lead to a card: ${address}`);
    cardBytes.push(png.length);
    cardSize = [png.readUInt32BE(16), png.readUInt32BE(20)];
  }
  await browser.close();
  // A fresh back end for the window: the account takes only so many kiosks.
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
      // A fresh record holding only the photo, and the screen's address loaded directly.
      await d.execute(
        `localStorage.setItem('personal-color-storage', JSON.stringify({ state: { originalImage: arguments[0] }, version: 0 }));
         window.__leaving = true;
         location.href = '/personal-color?from=selection';`,
        photo,
      );
      await waitFor(() => d.execute(`return !window.__leaving && !!document.querySelector('[data-testid=pc-save]')`), {
        what: 'the result page',
        timeout: 60000,
        interval: 50,
      });
      const r = await d.executeAsync(pressInPage);
      if (r.error) throw new Error(r.error);
      windowPressToQrMs.push(r.shown - r.pressed);
      split(windowPhases, r);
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
    phases: Object.fromEntries(Object.entries(phases).map(([k, v]) => [k, stats(v)])),
    cardBytes: stats(cardBytes),
    cardSize,
    window: windowError
      ? { runs: windowRuns, error: windowError }
      : {
          runs: windowRuns,
          pressToQrMs: stats(windowPressToQrMs),
          phases: Object.fromEntries(Object.entries(windowPhases).map(([k, v]) => [k, stats(v)])),
          cardBytes: stats(windowCardBytes),
        },
  };
  writeResult('personal-color', result);
  console.log(`personal colour (Chromium, reference back end, AI pause 0, ${runs} runs):`);
  console.log(`  analysis request ${fmt(result.analyzeMs.median, 0)} ms median (${result.analyzeMs.range.map((v) => fmt(v, 0)).join('-')})`);
  console.log(`  Save result to QR code ${fmt(result.pressToQrMs.median, 0)} ms median (${result.pressToQrMs.range.map((v) => fmt(v, 0)).join('-')}), goal under 2000 ms`);
  const phaseLine = ({ drawMs, uploadMs, qrMs }) =>
    `    drawn ${fmt(drawMs.median, 0)} ms (with the 500 ms pause), uploaded and saved ${fmt(uploadMs.median, 0)} ms, QR code shown ${fmt(qrMs.median, 0)} ms`;
  console.log(phaseLine(result.phases));
  console.log(`  card ${cardSize.join(' x ')} PNG, ${fmt(result.cardBytes.median / 1024, 0)} KiB as stored`);
  const w = result.window;
  console.log(`personal colour (real window, WebKitGTK, ${windowRuns} runs):`);
  if (w.error) console.log(`  not measured: ${w.error}`);
  else {
    console.log(`  Save result to QR code ${fmt(w.pressToQrMs.median, 0)} ms median (${w.pressToQrMs.range.map((v) => fmt(v, 0)).join('-')}); card ${fmt(w.cardBytes.median / 1024, 0)} KiB as stored`);
    console.log(phaseLine(w.phases));
  }
} finally {
  await browser.close();
  await backend.dispose();
  await stop(serve);
}

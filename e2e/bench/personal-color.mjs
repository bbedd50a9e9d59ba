// Personal-colour figures in Chromium, over the archive as the host serves it
// and the reference back end with its AI pause at 0: the analysis request's
// time per photo, the time from pressing "Save result" (no card saved yet) to
// the QR code showing, and the saved card's size.
// Writes build/bench/personal-color.json.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { buildDir, root, start, stop } from '../lib/processes.mjs';
import { fmt, stats, writeResult } from './common.mjs';

const runs = Number(process.env.VESTORA_BENCH_PC_RUNS || 5);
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
    await page.click('[data-testid=preset-picker] [data-preset-id]');
    await page.waitForURL((u) => u.pathname === '/');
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
  const result = { runs, analyzeMs: stats(analyzeMs), pressToQrMs: stats(pressToQrMs), cardBytes: stats(cardBytes), cardSize };
  writeResult('personal-color', result);
  console.log(`personal colour (Chromium, reference back end, AI pause 0, ${runs} runs):`);
  console.log(`  analysis request ${fmt(result.analyzeMs.median, 0)} ms median (${result.analyzeMs.range.map((v) => fmt(v, 0)).join('-')})`);
  console.log(`  Save result to QR code ${fmt(result.pressToQrMs.median, 0)} ms median (${result.pressToQrMs.range.map((v) => fmt(v, 0)).join('-')}), goal under 2000 ms`);
  console.log(`  card ${cardSize.join(' x ')} PNG, ${fmt(result.cardBytes.median / 1024, 0)} KiB as stored`);
} finally {
  await browser.close();
  await backend.dispose();
  await stop(serve);
}

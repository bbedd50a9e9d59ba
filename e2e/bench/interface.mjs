// Interface figures: the size of the built bundle (JavaScript and CSS, as
// shipped and brotli/gzip-compressed, split into what the start page loads
// and what later screens fetch), and in Chromium, over the archive as the host
// serves it, the time from navigation to the standby screen's first paint and
// from navigation to an interactive home screen. Writes build/bench/interface.json.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { launchChromium } from '../lib/chromium.mjs';
import { buildDir, root, start, stop } from '../lib/processes.mjs';
import { fmt, median, minMax, writeResult } from './common.mjs';

const runs = Number(process.env.VESTORA_BENCH_STARTUP_RUNS || 7);
const dist = path.join(root, 'kiosk/dist');
const archiveServe = path.join(buildDir, 'vestora-archive-serve');

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = path.join(dir, name);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}

function bundleSizes() {
  const html = readFileSync(path.join(dist, 'index.html'), 'utf8');
  const firstLoad = new Set([...html.matchAll(/(?:src|href)="\/([^"]+\.(?:js|css))"/g)].map((m) => path.join(dist, m[1])));
  const rows = files(path.join(dist, 'assets'))
    .filter((f) => /\.(js|css)$/.test(f))
    .map((f) => {
      const bytes = readFileSync(f);
      return {
        file: path.relative(dist, f),
        firstLoad: firstLoad.has(f),
        raw: bytes.length,
        gzip: gzipSync(bytes, { level: 9 }).length,
        brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
      };
    });
  const sum = (list, key) => list.reduce((n, r) => n + r[key], 0);
  const first = rows.filter((r) => r.firstLoad);
  return {
    files: rows,
    firstLoad: { raw: sum(first, 'raw'), gzip: sum(first, 'gzip'), brotli: sum(first, 'brotli') },
    total: { raw: sum(rows, 'raw'), gzip: sum(rows, 'gzip'), brotli: sum(rows, 'brotli') },
  };
}

// Milliseconds from navigation start until `selector` is on screen and painted.
async function timeToPaint(browser, url, selector) {
  const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForSelector(selector, { timeout: 30000 });
  const ms = await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))),
  );
  await context.close();
  return ms;
}

const result = { bundle: bundleSizes() };
if (existsSync(archiveServe)) {
  const serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
  const origin = serve.match[1];
  const browser = await launchChromium();
  try {
    const standby = [];
    const home = [];
    await timeToPaint(browser, `${origin}/`, '[data-testid=standby]'); // warm the server's cache
    for (let i = 0; i < runs; i++) {
      standby.push(await timeToPaint(browser, `${origin}/`, '[data-testid=standby]'));
      home.push(await timeToPaint(browser, `${origin}/home`, '[data-testid=start-button]'));
    }
    result.standbyFirstPaintMs = { median: median(standby), range: minMax(standby), runs };
    result.homeInteractiveMs = { median: median(home), range: minMax(home), runs };
  } finally {
    await browser.close();
    await stop(serve);
  }
} else {
  console.warn(`interface bench: ${archiveServe} missing, timing skipped`);
}
writeResult('interface', result);

const kb = (n) => `${fmt(n / 1024, 1)} KiB`;
const { firstLoad, total } = result.bundle;
console.log(`bundle, first load: ${kb(firstLoad.raw)} raw, ${kb(firstLoad.gzip)} gzip, ${kb(firstLoad.brotli)} brotli`);
console.log(`bundle, all screens: ${kb(total.raw)} raw, ${kb(total.gzip)} gzip, ${kb(total.brotli)} brotli`);
if (result.standbyFirstPaintMs) {
  console.log(`standby first paint: median ${fmt(result.standbyFirstPaintMs.median)} ms over ${runs} runs`);
  console.log(`home interactive:    median ${fmt(result.homeInteractiveMs.median)} ms over ${runs} runs`);
}

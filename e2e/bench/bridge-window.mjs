// The bridge as the page sees it, in the real kiosk window (automation build
// under its own Xvfb, driven through WebKitWebDriver):
//  - the round trip of a trivial call (app:version), timed in batches of
//    sequential calls because the engine's performance.now() is coarse;
//  - a 1080 x 1920 camera frame through compress_to_jpeg_base64, end to end
//    from the page, beside JSON.stringify of the same arguments alone.
// Usage: node bench/bridge-window.mjs [--batches 30] [--batch-size 20] [--jpeg-runs 5]
import { rmSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { KioskWindow } from '../lib/kiosk-window.mjs';
import { fmt, median, minMax, writeResult } from './common.mjs';

const { values: opts } = parseArgs({
  options: {
    batches: { type: 'string', default: '30' },
    'batch-size': { type: 'string', default: '20' },
    'jpeg-runs': { type: 'string', default: '5' },
  },
});
const batches = Number(opts.batches);
const batchSize = Number(opts['batch-size']);
const jpegRuns = Number(opts['jpeg-runs']);
const width = 1080;
const height = 1920;

// Runs `body` (an async function body with `host` in scope) in the page.
function inPage(d, body, ...args) {
  return d
    .executeAsync(
      `const done = arguments[arguments.length - 1];
       const args = Array.prototype.slice.call(arguments, 0, -1);
       const host = window.__VESTORA_HOST__;
       (async () => { ${body} })().then(done, (e) => done({ error: String(e && e.stack || e) }));`,
      ...args,
    )
    .then((r) => {
      if (r && r.error) throw new Error(r.error);
      return r;
    });
}

const kiosk = new KioskWindow();
let result;
let failed = false;
try {
  await kiosk.start();
  const d = await kiosk.open();

  // Trivial calls: one untimed batch, then timed batches.
  const trivial = await inPage(
    d,
    `const [batches, size] = args;
     for (let i = 0; i < size; i++) await host.invoke('app:version');
     const perCall = [];
     for (let b = 0; b < batches; b++) {
       const t = performance.now();
       for (let i = 0; i < size; i++) await host.invoke('app:version');
       perCall.push((performance.now() - t) / size);
     }
     return { perCall, version: await host.invoke('app:version') };`,
    batches,
    batchSize,
  );
  console.log(`bridge: app:version round trip, median ${fmt(median(trivial.perCall), 3)} ms per call`);

  // The frame: a plain Array of RGBA integers, built before any clock starts.
  // A lit wall over a floor, a face-sized disc, texture and sensor noise.
  const built = await inPage(
    d,
    `const [w, h] = args;
     const t = performance.now();
     const pixels = [];
     let seed = 12345;
     for (let y = 0; y < h; y++) {
       const fy = y / h;
       for (let x = 0; x < w; x++) {
         const fx = x / w;
         seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
         const noise = (seed >>> 24) / 16 - 8;
         const floor = fy > 0.7;
         const face = Math.hypot(fx - 0.5, (fy - 0.35) * 0.56) < 0.18;
         const texture = 6 * Math.sin((x + 2 * y) * 0.05);
         let r = floor ? 120 - 40 * fy : 200 - 60 * fy + 20 * fx;
         let g = floor ? 90 - 30 * fy : 190 - 50 * fy;
         let b = floor ? 60 : 170 - 30 * fy - 20 * fx;
         if (face) { r = 225; g = 180; b = 150; }
         pixels.push(
           Math.max(0, Math.min(255, Math.round(r + texture + noise))),
           Math.max(0, Math.min(255, Math.round(g + texture + noise))),
           Math.max(0, Math.min(255, Math.round(b + texture + noise))),
           255);
       }
     }
     window.__benchFrame = { pixels, width: w, height: h, quality: 80 };
     return { length: pixels.length, ms: performance.now() - t };`,
    width,
    height,
  );
  console.log(`bridge: frame of ${built.length} numbers built in the page in ${fmt(built.ms, 0)} ms (not timed)`);

  // One untimed call, then the timed runs; each run times JSON.stringify of
  // the same arguments alone, then the whole call.
  const oneRun = `const frame = window.__benchFrame;
     let t = performance.now();
     const text = JSON.stringify(frame);
     const stringifyMs = performance.now() - t;
     t = performance.now();
     const url = await host.invoke('compress_to_jpeg_base64', frame);
     const callMs = performance.now() - t;
     return { stringifyMs, callMs, argumentChars: text.length, urlChars: url.length, prefix: url.slice(0, 23) };`;
  const warm = await inPage(d, oneRun);
  console.log(`bridge: JPEG call warm-up ${fmt(warm.callMs, 0)} ms (not counted)`);
  const jpeg = [];
  for (let i = 1; i <= jpegRuns; i++) {
    const r = await inPage(d, oneRun);
    if (r.prefix !== 'data:image/jpeg;base64,') throw new Error(`unexpected reply: ${r.prefix}`);
    jpeg.push(r);
    console.log(`bridge: JPEG call run ${i}: ${fmt(r.callMs, 0)} ms (JSON.stringify alone ${fmt(r.stringifyMs, 0)} ms)`);
  }

  result = {
    trivial: {
      batches,
      batchSize,
      perCallMs: trivial.perCall,
      medianMs: median(trivial.perCall),
      rangeMs: minMax(trivial.perCall),
    },
    jpeg: {
      runs: jpegRuns,
      width,
      height,
      buildMs: built.ms,
      argumentChars: jpeg[0].argumentChars,
      urlChars: jpeg[0].urlChars,
      callMs: jpeg.map((r) => r.callMs),
      stringifyMs: jpeg.map((r) => r.stringifyMs),
      callMedianMs: median(jpeg.map((r) => r.callMs)),
      callRangeMs: minMax(jpeg.map((r) => r.callMs)),
      stringifyMedianMs: median(jpeg.map((r) => r.stringifyMs)),
    },
  };
  console.log(
    `bridge: JPEG call median ${fmt(result.jpeg.callMedianMs, 0)} ms (goal < 1500 ms), ` +
      `JSON.stringify median ${fmt(result.jpeg.stringifyMedianMs, 0)} ms`,
  );
} catch (e) {
  failed = true;
  console.error(`bridge: ${e.message}`);
  const out = kiosk.output().trim().split('\n').slice(-15).join('\n');
  if (out) console.error(out);
  result = { error: e.message };
} finally {
  await kiosk.stop();
  rmSync(kiosk.profile, { recursive: true, force: true });
}
writeResult('bridge', result);
process.exit(failed ? 1 : 0);

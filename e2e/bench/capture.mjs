// Capture figures in Chromium, over the archive as the host serves it, with a
// real hand photograph as the camera picture (Chromium's file-backed fake
// camera, e2e/lib/camera-picture.mjs):
//  - hand detection: "RESULT" answers per second with a fist in view (a hand
//    the landmarker finds, but no open palm, so no countdown stops the
//    frames), and the page-side round trip "DETECT" to "RESULT" per frame
//    (the landmarker's time plus the transfer both ways);
//  - palm to countdown: from the first displayed camera frame that shows the
//    palm to the capture screen's data-state becoming "counting";
//  - capture() of the 1920 x 1080 camera frame turned 270° to its JPEG data
//    URL, from the screen's "[Camera] Still" diagnostics line;
//  - entering "/camera" to the first live frame and to a ready landmarker,
//    cold (a fresh page straight to /camera) and pre-warmed (standby, home,
//    then /camera by taps, as a shopper goes).
// Observed through capture-probe.mjs; the kiosk is not changed. Writes
// build/bench/capture.json. Figures never fail the run.
// Usage: node bench/capture.mjs [--runs 4] [--rate-seconds 10] [--stills 3]
//   [--only rate,still,cold,palm,prewarmed]
import { existsSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { createBackend, portIsFree, backendPort } from '../lib/backend.mjs';
import { cameraFile } from '../lib/camera-picture.mjs';
import { launchChromium, seedStorage, watchPage } from '../lib/chromium.mjs';
import { buildDir, start, stop } from '../lib/processes.mjs';
import { captureProbe, firstChange } from './capture-probe.mjs';
import { fmt, sleep, stats, writeResult } from './common.mjs';

const { values: opts } = parseArgs({
  options: {
    runs: { type: 'string', default: '4' },
    'rate-seconds': { type: 'string', default: '10' },
    stills: { type: 'string', default: '3' },
    only: { type: 'string', default: 'rate,still,cold,palm,prewarmed' },
  },
});
const only = new Set(opts.only.split(','));
const runs = Number(opts.runs);
const rateSeconds = Number(opts['rate-seconds']);
const stillRuns = Number(opts.stills);
const archiveServe = path.join(buildDir, 'vestora-archive-serve');
const patience = 30000;
const capturePath = '/camera?target=user';

const settings = (values) => ({ 'vestora-settings-storage': { state: values, version: 0 } });
const signedIn = {
  'auth-storage': {
    state: { isLoggedIn: true, token: 'bench-token', user: { email: 'demo@vestora.local', name: 'Demo' }, device: null },
    version: 0,
  },
};

const show = (s, unit = 'ms', digits = 0) =>
  `median ${fmt(s.median, digits)} ${unit} (${fmt(s.range[0], digits)} to ${fmt(s.range[1], digits)}, ${s.n} runs)`;

let origin;

/** A fresh page (new context: empty storage, no worker) with the probe, the given storage and camera. */
async function openPage(browser, { storage = {}, watchPalm = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
  await seedStorage(context, storage);
  await context.addInitScript(captureProbe, { watchPalm });
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  const seen = watchPage(page);
  return { context, page, seen };
}

const readProbe = (page) => page.evaluate(() => window.__captureProbe);

/** One browser whose camera plays `file`, closed again after `body`. */
async function withCamera(file, body) {
  const browser = await launchChromium({ cameraFile: file });
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

// ---- detection rate ----------------------------------------------------------

async function detectionRate(browser) {
  const { context, page, seen } = await openPage(browser);
  try {
    await page.goto(origin + capturePath);
    await page.waitForSelector('[data-testid=capture-screen][data-detector=ready]');
    // Past the first answers: the landmarker's first frames are much slower.
    await page.waitForFunction(() => window.__captureProbe.results.length >= 2, null, { timeout: 120000 });
    const from = await page.evaluate(() => performance.now());
    await sleep(rateSeconds * 1000);
    const probe = await readProbe(page);
    const to = from + rateSeconds * 1000;
    const results = probe.results.filter((r) => r.at >= from && r.at < to);
    const delegate = probe.logs.map((l) => l.match(/HandLandmarker ready \((\w+)\)/)).find(Boolean)?.[1] ?? 'unknown';
    const state = (await page.$eval('[data-testid=capture-screen]', (el) => el.dataset.state)) ?? 'unknown';
    return {
      seconds: rateSeconds,
      resultsPerSecond: results.length / rateSeconds,
      roundTripMs: stats(results.map((r) => r.roundTripMs)),
      handFound: results.filter((r) => r.hand).length / Math.max(1, results.length),
      delegate,
      stateAfter: state,
      pageErrors: seen.errors,
    };
  } finally {
    await context.close();
  }
}

// ---- palm to countdown ---------------------------------------------------------

async function palmToCountdown(browser, cycle) {
  const delays = [];
  const skipped = [];
  const periodMs = ((cycle.emptyFrames + cycle.photoFrames) * 1000) / cycle.fps;
  const palmMs = (cycle.photoFrames * 1000) / cycle.fps;
  const counting = '[data-testid=capture-screen][data-state=counting]';
  const { context, page } = await openPage(browser, { storage: settings({ isVoiceGuideEnabled: false }), watchPalm: true });
  try {
    // A first visit, not counted: it loads the landmarker, whose first frames are slow.
    await page.goto(origin + capturePath);
    await page.waitForSelector(counting, { timeout: 120000 });
    for (let attempt = 0; delays.length < runs && attempt < runs + 3; attempt++) {
      await page.evaluate(() => history.pushState(null, '', '/home'));
      await page.waitForSelector('[data-testid=start-button]');
      // Come back just after the palm went, so that its next appearance is
      // what the screen answers (the camera file plays at a steady rate).
      const { palmShown } = await readProbe(page);
      const now = await page.evaluate(() => performance.now());
      let enterAt = palmShown[palmShown.length - 1] + palmMs + 300;
      while (enterAt < now) enterAt += periodMs;
      await sleep(enterAt - now);
      const entered = await page.evaluate((to) => {
        history.pushState(null, '', to);
        return performance.now();
      }, capturePath);
      await page.waitForSelector(counting, { timeout: patience });
      const probe = await readProbe(page);
      const countAt = firstChange(probe, 'state', 'counting', entered);
      const ready = firstChange(probe, 'detector', 'ready', entered);
      // The palm shown last before the count began; it counts only when it
      // appeared after this visit's landmarker was ready.
      const shown = probe.palmShown.filter((t) => t <= countAt).pop();
      if (shown === undefined || ready === null || shown < ready) {
        skipped.push(`palm at ${fmt(shown - entered, 0)} ms, landmarker ready at ${fmt(ready - entered, 0)} ms after entering`);
        continue;
      }
      delays.push(countAt - shown);
      console.log(`capture: palm to countdown run ${delays.length}: ${fmt(countAt - shown, 0)} ms`);
    }
  } finally {
    await context.close();
  }
  return { ...stats(delays), values: delays, cycle, skipped };
}

// ---- still photo ---------------------------------------------------------------

async function stills(browser) {
  const { context, page, seen } = await openPage(browser, { storage: settings({ isVoiceGuideEnabled: false }) });
  const lines = () => seen.console.map((m) => m.text).filter((t) => t.startsWith('[Camera] Still'));
  try {
    await page.goto(origin + capturePath);
    await page.waitForSelector('[data-testid=capture-screen][data-detector=ready]');
    for (let i = 0; i < stillRuns; i++) {
      const before = lines().length;
      await page.click('[data-testid=capture-start]', { force: true }); // it pulses for ever
      await page.waitForSelector('[data-testid=capture-screen][data-state=photo]', { timeout: patience });
      while (lines().length === before) await sleep(50);
      await page.click('[data-testid=capture-retake]');
      await page.waitForSelector('[data-testid=capture-screen][data-state=live]');
    }
  } finally {
    await context.close();
  }
  const parsed = lines().map((t) => t.match(/Still (\d+)x(\d+), (\d+) bytes in (\d+) ms/));
  const ms = parsed.filter(Boolean).map((m) => Number(m[4]));
  const first = parsed.find(Boolean);
  return {
    ...stats(ms),
    values: ms,
    width: first ? Number(first[1]) : null,
    height: first ? Number(first[2]) : null,
    bytes: stats(parsed.filter(Boolean).map((m) => Number(m[3]))),
  };
}

// ---- entering the capture screen -------------------------------------------------

async function coldEntry(browser) {
  const firstFrame = [];
  const ready = [];
  const screen = [];
  for (let i = 0; i < runs; i++) {
    const { context, page } = await openPage(browser);
    try {
      await page.goto(origin + capturePath);
      await page.waitForSelector('[data-testid=capture-screen][data-detector=ready]');
      await page.waitForFunction(() => window.__captureProbe.firstFrame !== null);
      const probe = await readProbe(page);
      // A fresh page: from the start of the navigation (performance.now() = 0).
      firstFrame.push(probe.firstFrame);
      ready.push(firstChange(probe, 'detector', 'ready'));
      screen.push(probe.screen);
    } finally {
      await context.close();
    }
  }
  return { firstFrameMs: stats(firstFrame), readyMs: stats(ready), screenMs: stats(screen) };
}

async function prewarmedEntry(browser, settleMs) {
  const firstFrame = [];
  const ready = [];
  const screen = [];
  const readyOnArrival = [];
  const prewarmed = [];
  for (let i = 0; i < runs; i++) {
    const { context, page } = await openPage(browser, { storage: signedIn });
    try {
      await page.goto(origin + '/');
      await page.waitForSelector('[data-testid=standby]');
      await sleep(settleMs); // the standby pre-load
      await page.click('[data-testid=standby]');
      await page.waitForURL(/\/home$/);
      await page.waitForSelector('[data-testid=start-button]');
      await sleep(500); // the home screen opens the camera
      await page.click('[data-testid=start-button]');
      await page.waitForSelector('[data-testid=capture-screen][data-detector=ready]');
      await page.waitForFunction(() => window.__captureProbe.firstFrame !== null);
      const probe = await readProbe(page);
      const entered = probe.enteredCamera;
      const readyAt = firstChange(probe, 'detector', 'ready', entered);
      firstFrame.push(probe.firstFrame - entered);
      ready.push(readyAt - entered);
      screen.push(probe.screen - entered);
      // Ready on arrival: the screen's first render after its own effects, no waiting on the worker.
      readyOnArrival.push(readyAt - probe.screen < 50);
      prewarmed.push(probe.ready !== null && probe.ready < entered);
    } finally {
      await context.close();
    }
  }
  return {
    settleMs,
    firstFrameMs: stats(firstFrame),
    readyMs: stats(ready),
    screenMs: stats(screen),
    readyOnArrival: readyOnArrival.filter(Boolean).length,
    workerReadyBeforeEntering: prewarmed.filter(Boolean).length,
  };
}

// ---- run ---------------------------------------------------------------------------

const result = { runs };
let serve;
const backend = createBackend();
let failed = false;
try {
  if (!existsSync(archiveServe)) throw new Error(`${archiveServe} is missing: build the host first`);
  serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
  origin = serve.match[1];

  const fist = await cameraFile({ photo: 'fist.jpg' });
  await withCamera(fist, async (browser) => {
    if (only.has('rate')) {
      result.detection = await detectionRate(browser);
      const d = result.detection;
      console.log(
        `capture: detection ${fmt(d.resultsPerSecond, 2)} answers/s over ${d.seconds} s (${d.delegate}), ` +
          `round trip ${show(d.roundTripMs, 'ms', 1)}, hand found in ${fmt(d.handFound * 100, 0)} %`,
      );
    }
    if (only.has('still')) {
      result.still = await stills(browser);
      console.log(`capture: still ${result.still.width}x${result.still.height}: ${show(result.still)}`);
    }
    if (only.has('cold')) {
      result.coldEntry = await coldEntry(browser);
      console.log(`capture: cold entry, first live frame ${show(result.coldEntry.firstFrameMs)}`);
      console.log(`capture: cold entry, landmarker ready ${show(result.coldEntry.readyMs)}`);
      console.log(`capture: cold entry, capture screen in the page ${show(result.coldEntry.screenMs)}`);
    }
  });

  // In a loop: 2 s of background, then 6 s of palm (long enough for a
  // landmarker that takes seconds a frame on software WebGL), at 2 frames a
  // second: the file stays small, and the palm's first frame is timed as shown.
  const cycle = { fps: 2, emptyFrames: 4, photoFrames: 12 };
  const palm = await cameraFile({ photo: 'open_palm_upright_a.jpg', ...cycle });
  if (only.has('palm')) await withCamera(palm, async (browser) => {
    result.palmToCountdown = await palmToCountdown(browser, cycle);
    console.log(`capture: palm to countdown ${show(result.palmToCountdown)} (goal <= 250 ms)`);
  });

  if (!only.has('prewarmed')) {
    // not asked for
  } else if (await portIsFree(backendPort)) {
    await backend.start();
    await withCamera(fist, async (browser) => {
      result.prewarmedEntry = await prewarmedEntry(browser, 6000);
    });
    const p = result.prewarmedEntry;
    console.log(`capture: pre-warmed entry, first live frame ${show(p.firstFrameMs)} (goal <= 300 ms)`);
    console.log(`capture: pre-warmed entry, landmarker ready ${show(p.readyMs)}; ready on arrival ${p.readyOnArrival}/${runs}, worker loaded before entering ${p.workerReadyBeforeEntering}/${runs}`);
    console.log(`capture: pre-warmed entry, capture screen in the page ${show(p.screenMs)}`);
  } else {
    result.prewarmedEntry = { error: `port ${backendPort} is taken, the start action needs the back end there` };
    console.warn(`capture: pre-warmed entry skipped: ${result.prewarmedEntry.error}`);
  }
} catch (e) {
  failed = true;
  console.error(`capture: ${e.stack || e.message}`);
  result.error = e.message;
} finally {
  await stop(serve);
  await backend.dispose();
}
writeResult('capture', result);
process.exit(failed ? 1 : 0);

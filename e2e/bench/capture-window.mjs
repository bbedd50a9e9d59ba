// Capture figures in the real kiosk window (automation build, WebKitGTK under
// its own Xvfb, driven through WebKitWebDriver, WebKit's mock camera):
//  - motion wake's cost on standby: the CPU share of the kiosk's processes
//    (above all its web process) while standby watches the camera (auto wake
//    on) against auto wake off, from /proc/<pid>/stat (user + system time
//    over wall time), in alternating rounds;
//  - hand detection: "RESULT" answers per second on the capture screen with a
//    fist in view, and the page-side round trip "DETECT" to "RESULT". The mock
//    camera shows no hand, so the page's camera is swapped for a canvas stream
//    of the same camera frame the Chromium figures use (a fist photo); the
//    kiosk itself is not changed, only observed (capture-probe.mjs).
// Writes build/bench/capture-window.json. Figures never fail the run.
// Usage: node bench/capture-window.mjs [--rounds 2] [--round-seconds 10] [--rate-seconds 10]
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { cameraFile } from '../lib/camera-picture.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';
import { waitFor } from '../lib/webdriver.mjs';
import { captureProbe, firstChange } from './capture-probe.mjs';
import { fmt, sleep, stats, writeResult } from './common.mjs';

const { values: opts } = parseArgs({
  options: {
    rounds: { type: 'string', default: '2' },
    'round-seconds': { type: 'string', default: '10' },
    'rate-seconds': { type: 'string', default: '10' },
  },
});
const rounds = Number(opts.rounds);
const roundSeconds = Number(opts['round-seconds']);
const rateSeconds = Number(opts['rate-seconds']);
const windowSeconds = 5; // CPU shares are taken over windows this long
const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;


// Runs `body` (an async function body, `args` in scope) in the page.
async function inPage(d, body, ...args) {
  const r = await d.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     (async () => { ${body} })().then(done, (e) => done({ error: String(e && e.stack || e) }));`,
    ...args,
  );
  if (r && r.error) throw new Error(r.error);
  return r;
}

// Sets kiosk settings in local storage and reloads the page, so that they apply from its start.
async function reloadWithSettings(d, values) {
  await d.execute(
    `const key = 'vestora-settings-storage';
     const saved = JSON.parse(localStorage.getItem(key) || '{"state":{},"version":0}');
     Object.assign(saved.state, arguments[0]);
     localStorage.setItem(key, JSON.stringify(saved));
     window.__reloading = true;
     setTimeout(() => location.reload(), 0);`,
    values,
  );
  await waitFor(async () => (await d.execute('return !window.__reloading && document.readyState')) === 'complete', {
    what: 'the page to reload',
    timeout: 30000,
  });
}

// User + system CPU seconds of a process or thread, from its stat line.
function statSeconds(file) {
  const stat = readFileSync(file, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond; // utime, stime
}

// CPU seconds of each process by pid: { all, gl }, where `gl` is the part of
// its software OpenGL threads (Mesa's llvmpipe), which draw the composited page
// under Xvfb and would be the graphics card's work on the kiosk.
function cpuSeconds(pids) {
  const out = {};
  for (const pid of pids) {
    try {
      let gl = 0;
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        try {
          if (readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').startsWith('llvmpipe')) {
            gl += statSeconds(`/proc/${pid}/task/${task}/stat`);
          }
        } catch {
          // thread gone meanwhile
        }
      }
      out[pid] = { all: statSeconds(`/proc/${pid}/stat`), gl };
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// The kiosk's process and everything directly below it, with names.
function kioskProcesses(kiosk) {
  const list = [];
  for (const pid of kiosk.kioskPids()) {
    list.push({ pid, name: 'vestora-kiosk' });
    for (const child of KioskWindow.children(pid)) list.push({ pid: child.pid, name: child.name });
  }
  return list;
}

// CPU share (1 = one core) per process name over `seconds`, in windows.
async function cpuShares(kiosk, seconds) {
  const windows = [];
  for (let w = 0; w < seconds / windowSeconds; w++) {
    const procs = kioskProcesses(kiosk);
    const before = cpuSeconds(procs.map((p) => p.pid));
    const t = process.hrtime.bigint();
    await sleep(windowSeconds * 1000);
    const after = cpuSeconds(procs.map((p) => p.pid));
    const wall = Number(process.hrtime.bigint() - t) / 1e9;
    const byName = {};
    for (const p of procs) {
      if (!(p.pid in before) || !(p.pid in after)) continue;
      byName[p.name] = (byName[p.name] ?? 0) + (after[p.pid].all - before[p.pid].all) / wall;
      const gl = (after[p.pid].gl - before[p.pid].gl) / wall;
      if (gl > 0) byName[`${p.name}, its software GL threads`] = (byName[`${p.name}, its software GL threads`] ?? 0) + gl;
    }
    windows.push(byName);
  }
  return windows;
}

async function motionWakeCost(kiosk, d) {
  const modes = { on: [], off: [] };
  const checks = { on: [], off: [] };
  for (let r = 0; r < rounds; r++) {
    for (const mode of ['on', 'off']) {
      const mark = kiosk.output().length;
      await reloadWithSettings(d, { isAutoWakeEnabled: mode === 'on' });
      await sleep(3000); // standby settles; the wake opens the camera after 1.2 s
      modes[mode].push(...(await cpuShares(kiosk, roundSeconds)));
      // Whether this page took the camera (the host notes it) and is still on standby.
      checks[mode].push({
        path: await d.execute('return location.pathname'),
        tookCamera: kiosk.output().slice(mark).includes('[Camera] in use'),
      });
      console.log(`capture-window: motion wake ${mode}, round ${r + 1}: ${JSON.stringify(modes[mode].at(-1))}`);
    }
  }
  const names = [...new Set([...modes.on, ...modes.off].flatMap((w) => Object.keys(w)))];
  const share = (windows) =>
    Object.fromEntries(names.map((n) => [n, stats(windows.map((w) => (n in w ? w[n] * 100 : NaN)))]));
  const total = (windows) =>
    stats(windows.map((w) => Object.entries(w).reduce((sum, [n, v]) => (n.includes(', its ') ? sum : sum + v), 0) * 100));
  return {
    windowSeconds,
    secondsEach: rounds * roundSeconds,
    on: { percent: share(modes.on), totalPercent: total(modes.on), checks: checks.on },
    off: { percent: share(modes.off), totalPercent: total(modes.off), checks: checks.off },
  };
}

// The first frame of a camera file as a JPEG, base64.
function cameraFrameJpeg(y4m) {
  const out = path.join(tmpdir(), `vestora-bench-frame-${process.pid}.jpg`);
  try {
    const r = spawnSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-y', '-i', y4m, '-frames:v', '1', '-q:v', '2', out]);
    if (r.status !== 0) throw new Error(`ffmpeg: ${r.stderr}`);
    return readFileSync(out).toString('base64');
  } finally {
    rmSync(out, { force: true });
  }
}

// The page's camera becomes a canvas stream of `jpeg`, redrawn five times a second.
const swapCamera = `
  const bytes = Uint8Array.from(atob(args[0]), (c) => c.charCodeAt(0));
  const picture = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
  const canvas = document.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  const context = canvas.getContext('2d');
  const draw = () => context.drawImage(picture, 0, 0);
  draw();
  setInterval(draw, 200);
  if (typeof canvas.captureStream !== 'function') throw new Error('no canvas.captureStream in this engine');
  const stream = canvas.captureStream(5);
  window.__cameraSwaps = 0;
  navigator.mediaDevices.getUserMedia = async () => {
    window.__cameraSwaps++;
    return stream.clone();
  };
  return { width: picture.width, height: picture.height };`;

async function detectionRate(d) {
  // No wake: standby then holds no camera, so the capture screen opens the swapped one.
  await reloadWithSettings(d, { isAutoWakeEnabled: false });
  await d.execute(`(${captureProbe})({})`);
  const picture = await inPage(d, swapCamera, cameraFrameJpeg(await cameraFile({ photo: 'fist.jpg' })));
  await d.execute(`history.pushState(null, '', '/camera?target=user')`);
  const detector = await waitFor(
    async () => {
      const state = await d.execute(`return document.querySelector('[data-testid=capture-screen]')?.dataset.detector`);
      return state === 'ready' || state === 'error' ? state : null;
    },
    { what: 'the landmarker to load', timeout: 60000 },
  );
  if (detector === 'error') {
    // The worker's own words are in the diagnostics the kiosk prints.
    const said = kiosk
      .output()
      .split('\n')
      .filter((l) => l.includes('[HandDetection]'))
      .pop();
    return { error: `the landmarker did not load: ${said ? said.replace(/^.*\[HandDetection\] /, '') : 'no reason given'}` };
  }
  // Past the first answers: the landmarker's first frames are much slower.
  const answered = 'const p = window.__captureProbe; return p.results.length || p.pageDetects.length';
  await waitFor(async () => (await d.execute(answered)) >= 2, {
    what: 'the first detections',
    timeout: 120000,
  });
  const from = await d.execute('return performance.now()');
  await sleep(rateSeconds * 1000);
  const probe = await d.execute('return window.__captureProbe');
  // Worker answers when the landmarker runs in a worker; its user timings when it runs on the page thread.
  const onPage = probe.results.length === 0;
  const answers = onPage
    ? probe.pageDetects.map((p) => ({ at: p.at, roundTripMs: p.ms, hand: null }))
    : probe.results;
  const results = answers.filter((r) => r.at >= from && r.at < from + rateSeconds * 1000);
  const said = onPage ? kiosk.output().split('\n') : probe.logs;
  const ready = said.map((l) => l.match(/HandLandmarker ready \((\w+)\)/)).find(Boolean)?.[1] ?? 'not seen';
  const delegate = onPage ? `${ready}, page thread` : ready;
  return {
    seconds: rateSeconds,
    camera: `canvas stream of a ${picture.width}x${picture.height} camera frame (fist)`,
    cameraSwaps: await d.execute('return window.__cameraSwaps'),
    resultsPerSecond: results.length / rateSeconds,
    roundTripMs: stats(results.map((r) => r.roundTripMs)),
    handFound: onPage ? null : results.filter((r) => r.hand).length / Math.max(1, results.length),
    delegate,
    readyAfterEnteringMs: firstChange(probe, 'detector', 'ready', probe.enteredCamera) - probe.enteredCamera,
    stateAfter: probe.changes.at(-1)?.state ?? 'unknown',
  };
}

const kiosk = new KioskWindow({ env: { VESTORA_MOCK_CAMERA: '1' } });
const result = {};
let failed = false;
try {
  await kiosk.start();
  const d = await kiosk.open();
  result.motionWake = await motionWakeCost(kiosk, d);
  const m = result.motionWake;
  for (const mode of ['on', 'off']) {
    const web = m[mode].percent.WebKitWebProces;
    console.log(
      `capture-window: auto wake ${mode}: web process ${fmt(web?.median, 1)} % of a core, ` +
        `all kiosk processes ${fmt(m[mode].totalPercent.median, 1)} %`,
    );
  }
  result.detection = await detectionRate(d);
  const r = result.detection;
  if (r.error) console.log(`capture-window: detection not measured: ${r.error}`);
  else console.log(
    `capture-window: detection ${fmt(r.resultsPerSecond, 2)} answers/s over ${r.seconds} s (${r.delegate}), ` +
      `round trip median ${fmt(r.roundTripMs.median, 1)} ms (${fmt(r.roundTripMs.range[0], 1)} to ${fmt(r.roundTripMs.range[1], 1)}), ` +
      r.handFound === null ? 'hand not reported on the page thread' : `hand found in ${fmt(r.handFound * 100, 0)} %`,
  );
} catch (e) {
  failed = true;
  console.error(`capture-window: ${e.message}`);
  const out = kiosk.output().trim().split('\n').slice(-15).join('\n');
  if (out) console.error(out);
  result.error = e.message;
} finally {
  await kiosk.stop();
}
writeResult('capture-window', result);
process.exit(failed ? 1 : 0);

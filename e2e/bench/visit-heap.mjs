// What stays behind in the page after whole shopper visits, in headless
// Chromium: VESTORA_BENCH_VISITS visits (15 by default) one after another on
// one page that is never loaded again (standby, start, the photo by touch on
// the fake camera, a top and a bottom, the fitting, the result screen and its
// video, home), against the reference back end with its AI pause at 0. After
// each visit, back on standby, garbage is collected and the page is read: the
// JS heap in use (the page's and its workers'), the resident memory (PSS) of
// the browser's page processes, the engine's DOM counters (documents, nodes,
// JS event listeners) and what the page holds open: blob URLs not revoked, media
// elements, canvases, workers not terminated, audio contexts not closed,
// camera tracks still live and intervals not cleared (counted by wrapping the
// page's own calls before it starts).
// With VESTORA_BENCH_PURGE=1 the engine is then told memory is critically
// short (it drops its caches) and the page processes are read again: what is
// left is what the visits keep. "fetchedMiB" is what the page has fetched so
// far (by Content-Length), to set beside the growth of the page processes.
// With VESTORA_BENCH_SNAPSHOTS=1 a heap snapshot is taken after visit 2 and
// after the last visit, and the constructors whose live objects grew most in
// between are listed (the snapshots are kept in build/bench/).
// Prints a table; writes build/bench/visit-heap.json. Figures never fail the run.
// Usage: node bench/visit-heap.mjs
import { createWriteStream, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium, seedStorage, signInOnLoginScreen } from '../lib/chromium.mjs';
import { serveArchive, stop } from '../lib/processes.mjs';
import { benchDir, fmt, sleep, table, writeResult } from './common.mjs';

const visits = Number(process.env.VESTORA_BENCH_VISITS || 15);
const snapshots = process.env.VESTORA_BENCH_SNAPSHOTS === '1';
const purge = process.env.VESTORA_BENCH_PURGE === '1';
if (!(Number.isInteger(visits) && visits >= 1)) {
  console.error(`visit-heap: VESTORA_BENCH_VISITS must be a whole number from 1, not ${process.env.VESTORA_BENCH_VISITS}`);
  process.exit(2);
}
const patience = 60000;

/**
 * Runs in the page before its own code: counts what it opens and has not
 * closed yet (window.__held()).
 */
function holdProbe() {
  const blobs = new Set();
  const create = URL.createObjectURL.bind(URL);
  const revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (object) => {
    const url = create(object);
    blobs.add(url);
    return url;
  };
  URL.revokeObjectURL = (url) => {
    blobs.delete(url);
    return revoke(url);
  };
  const workers = new Set();
  const RealWorker = window.Worker;
  window.Worker = class extends RealWorker {
    constructor(...args) {
      super(...args);
      workers.add(this);
    }
    terminate() {
      workers.delete(this);
      return super.terminate();
    }
  };
  const audio = new Set();
  const RealAudioContext = window.AudioContext;
  if (RealAudioContext) {
    window.AudioContext = class extends RealAudioContext {
      constructor(...args) {
        super(...args);
        audio.add(this);
      }
    };
  }
  const intervals = new Set();
  const setInterval = window.setInterval.bind(window);
  const clearInterval = window.clearInterval.bind(window);
  window.setInterval = (...args) => {
    const id = setInterval(...args);
    intervals.add(id);
    return id;
  };
  window.clearInterval = (id) => {
    intervals.delete(id);
    return clearInterval(id);
  };
  const streams = [];
  const devices = navigator.mediaDevices;
  if (devices?.getUserMedia) {
    const open = devices.getUserMedia.bind(devices);
    devices.getUserMedia = async (constraints) => {
      const stream = await open(constraints);
      streams.push(new WeakRef(stream));
      return stream;
    };
  }
  window.__held = () => ({
    blobUrls: blobs.size,
    workers: workers.size,
    audioContexts: [...audio].filter((a) => a.state !== 'closed').length,
    intervals: intervals.size,
    liveTracks: streams
      .map((s) => s.deref())
      .filter(Boolean)
      .reduce((n, s) => n + s.getTracks().filter((t) => t.readyState === 'live').length, 0),
    media: document.querySelectorAll('video, audio').length,
    canvases: document.querySelectorAll('canvas').length,
    domNodes: document.getElementsByTagName('*').length,
  });
}

// The page is only ever waited on through locators: a handle the driver gets
// (page.waitForSelector, waitForFunction) keeps its object alive in the page
// until it is disposed, which would show as a leak here.

/** Waits until `selector` shows. */
const reach = (page, selector, options) => page.locator(selector).first().waitFor(options);

/** Taps `selector` once it shows and is enabled (`force`: without waiting for it to hold still). */
const tap = (page, selector, force = false) => page.click(selector, { force });

/** Opens a picker with `opener`, takes its first tile and confirms. */
async function pickFirst(page, opener) {
  await tap(page, `[data-testid=${opener}]`);
  await tap(page, '[data-testid=catalog-picker] [data-testid=catalog-tile] >> nth=0');
  await tap(page, '[data-testid=picker-next]');
  await reach(page, `[data-testid=${opener}][data-filled=true]`);
}

/** One visit from standby back to standby, by the page's own buttons. */
async function visit(page) {
  const step = async (name, body) => {
    try {
      await body();
    } catch (error) {
      error.message = `${name}: ${error.message}`;
      throw error;
    }
  };
  await step('start', async () => {
    await tap(page, '[data-testid=standby]');
    await tap(page, '[data-testid=start-button]');
    await reach(page, '[data-testid=capture-screen][data-state=live]');
  });
  await step('photo', async () => {
    await tap(page, '[data-testid=capture-start]', true); // it pulses for ever
    await tap(page, '[data-testid=capture-screen][data-state=photo] [data-testid=capture-use]:not([disabled])');
  });
  await step('selection', async () => {
    await reach(page, '[data-testid=selection-screen][data-restored=true]');
    await pickFirst(page, 'card-top');
    await tap(page, '[data-testid=optional-toggle][aria-expanded=false]');
    await pickFirst(page, 'card-bottom');
  });
  await step('fitting', async () => {
    await tap(page, '[data-testid=start-fitting]:not([disabled])');
    await reach(page, '[data-testid=result-screen] [data-testid=stage-picture][data-status=shown] [data-testid=stage-image]', {
      timeout: 120000,
    });
  });
  await step('video', async () => {
    await tap(page, '[data-testid=button-video]');
    await reach(page, '[data-testid=fitting-video]', { timeout: 120000 });
    const video = page.locator('[data-testid=fitting-video]');
    const first = await video.evaluate((v) => v.currentTime);
    const playing = await page.waitForFunction((t) => {
      const v = document.querySelector('[data-testid=fitting-video]');
      return v && !v.error && v.currentTime > t + 0.3;
    }, first);
    await playing.dispose();
  });
  await step('home', async () => {
    await tap(page, '[data-testid=pc-home]');
    await reach(page, '[data-testid=standby]');
  });
}

/**
 * Resident memory in MiB of the browser's page processes (the page, its
 * worker and their media and WASM memory are all there): the proportional set
 * size of each renderer the browser (`browserCdp`) names, summed.
 */
async function rendererMiB(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  let kib = 0;
  for (const { type, id } of processInfo) {
    if (type !== 'renderer') continue;
    try {
      kib += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${id}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
    } catch {
      // ended meanwhile
    }
  }
  return kib / 1024;
}

let fetched = 0;

/**
 * The page's workers as the inspector session `cdp` reaches them: their
 * sessions, by which `workerHeapMiB` asks each one in turn.
 */
async function watchWorkers(cdp) {
  const sessions = new Set();
  cdp.on('Target.attachedToTarget', ({ sessionId, targetInfo }) => targetInfo.type === 'worker' && sessions.add(sessionId));
  cdp.on('Target.detachedFromTarget', ({ sessionId }) => sessions.delete(sessionId));
  await cdp.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: false });
  return sessions;
}

let asked = 0;

/** Sends `method` to the worker of `sessionId` through `cdp` and resolves with its result. */
function askWorker(cdp, sessionId, method) {
  const id = ++asked;
  return new Promise((resolve, reject) => {
    const answer = ({ sessionId: from, message }) => {
      const reply = JSON.parse(message);
      if (from !== sessionId || reply.id !== id) return;
      cdp.off('Target.receivedMessageFromTarget', answer);
      if (reply.error) reject(new Error(`${method}: ${reply.error.message}`));
      else resolve(reply.result);
    };
    cdp.on('Target.receivedMessageFromTarget', answer);
    cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id, method }) }).catch(reject);
  });
}

/** JS heap in use of the page's workers, in MiB, after collecting their garbage. */
async function workerHeapMiB(cdp, sessions) {
  let bytes = 0;
  for (const sessionId of sessions) {
    await askWorker(cdp, sessionId, 'HeapProfiler.collectGarbage');
    bytes += (await askWorker(cdp, sessionId, 'Runtime.getHeapUsage')).usedSize;
  }
  return bytes / 2 ** 20;
}

/**
 * Collects garbage (twice: what the first frees can free more) and reads the
 * page. The console messages the inspector keeps for the driver hold what
 * the page logged (elements, errors) and are dropped first.
 */
async function read(page, cdp, browserCdp, workers) {
  await sleep(1500); // standby settled: the last visit's work done
  await cdp.send('Runtime.discardConsoleEntries');
  for (let i = 0; i < 2; i++) await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  const dom = await cdp.send('Memory.getDOMCounters');
  const held = await page.evaluate(() => window.__held());
  const pageMiB = await rendererMiB(browserCdp);
  let purgedMiB = NaN;
  if (purge) {
    await cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
    await sleep(1500);
    purgedMiB = await rendererMiB(browserCdp);
  }
  return { heapMiB: usedSize / 2 ** 20, workerMiB: await workerHeapMiB(cdp, workers), pageMiB, purgedMiB, fetchedMiB: fetched / 2 ** 20, documents: dom.documents, nodes: dom.nodes, listeners: dom.jsEventListeners, ...held };
}

/** Writes a heap snapshot to `file`. */
async function snapshot(cdp, file) {
  const out = createWriteStream(file);
  const chunk = ({ chunk }) => out.write(chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', chunk);
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', chunk);
  await new Promise((resolve) => out.end(resolve));
}

/** Live objects in a snapshot file by constructor (node type and name): count and bytes. */
function countObjects(file) {
  const { snapshot: meta, nodes, strings } = JSON.parse(readFileSync(file, 'utf8'));
  const fields = meta.meta.node_fields;
  const types = meta.meta.node_types[0];
  const [typeAt, nameAt, sizeAt] = ['type', 'name', 'self_size'].map((f) => fields.indexOf(f));
  const byName = new Map();
  for (let i = 0; i < nodes.length; i += fields.length) {
    const type = types[nodes[i + typeAt]];
    if (type === 'hidden' || type === 'synthetic') continue;
    let name = strings[nodes[i + nameAt]];
    if (type === 'string' || type === 'concatenated string' || type === 'sliced string') name = '(string)';
    else if (type === 'code') name = '(code)';
    else if (type === 'number') name = '(number)';
    const key = `${type}: ${name.slice(0, 80)}`;
    const entry = byName.get(key) ?? { count: 0, bytes: 0 };
    entry.count++;
    entry.bytes += nodes[i + sizeAt];
    byName.set(key, entry);
  }
  return byName;
}

/** The constructors whose objects grew most from snapshot `a` to `b`. */
function grown(a, b, top = 25) {
  const before = countObjects(a);
  const after = countObjects(b);
  return [...after]
    .map(([key, { count, bytes }]) => ({ key, count: count - (before.get(key)?.count ?? 0), bytes: bytes - (before.get(key)?.bytes ?? 0) }))
    .filter((g) => g.count > 0 || g.bytes > 0)
    .sort((x, y) => y.bytes - x.bytes || y.count - x.count)
    .slice(0, top);
}

const { origin, proc: serve } = await serveArchive();
const backend = createBackend({ env: { AI_DELAY_MS: '0' } });
const browser = await launchChromium({ camera: true, args: ['--js-flags=--expose-gc'] });
const rows = [];
let growth = null;
try {
  await backend.start();
  const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
  await seedStorage(context, { 'vestora-language': { state: { language: 'en' }, version: 0 } });
  await context.addInitScript(holdProbe);
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  // Only errors are heard: the driver holds what a console message carries for
  // as long as a listener of console messages lives.
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await signInOnLoginScreen(page, origin, { email: demoEmail, password: demoPassword, preset: '[data-preset-id]:has-text("Main floor")' });
  // The photo's count starts at once (no spoken intro) and standby does not
  // watch the camera, as in the soak; the page is loaded once more to take it.
  await page.evaluate(() => {
    const key = 'vestora-settings-storage';
    const stored = JSON.parse(localStorage.getItem(key) || '{"state":{},"version":0}');
    Object.assign(stored.state, { isVoiceGuideEnabled: false, isAutoWakeEnabled: false });
    localStorage.setItem(key, JSON.stringify(stored));
  });
  await page.reload();
  await reach(page, '[data-testid=standby]');
  const cdp = await context.newCDPSession(page);
  const browserCdp = await browser.newBrowserCDPSession();
  const workers = await watchWorkers(cdp);
  page.on('response', (response) => (fetched += Number(response.headers()['content-length'] ?? 0) || 0));
  await cdp.send('HeapProfiler.enable');
  rows.push({ visit: 0, ...(await read(page, cdp, browserCdp, workers)) });
  mkdirSync(benchDir, { recursive: true });
  const shotFile = (n) => path.join(benchDir, `visit-heap-${n}.heapsnapshot`);
  for (let n = 1; n <= visits; n++) {
    try {
      await visit(page);
    } catch (error) {
      error.message = `visit ${n}: ${error.message}\npage errors: ${errors.join(' | ')}`;
      throw error;
    }
    rows.push({ visit: n, ...(await read(page, cdp, browserCdp, workers)) });
    console.error(`visit-heap: visit ${n}: ${fmt(rows.at(-1).heapMiB)} MiB heap, ${fmt(rows.at(-1).pageMiB, 0)} MiB page processes, ${rows.at(-1).nodes} nodes`);
    if (snapshots && (n === 2 || n === visits) && visits > 2) await snapshot(cdp, shotFile(n));
  }
  if (snapshots && visits > 2) growth = grown(shotFile(2), shotFile(visits));
  if (errors.length) console.error(`visit-heap: page errors: ${errors.join(' | ')}`);
} finally {
  await browser.close();
  await backend.dispose();
  await stop(serve);
}

const columns = ['heapMiB', 'workerMiB', 'pageMiB', ...(purge ? ['purgedMiB'] : []), 'fetchedMiB', 'documents', 'nodes', 'listeners', 'domNodes', 'blobUrls', 'media', 'canvases', 'workers', 'audioContexts', 'liveTracks', 'intervals'];
console.log(table(['visit', ...columns], rows.map((r) => [r.visit, ...columns.map((c) => (c.endsWith('MiB') ? fmt(r[c], c === 'heapMiB' || c === 'workerMiB' ? 2 : 0) : r[c]))])));
// Growth per visit over the later half (the first visits fill caches that stay).
const from = rows[Math.min(Math.ceil(rows.length / 2), rows.length - 1)];
const last = rows.at(-1);
const per = (c) => (last.visit > from.visit ? (last[c] - from[c]) / (last.visit - from.visit) : NaN);
console.log(`per visit from visit ${from.visit} to ${last.visit}: heap ${fmt(per('heapMiB') * 1024, 0)} KiB (workers ${fmt(per('workerMiB') * 1024, 0)} KiB), page processes ${fmt(per('pageMiB'), 1)} MiB${purge ? ` (${fmt(per('purgedMiB'), 1)} MiB with caches dropped)` : ''}, fetched ${fmt(per('fetchedMiB'), 1)} MiB, nodes ${fmt(per('nodes'), 1)}, listeners ${fmt(per('listeners'), 1)}`);
if (growth) {
  console.log(`\nlive objects grown from visit 2 to visit ${visits} (snapshots in ${benchDir}):`);
  console.log(table(['constructor', 'count', 'KiB'], growth.map((g) => [g.key, g.count, fmt(g.bytes / 1024, 1)])));
}
writeResult('visit-heap', { visits, rows, perVisit: { heapKiB: per('heapMiB') * 1024, workerHeapKiB: per('workerMiB') * 1024, pageMiB: per('pageMiB'), purgedMiB: per('purgedMiB'), fetchedMiB: per('fetchedMiB'), nodes: per('nodes'), listeners: per('listeners') }, growth });

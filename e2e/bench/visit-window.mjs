// Visit figures in the real kiosk window (WebKitGTK under its own Xvfb,
// signed in through the login screen) against the reference back end with its
// AI pause at 0:
// - fitting: from the press of "Start Virtual Fitting" to the fitted picture
//   drawn on the result screen (timed in the page), and the kiosk's own part
//   of it: that time less the job's processing time as the back end records
//   it (submission, polling granularity, the picture fetch, the pause at
//   100 % and the result screen). Each fitting has its video made.
// - memory: the web process's resident memory (VmRSS of every
//   WebKitWebProcess of the kiosk) over consecutive visits to the result
//   screen with its video playing, each visit going home first and opening
//   a fitted job's result screen within the page, as the kiosk does.
// Writes build/bench/visit-window.json.
import { readFileSync } from 'node:fs';
import { createBackend, demoToken, graphql } from '../lib/backend.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';
import { waitFor } from '../lib/webdriver.mjs';
import { signInWindow } from '../lib/window-sign-in.mjs';
import { chooseOutfit, fitOutfit, shows, videoState } from '../lib/visit-window.mjs';
import { fmt, sleep, stats, writeResult } from './common.mjs';

const fitRuns = Number(process.env.VESTORA_BENCH_VISIT_FIT_RUNS || 5);
const visits = Number(process.env.VESTORA_BENCH_VISIT_RUNS || 20);

/** Resident memory in MiB of each process below `pid` whose name starts with `prefix`, summed. */
function rssBelow(pid, prefix) {
  let total = 0;
  for (const child of KioskWindow.children(pid)) {
    if (child.name.startsWith(prefix)) {
      try {
        total += Number(readFileSync(`/proc/${child.pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m)[1]) / 1024;
      } catch {
        // gone meanwhile
      }
    }
    total += rssBelow(child.pid, prefix);
  }
  return total;
}

/** Waits until the result screen's video plays: its time advances by half a second. */
async function videoPlays(d, timeout = 120000) {
  let first;
  await waitFor(
    async () => {
      const s = await videoState(d);
      if (s.dialog) throw new Error(`the error dialog: ${s.dialog}`);
      if (s.missing || s.error) return false;
      first ??= s.time;
      return s.time > first + 0.5;
    },
    { what: 'the video to play', timeout, interval: 200 },
  );
}

/**
 * `work` given at most `ms`: a web process that hangs, or is ended, leaves the
 * driver's calls unanswered, so each step is given up on its own.
 */
function within(ms, what, work) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took over ${ms / 1000} s`)), ms);
  });
  return Promise.race([work(), limit]).finally(() => clearTimeout(timer));
}

const backend = createBackend({ env: { AI_DELAY_MS: '0' } });
const kiosk = new KioskWindow();
const totalMs = [];
const jobMs = [];
const overheadMs = [];
const jobs = [];
const webMiB = [];
// Where the run had to stop, and why (with whether a web process was still there).
let stalled = null;
let webProcessLeft = null;
const stop = (where, error) => {
  stalled = { where, error: error.message };
  console.log(`${where}: stopped: ${error.message}`);
};
try {
  await backend.start();
  await kiosk.start();
  const d = await kiosk.open();
  await signInWindow(d, { preset: 'Main floor' });
  const token = await demoToken();
  await chooseOutfit(d);

  const [kioskPid] = kiosk.kioskPids();
  if (!kioskPid) throw new Error('the kiosk process is not found');
  for (let run = 0; run < fitRuns && !stalled; run++) {
    const fitted = await within(150000, `fitting ${run + 1}`, () => fitOutfit(d)).catch((error) => stop(`fitting ${run + 1}`, error));
    if (!fitted) break;
    const { ms } = fitted;
    const code = await d.execute(`return new URLSearchParams(location.search).get('resultId')`);
    const found = await graphql(
      'query ($s: String!) { getAllJobFittings(offset: 0, limit: 10, search: $s) { items { jobCode processingTime } } }',
      { s: code },
      { token },
    );
    const job = found.getAllJobFittings.items.find((i) => i.jobCode === code)?.processingTime;
    totalMs.push(ms);
    jobMs.push(job);
    overheadMs.push(ms - job);
    console.log(`fitting ${run + 1}: ${fmt(ms, 0)} ms to the picture on screen, job ${fmt(job, 0)} ms, kiosk ${fmt(ms - job, 0)} ms`);
    await d.execute(`document.querySelector('[data-testid=button-video]').click()`);
    await within(150000, `the video of fitting ${run + 1}`, () => videoPlays(d)).catch((error) => stop(`fitting ${run + 1}`, error));
    jobs.push(code);
  }

  // Visits within the page: home (the visit reset), then a fitted job's result screen, its video playing.
  for (let visit = 0; visit < visits && !stalled; visit++) {
    try {
      await within(90000, `visit ${visit + 1}`, async () => {
        await d.execute(`document.querySelector('[data-testid=pc-home]').click()`);
        await shows(d, '[data-testid=standby]', 'standby');
        await d.execute(`history.pushState(null, '', '/result?resultId=' + encodeURIComponent(arguments[0]));`, jobs[visit % jobs.length]);
        await shows(d, '[data-testid=result-screen]', 'the result screen');
        await videoPlays(d, 60000);
      });
    } catch (error) {
      stop(`visit ${visit + 1}`, error);
      break;
    }
    await sleep(1000);
    webMiB.push(rssBelow(kioskPid, 'WebKitWebProc'));
    console.log(`visit ${visit + 1}: web process ${fmt(webMiB.at(-1), 0)} MiB`);
  }
  webProcessLeft = rssBelow(kioskPid, 'WebKitWebProc') > 0;
} finally {
  await kiosk.stop();
  await backend.dispose();
}

writeResult('visit-window', {
  fitRuns,
  totalMs: stats(totalMs),
  jobMs: stats(jobMs),
  overheadMs: stats(overheadMs),
  visits,
  webMiB,
  // After the first visit (caches and code warm) to after the last.
  growthMiB: webMiB.at(-1) - webMiB[0],
  stalled: stalled && { ...stalled, webProcessLeft },
});

// The soak: complete visits one after another in the real kiosk window
// (mock camera, the reference back end with its AI pause at 0), the kiosk's
// resident memory recorded every `every` visits, then the kiosk left idle on
// standby until the camera is given back and the hand detector is stopped.
import { createBackend } from './backend.mjs';
import { KioskWindow } from './kiosk-window.mjs';
import { kioskMemory } from './kiosk-memory.mjs';
import { runVisit, storeVisitSettings } from './shopper-visit.mjs';
import { waitFor } from './webdriver.mjs';
import { signInWindow } from './window-sign-in.mjs';

/**
 * The visits after which the host gives the page a fresh process on a quiet
 * standby (its own default), and the line it logs when it does.
 */
export const renewalVisitsDefault = 100;
export const renewalLine = /^\[Shell\] page process renewed on a quiet standby after (\d+) visits?/m;

/** What the hand detector logs when its idle time is up, and how long that time is. */
export const handStoppedLine = '[HandDetection] HandLandmarker stopped (idle)';
export const handIdleStopMs = 300_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The host's camera lines ("[Camera] in use", "released", ...) in `output`, in order. */
const cameraLines = (output) => output.split('\n').filter((l) => l.startsWith('[Camera] '));

/** The host's last camera line in `output`, or null. */
export const lastCameraLine = (output) => cameraLines(output).at(-1) ?? null;

/**
 * Runs `visits` visits and returns the memory curve ({ visits, host, web,
 * network, other, total } in MiB, first taken before the first visit), every
 * visit's reading, the visits' step times and what the idle kiosk showed.
 * `idleStopMs` shortens the page's five-minute idle timers to that many ms
 * once the visits are done (a test cannot wait five minutes); 0 waits the
 * real time.
 *
 * After every `renewalVisits` visits of one page process the host gives the
 * page a fresh one once standby has been quiet for a few seconds: on those
 * visits the soak waits on standby for it, checks that the same host brought
 * the interface back in a new page process, and goes on in a new driver
 * session (the driver ends its session with the page process it drove, and a
 * new session is a new kiosk process on the same profile).
 */
export async function runSoak({ visits, every, idleStopMs = 0, renewalVisits = renewalVisitsDefault, log = () => {} }) {
  const backend = createBackend({ env: { AI_DELAY_MS: '0' } });
  const kiosk = new KioskWindow({ env: { VESTORA_MOCK_CAMERA: '1', VESTORA_PAGE_RENEWAL_VISITS: String(renewalVisits) } });
  const curve = [];
  const stepMs = [];
  // Every reading, one per visit, beside the curve's window lows.
  const samples = [];
  let idle = null;
  try {
    await backend.start();
    await kiosk.start();
    let d = await kiosk.open();
    await signInWindow(d, { preset: 'Main floor' });
    await storeVisitSettings(d);
    await d.execute(recordCameraStreams);
    // The page is not to be loaded again during the visits (the host's shell
    // ends a web process that stops answering, or one that crashed, and loads
    // the page anew): each time it was, the host's lines say why.
    const reloads = [];
    let shellSeen = 0;
    const checkPage = async (visit) => {
      if (await d.execute(`return Array.isArray(window.__cameraStreams)`)) return;
      const shell = kiosk.output().split('\n').filter((l) => l.startsWith('[Shell] '));
      reloads.push({ visit, shell: shell.slice(shellSeen) });
      shellSeen = shell.length;
      log(`the page was loaded again by visit ${visit}: ${reloads.at(-1).shell.join(' / ') || 'no word from the shell'}`);
      await d.execute(recordCameraStreams);
    };
    let [hostPid] = kiosk.kioskPids();
    if (!hostPid) throw new Error('the kiosk process is not found');
    // Visits walked in the current page process, and the fresh ones the host gave.
    let sinceFresh = 0;
    const renewals = [];
    // A new driver session, so a new kiosk process on the same profile, once
    // the old session is gone; the old process is ended, or the new one would
    // find the profile taken.
    const reopen = async () => {
      const old = kiosk.kioskPids();
      await kiosk.close();
      for (const pid of old) {
        try {
          process.kill(pid, 'SIGTERM');
        } catch {
          // already gone
        }
      }
      await waitFor(() => kiosk.kioskPids().length === 0, { what: 'the old kiosk process to end', timeout: 20000 });
      d = await kiosk.open();
      await waitFor(() => d.execute(`return !!document.querySelector('[data-testid=standby]')`), { what: 'standby in the new session', timeout: 60000 });
      await d.execute(recordCameraStreams);
      [hostPid] = kiosk.kioskPids();
      sinceFresh = 0;
    };
    // The host's fresh page process after the visit just walked: logged once
    // standby has been quiet, by the same host, the interface shown again in a
    // new page process with no crash on the way.
    const followRenewal = async (visit, linesBefore) => {
      const webBefore = KioskWindow.webProcess(hostPid);
      const newText = () => kiosk.output().split('\n').slice(linesBefore).join('\n');
      await waitFor(() => renewalLine.test(newText()), { what: `the host to renew the page process after visit ${visit}`, timeout: 30000 });
      const afterRenewal = () => newText().slice(newText().search(renewalLine));
      await waitFor(() => afterRenewal().includes('[Boot] first paint'), { what: 'the interface in the fresh page process', timeout: 60000 });
      const text = afterRenewal();
      const webAfter = KioskWindow.webProcess(hostPid);
      const [line, counted] = text.match(renewalLine);
      if (Number(counted) !== sinceFresh) throw new Error(`visit ${visit}: the host counted other visits than the ${sinceFresh} walked: ${line}`);
      if (/\[Shell\] web process /.test(text)) throw new Error(`visit ${visit}: the renewal went through the crash recovery:\n${text}`);
      if (!webAfter || webAfter === webBefore) throw new Error(`visit ${visit}: no new page process after "${line}" (before ${webBefore}, after ${webAfter})`);
      renewals.push({ visit, line, webBefore, webAfter });
      log(`after visit ${visit}: ${line}; the interface is back in page process ${webAfter} (was ${webBefore}); going on in a new session`);
      await reopen();
    };
    // The web process's memory rises and falls over a few visits as the engine
    // collects garbage and trims caches, so one reading says little: a reading
    // is taken on standby after every visit, and each point of the curve is
    // the lowest of its `every` visits (the floor a leak would lift), with the
    // highest beside it.
    let readings = [];
    const read = async () => {
      await sleep(1500); // standby settled: its loop playing, the last visit's work done
      return kioskMemory(hostPid);
    };
    const start = await read();
    curve.push({ visits: 0, ...start, highest: start.total });
    log(`before the first visit: ${describe(start)}`);
    for (let visit = 1; visit <= visits; visit++) {
      const linesBefore = kiosk.output().split('\n').length - 1;
      // A visit counts once it has come back to standby and been read.
      const walk = async () => {
        const step = await runVisit(d);
        const reading = await read();
        await checkPage(visit);
        stepMs.push(step);
        readings.push(reading);
        samples.push({ visit, ...reading });
        sinceFresh++;
      };
      try {
        await walk();
      } catch (error) {
        // A page process that ended (it crashed, or the host ended it for not
        // answering) takes the driver's session with it; the host reloads the
        // interface on its own. That visit is logged with the host's words,
        // the interface's return is checked in the kiosk's log, and the visit
        // is walked again, once, in a new session (a new kiosk process on the
        // same profile, so still signed in).
        const newLines = () => kiosk.output().split('\n').slice(linesBefore);
        // The host takes up to its limit and one question's interval to act.
        await waitFor(() => newLines().some((l) => /^\[Shell\] web process .*reloading/.test(l)), { what: 'the host', timeout: 30000 }).catch(() => {});
        const shell = newLines().filter((l) => l.startsWith('[Shell] '));
        if (!shell.some((l) => /reloading/.test(l))) {
          error.message = `visit ${visit}: ${error.message}`;
          throw error;
        }
        const afterReload = () => {
          const lines = newLines();
          return lines.slice(lines.findIndex((l) => /reloading/.test(l)) + 1);
        };
        await waitFor(() => afterReload().some((l) => l.includes('[Boot] first paint')), {
          what: `the interface to come back after "${shell.join(' / ')}"`,
          timeout: 60000,
        });
        // The step it was in leads the driver's message ("fitting: …"); an end
        // after the visit came back hits the reading on standby.
        const step = /^(\w+): /.exec(error.message)?.[1] ?? 'standby';
        reloads.push({ visit, step, shell });
        log(`visit ${visit} was cut short in its ${step} step (${shell.join(' / ')}); the host brought the interface back; walking it again in a new session`);
        await reopen();
        try {
          await walk();
        } catch (again) {
          again.message = `visit ${visit}, walked again after the host reloaded the page: ${again.message}`;
          throw again;
        }
      }
      if (renewalVisits && sinceFresh === renewalVisits) await followRenewal(visit, linesBefore);
      if (visit % every === 0 || visit === visits) {
        const lowest = readings.reduce((a, b) => (b.total < a.total ? b : a));
        curve.push({ visits: visit, ...lowest, highest: Math.max(...readings.map((m) => m.total)) });
        log(`visits ${visit - readings.length + 1} to ${visit}: lowest ${describe(lowest)}, highest ${mib(curve.at(-1).highest)} MiB`);
        readings = [];
      }
    }

    if (idleStopMs) {
      // Timers of exactly the idle time run after `idleStopMs` from now on;
      // standby is shown again (by way of the home screen) to start its own.
      await d.execute(
        `const real = window.setTimeout;
         window.setTimeout = (run, ms, ...rest) => real(run, ms === arguments[0] ? arguments[1] : ms, ...rest);`,
        handIdleStopMs,
        idleStopMs,
      );
      await d.execute(`document.querySelector('[data-testid=standby]').click();`);
      await waitFor(() => d.execute(`return !!document.querySelector('[data-testid=home-button]')`), { what: 'the home screen' });
      // The home screen opens the camera ahead of the capture screen; standby is to give it back.
      await waitFor(() => lastCameraLine(kiosk.output()) === '[Camera] in use', { what: 'the home screen to open the camera' });
      await d.execute(`document.querySelector('[data-testid=home-button]').click();`);
      await waitFor(() => d.execute(`return !!document.querySelector('[data-testid=standby]')`), { what: 'standby' });
    }
    const idleFor = (idleStopMs || handIdleStopMs) + 15000;
    const since = kiosk.output().length;
    const handStopped = await waitFor(() => kiosk.output().slice(since).includes(handStoppedLine), {
      what: 'the hand detector to stop',
      timeout: idleFor,
      interval: 1000,
    }).catch(() => false);
    await waitFor(() => lastCameraLine(kiosk.output()) === '[Camera] released', { what: 'the camera to be released', timeout: 15000 }).catch(() => {});
    await checkPage('the idle time');
    idle = {
      reloads,
      renewals,
      camera: lastCameraLine(kiosk.output()),
      pageCamera: await d.execute(`return window.__cameraStreams.map((s) => s.getTracks().filter((t) => t.readyState === 'live').length)`),
      pageCameraOpened: await d.execute(`return window.__cameraOpened`),
      // The camera's last changes, for a report when it was not given back.
      cameraHistory: cameraLines(kiosk.output()).slice(-6),
      handStopped,
      memory: kioskMemory(hostPid),
    };
    log(`idle: host ${idle.camera ?? 'no camera line'}; page: ${idle.pageCamera.reduce((a, b) => a + b, 0)} live camera tracks of ${idle.pageCameraOpened} streams opened; hand detector ${handStopped ? 'stopped' : 'still running'}; ${describe(idle.memory)}`);
  } catch (error) {
    if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output(), backend.output());
    throw error;
  } finally {
    await kiosk.stop();
    await backend.dispose();
  }
  return { curve, samples, stepMs, idle, growthMiB: growth(curve, every) };
}

/**
 * Keeps the camera streams the page opens from now on (window.__cameraStreams)
 * while any of their tracks is live, so that the idle kiosk can be asked
 * whether one still is, and counts them (window.__cameraOpened). A stream whose
 * tracks have all ended is let go when the next one opens, so the record does
 * not hold ended streams in the page whose memory the soak measures.
 */
const recordCameraStreams = `
  window.__cameraStreams = [];
  window.__cameraOpened = 0;
  const devices = navigator.mediaDevices;
  const open = devices.getUserMedia.bind(devices);
  devices.getUserMedia = async (constraints) => {
    const stream = await open(constraints);
    window.__cameraStreams = window.__cameraStreams.filter((s) => s.getTracks().some((t) => t.readyState === 'live'));
    window.__cameraStreams.push(stream);
    window.__cameraOpened++;
    return stream;
  };`;

/** Growth of the floor from the first window after the first `every` visits to the last window. */
export function growth(curve, every) {
  const from = curve.find((s) => s.visits > every);
  return from ? curve.at(-1).total - from.total : null;
}

const mib = (v) => `${Math.round(v)}`;

/** Where the web process's own memory lies, for the line of a sample. */
const ownParts = (p) => (p ? `: C arenas ${mib(p.arenas)}, C heap ${mib(p.heap)}, other anonymous ${mib(p.other)}, files ${mib(p.files)}` : '');

/** One sample as a line: the total and its parts. */
export function describe(m) {
  return `${mib(m.total)} MiB (host ${mib(m.host)}, web ${mib(m.web)} (own ${mib(m.webPrivate ?? 0)}${ownParts(m.webParts)}), network ${mib(m.network)}, other ${mib(m.other)})`;
}

/** The curve as a small table, one line per sample. */
export function curveTable(curve) {
  return ['visits  lowest   host    web  web own  network  other  highest (MiB)']
    .concat(
      curve.map((s) =>
        [s.visits, s.total, s.host, s.web, s.webPrivate ?? 0, s.network, s.other, s.highest]
          .map((v, i) => mib(v).padStart([6, 8, 7, 7, 9, 9, 7, 9][i]))
          .join(''),
      ),
    )
    .join('\n');
}

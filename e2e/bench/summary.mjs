// Gathers the figures of the other benchmark tools (build/bench/*.json) into
// one readable report on standard output and in build/bench/summary.txt.
import { writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import path from 'node:path';
import { benchDir, fmt, ratio, readResult, table } from './common.mjs';

const native = readResult('native');
const startup = readResult('startup');
const bridge = readResult('bridge');
const ui = readResult('interface');
const hands = readResult('hands');
const capture = readResult('capture');
const captureWindow = readResult('capture-window');
const personalColor = readResult('personal-color');
const selection = readResult('selection');
const soak = readResult('soak-window');
const visitWindow = readResult('visit-window');
const out = [];
const say = (...lines) => out.push(...lines);

const time = (ms) => {
  if (!Number.isFinite(ms)) return 'n/a';
  if (ms >= 1) return `${ms.toFixed(ms >= 100 ? 0 : 2)} ms`;
  if (ms >= 1e-3) return `${(ms * 1e3).toFixed(ms >= 0.1 ? 0 : 2)} µs`;
  return `${(ms * 1e6).toFixed(1)} ns`;
};
const goal = (value, limit, text) => (Number.isFinite(value) ? `${value <= limit ? 'meets' : 'misses'} goal ${text}` : '');

say(
  'Vestora kiosk benchmarks',
  `${new Date().toISOString()}  ${cpus().length} CPUs  load average ${loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')}`,
  'All figures are medians; ratios are taken from medians of the same run.',
  '',
);

// ---- native ----------------------------------------------------------------

// Display names, in display order.
const labels = {
  'BM_TurboJpegRgb/80': 'JPEG 1080x1920 q80  tjCompress2, RGB in',
  'BM_EncodeJpegRgb/80': 'JPEG 1080x1920 q80  encode_jpeg_rgb, RGB in',
  'BM_TurboJpegRgba/80': 'JPEG 1080x1920 q80  tjCompress2, RGBA in',
  'BM_CompressToJpegBase64/80': 'JPEG 1080x1920 q80  compress_to_jpeg_base64',
  'BM_TurboJpegRgb/92': 'JPEG 1080x1920 q92  tjCompress2, RGB in',
  'BM_EncodeJpegRgb/92': 'JPEG 1080x1920 q92  encode_jpeg_rgb, RGB in',
  'BM_TurboJpegRgba/92': 'JPEG 1080x1920 q92  tjCompress2, RGBA in',
  'BM_CompressToJpegBase64/92': 'JPEG 1080x1920 q92  compress_to_jpeg_base64',
  BM_StartPageWithPolicy: 'serve  start page with CSP',
  BM_LargestEntryCached: 'serve  largest entry (8 MiB), cached',
  BM_LargestEntryUncached: 'serve  largest entry (8 MiB), uncached',
  BM_Lookup: 'serve  archive lookup',
  BM_DecodeFrameArguments: 'bridge  decode 1080x1920 frame arguments',
  BM_JpegCallThroughBridge: 'bridge  whole compress_to_jpeg_base64 dispatch',
  BM_SplitToolCall: 'bridge  split a tool call of a frame',
  BM_TrivialCall: 'bridge  trivial call (app:version)',
};
const nativeGoals = {
  'encode_jpeg_rgb / tjCompress2(RGB), q92': 1.3,
  'encode_jpeg_rgb / tjCompress2(RGB), q80': 1.3,
  'compress_to_jpeg_base64 / tjCompress2(RGBA), q92': 1.3,
  'compress_to_jpeg_base64 / tjCompress2(RGBA), q80': 1.3,
};

say('1. Native benchmarks (Google Benchmark, repetitions interleaved at random)');
if (!native) {
  say('   not measured (native.mjs did not run)', '');
} else {
  const order = Object.keys(labels);
  const rank = (name) => (order.includes(name) ? order.indexOf(name) : order.length);
  const rows = [];
  for (const run of Object.values(native.runs)) {
    if (run.error) rows.push([`${run.binary}: ${run.error}`, '', '', '', '', '']);
    const results = Object.values(run.results).sort((a, b) => rank(a.name) - rank(b.name));
    for (const r of results) {
      rows.push([
        labels[r.name] || r.name,
        time(r.cpuMs),
        time(r.realMs),
        Number.isFinite(r.cpuCv) ? `${(r.cpuCv * 100).toFixed(1)}%` : '',
        r.repetitions ?? '',
        run.minTime ? `${run.minTime} s` : '',
      ]);
    }
  }
  say(table(['benchmark', 'CPU', 'wall', 'CPU CV', 'reps', 'min time'], rows).replace(/^/gm, '   '), '');
  const ratioRows = Object.entries(native.ratios).map(([k, v]) => [
    k,
    fmt(v, v >= 100 ? 0 : 3),
    k in nativeGoals ? goal(v, nativeGoals[k], `<= ${nativeGoals[k]}`) : '',
  ]);
  say(table(['ratio of CPU medians', 'value', ''], ratioRows, 'lrl').replace(/^/gm, '   '), '');
}

// ---- start-up and memory -----------------------------------------------------

say('2. Start-up: spawn to first paint of the start page (Xvfb 1080x1920, dbus-run-session, warm profile)');
if (!startup) {
  say('   not measured (startup.mjs did not run)', '');
} else {
  const row = (name, s) => [
    name,
    `${s.ok}/${s.runs}`,
    fmt(s.startupMedianMs, 0),
    fmt(s.startupRangeMs[0], 0),
    fmt(s.startupRangeMs[1], 0),
  ];
  say(
    table(
      ['program', 'runs', 'median ms', 'min ms', 'max ms'],
      [row('vestora-kiosk', startup.kiosk), row('vestora_bare_window', startup.bare)],
    ).replace(/^/gm, '   '),
    `   kiosk / bare: ${fmt(startup.startupRatio, 2)}  ${goal(startup.startupRatio, 1.2, '<= 1.2')}`,
    '   (runs alternate kiosk, bare; both include starting dbus-run-session)',
    '',
  );
  for (const s of [startup.kiosk, startup.bare]) for (const e of s.errors) say(`   failed run: ${e.split('\n')[0]}`);

  say(`3. Memory ${startup.settleMs / 1000} s after the first paint: the program and every process below it`);
  const memRows = [];
  for (const [name, s] of [
    ['vestora-kiosk', startup.kiosk],
    ['vestora_bare_window', startup.bare],
  ]) {
    for (const p of s.processes)
      memRows.push([`${name}: ${p.name}`, p.count, fmt(p.rssMedianMiB, 1), fmt(p.pssMedianMiB, 1)]);
    memRows.push([`${name}: total`, '', fmt(s.rssMedianMiB, 1), fmt(s.pssMedianMiB, 1)]);
  }
  say(
    table(['process', 'count', 'RSS MiB', 'PSS MiB'], memRows).replace(/^/gm, '   '),
    `   kiosk / bare total RSS: ${fmt(startup.rssRatio, 2)}; kiosk / bare total PSS: ${fmt(
      ratio(startup.kiosk.pssMedianMiB, startup.bare.pssMedianMiB),
      2,
    )}`,
    '   (RSS counts shared pages in every process; PSS shares them out, so its total is the footprint, but it',
    '    also falls when other programs on the machine map the same libraries, e.g. other WebKit processes)',
    '',
  );
}

// ---- the bridge in the real window -------------------------------------------

say('4. Bridge in the real window (automation build, from the page)');
if (!bridge || bridge.error) {
  say(`   not measured${bridge ? `: ${bridge.error}` : ' (bridge-window.mjs did not run)'}`, '');
} else {
  const t = bridge.trivial;
  const j = bridge.jpeg;
  const dispatch = native?.runs?.vestora_bridge_bench?.results?.BM_JpegCallThroughBridge?.realMs;
  const rest = j.callMedianMs - j.stringifyMedianMs - (Number.isFinite(dispatch) ? dispatch : NaN);
  const rows = [
    [`app:version round trip (${t.batches} batches of ${t.batchSize})`, time(t.medianMs), `per call; batches ${time(t.rangeMs[0])} to ${time(t.rangeMs[1])}`],
    [
      `compress_to_jpeg_base64 ${j.width}x${j.height} q80, end to end`,
      time(j.callMedianMs),
      `${j.runs} runs, ${time(j.callRangeMs[0])} to ${time(j.callRangeMs[1])}; ${goal(j.callMedianMs, 1500, '< 1.5 s')}`,
    ],
    ['  of which JSON.stringify of the arguments in the page', time(j.stringifyMedianMs), `${(j.argumentChars / 1e6).toFixed(1)} M characters`],
    ['  of which host dispatch, text to data URL (native bench)', time(dispatch), 'wall median from section 1'],
    ['  the rest: transfer to the host, reply, page side', time(rest), `reply ${(j.urlChars / 1e3).toFixed(0)} k characters`],
  ];
  say(table(['measure', 'median', ''], rows, 'lrl').replace(/^/gm, '   '), '');
}

// ---- the interface -----------------------------------------------------------

say('5. Interface bundle (JavaScript and CSS) and first screens in Chromium over the archive server', '');
if (!ui) {
  say('   not measured', '');
} else {
  const kib = (n) => `${fmt(n / 1024, 1)} KiB`;
  const b = ui.bundle;
  const rows = [
    ['first load (start page)', kib(b.firstLoad.raw), kib(b.firstLoad.gzip), kib(b.firstLoad.brotli)],
    ['all screens', kib(b.total.raw), kib(b.total.gzip), kib(b.total.brotli)],
  ];
  say(table(['bundle', 'raw', 'gzip', 'brotli'], rows).replace(/^/gm, '   '), '');
  if (ui.standbyFirstPaintMs) {
    const t = [
      ['navigation to standby first paint', time(ui.standbyFirstPaintMs.median), `${ui.standbyFirstPaintMs.runs} runs, ${time(ui.standbyFirstPaintMs.range[0])} to ${time(ui.standbyFirstPaintMs.range[1])}`],
      ['navigation to home interactive', time(ui.homeInteractiveMs.median), `${ui.homeInteractiveMs.runs} runs, ${time(ui.homeInteractiveMs.range[0])} to ${time(ui.homeInteractiveMs.range[1])}`],
    ];
    say(table(['measure', 'median', ''], t, 'lrl').replace(/^/gm, '   '), '');
  }
}

// ---- capture ---------------------------------------------------------------

say('6. Capture: hand detection, palm to countdown, still photo, entering the capture screen');
{
  const span = (s, digits = 0) =>
    s && s.n ? `${fmt(s.range[0], digits)} to ${fmt(s.range[1], digits)}, ${s.n} runs` : 'not measured';
  const rows = [];
  const notes = [];
  const missing = (what, r) => {
    if (r?.error) notes.push(`   ${what}: ${r.error}`);
    rows.push([what, 'n/a', r?.error ? `not measured (note ${notes.length})` : 'not measured', '']);
  };
  if (!capture) say('   Chromium figures not measured (capture.mjs did not run)');
  else if (capture.error) say(`   Chromium figures incomplete: ${capture.error}`);
  if (hands) {
    const range = (h) => `${fmt(h.min, 0)} to ${fmt(h.max, 0)} ms`;
    rows.push([`Chromium: landmarker created, INIT to READY (${hands.delegate})`, time(hands.createMs), '', hands.runtime.join(', ')]);
    rows.push(['Chromium: landmarker, first frame', time(hands.firstFrameMs), '', 'in the worker']);
    rows.push(['Chromium: landmarker, blank 180x320 frame', time(hands.blankMs.median), range(hands.blankMs), 'in the worker']);
    rows.push(['Chromium: landmarker, open palm 180x320 frame', time(hands.handMs.median), range(hands.handMs), `palm detected: ${hands.handMs.palmDetected}`]);
  } else missing('Chromium: landmarker alone (hands.mjs)');
  const d = capture?.detection;
  if (d) {
    rows.push([`Chromium: detection answers per second (${d.delegate}, ${d.seconds} s, fist in view)`, fmt(d.resultsPerSecond, 2), `hand found in ${fmt(d.handFound * 100, 0)} % of answers`, '']);
    rows.push(['Chromium: DETECT to RESULT round trip, per frame', time(d.roundTripMs.median), span(d.roundTripMs, 1), 'landmarker plus transfer']);
  } else missing('Chromium: detection', d);
  const w = captureWindow?.detection;
  if (w && !w.error) {
    rows.push([`real window: detection answers per second (${w.delegate}, ${w.seconds} s)`, fmt(w.resultsPerSecond, 2), w.handFound === null ? 'on the page thread' : `hand found in ${fmt(w.handFound * 100, 0)} %`, '']);
    rows.push(['real window: DETECT to RESULT round trip, per frame', time(w.roundTripMs.median), span(w.roundTripMs, 1), '']);
  } else missing('real window: detection', w ?? captureWindow);
  const p = capture?.palmToCountdown;
  if (p) rows.push(['Chromium: palm shown to countdown', time(p.median), span(p), goal(p.median, 250, '<= 250 ms')]);
  else missing('Chromium: palm shown to countdown');
  const st = capture?.still;
  if (st) rows.push([`Chromium: capture() ${st.width}x${st.height} at 270° to data URL`, time(st.median), span(st), `JPEG ${fmt(st.bytes.median / 1024, 0)} KiB`]);
  else missing('Chromium: capture()');
  const c = capture?.coldEntry;
  if (c) {
    rows.push(['Chromium cold: navigation to first live frame', time(c.firstFrameMs.median), span(c.firstFrameMs), '']);
    rows.push(['Chromium cold: navigation to landmarker ready', time(c.readyMs.median), span(c.readyMs), '']);
    rows.push(['Chromium cold: navigation to capture screen in the page', time(c.screenMs.median), span(c.screenMs), '']);
  } else missing('Chromium cold entry');
  const pw = capture?.prewarmedEntry;
  if (pw && !pw.error) {
    rows.push(['Chromium pre-warmed: entering /camera to first live frame', time(pw.firstFrameMs.median), span(pw.firstFrameMs), goal(pw.firstFrameMs.median, 300, '<= 300 ms')]);
    rows.push([
      'Chromium pre-warmed: entering /camera to landmarker ready',
      time(pw.readyMs.median),
      span(pw.readyMs),
      `ready on arrival in ${pw.readyOnArrival}/${pw.firstFrameMs.n} (goal: all); worker loaded on standby in ${pw.workerReadyBeforeEntering}`,
    ]);
    rows.push(['Chromium pre-warmed: entering /camera to capture screen in the page', time(pw.screenMs.median), span(pw.screenMs), '']);
  } else missing('Chromium pre-warmed entry', pw);
  say(table(['measure', 'median', 'range', ''], rows, 'lrll').replace(/^/gm, '   '));
  notes.forEach((n, i) => say(n.replace(/^ {3}/, `   note ${i + 1}: `)));
  const m = captureWindow?.motionWake;
  if (m) {
    const names = [...new Set([...Object.keys(m.on.percent), ...Object.keys(m.off.percent)])];
    const share = (mode, n) => `${fmt(m[mode].percent[n]?.median, 1)} %`;
    const cpuRows = names.map((n) => [n, share('on', n), share('off', n)]);
    cpuRows.push(['all kiosk processes', `${fmt(m.on.totalPercent.median, 1)} %`, `${fmt(m.off.totalPercent.median, 1)} %`]);
    const web = 'WebKitWebProces';
    const gl = `${web}, its software GL threads`;
    const withoutGl = (mode) => m[mode].percent[web]?.median - (m[mode].percent[gl]?.median ?? 0);
    say(
      '',
      `   Motion wake on standby, real window: CPU share of one core, medians of ${m.windowSeconds} s windows, ${m.secondsEach} s each`,
      table(['process', 'auto wake on', 'auto wake off'], cpuRows).replace(/^/gm, '   '),
      `   the web process without its software GL threads (the compositor's drawing under Xvfb): on ${fmt(withoutGl('on'), 1)} %, off ${fmt(withoutGl('off'), 1)} %`,
      `   motion wake's cost in the web process: ${fmt(m.on.percent[web]?.median - m.off.percent[web]?.median, 1)} points of a core, ` +
        `${fmt(withoutGl('on') - withoutGl('off'), 1)} without the GL threads` +
        ` (camera taken: on ${m.on.checks.every((c) => c.tookCamera) ? 'yes' : 'no'}, off ${m.off.checks.some((c) => c.tookCamera) ? 'yes' : 'no'};` +
        ` still on standby: ${[...m.on.checks, ...m.off.checks].every((c) => c.path === '/') ? 'yes' : 'no'})`,
    );
  } else say('', `   Motion wake's cost not measured${captureWindow?.error ? `: ${captureWindow.error}` : ''}`);
  say('');
}

// ---- personal colour -------------------------------------------------------

say('7. Personal colour: analysis request and card save, Chromium and the real window, reference back end with its AI pause at 0');
if (personalColor) {
  const pc = personalColor;
  const span = (s) => `${fmt(s.range[0], 0)} to ${fmt(s.range[1], 0)} ms, ${s.n} runs`;
  // Press to QR code, split: the card drawn (with the 500 ms pause), uploaded and saved, the QR code shown.
  const phaseRows = (who, phases) =>
    phases
      ? [
          [`${who}  card drawn (500 ms pause included)`, time(phases.drawMs.median), span(phases.drawMs), ''],
          [`${who}  card uploaded and saved`, time(phases.uploadMs.median), span(phases.uploadMs), ''],
          [`${who}  QR code shown`, time(phases.qrMs.median), span(phases.qrMs), ''],
        ]
      : [];
  const rows = [
    ['analysis request, per photo', time(pc.analyzeMs.median), span(pc.analyzeMs), ''],
    ['Save result pressed to QR code shown (card drawn and saved)', time(pc.pressToQrMs.median), span(pc.pressToQrMs), goal(pc.pressToQrMs.median, 2000, '< 2 s')],
    ...phaseRows('', pc.phases),
    [`card PNG ${pc.cardSize.join('x')} as stored`, `${fmt(pc.cardBytes.median / 1024, 0)} KiB`, '', ''],
  ];
  if (pc.window?.error) rows.push(['real window: not measured', pc.window.error, '', '']);
  else if (pc.window) {
    rows.push(
      ['real window: Save result pressed to QR code shown', time(pc.window.pressToQrMs.median), span(pc.window.pressToQrMs), ''],
      ...phaseRows('real window:', pc.window.phases),
      ['real window: card PNG as stored', `${fmt(pc.window.cardBytes.median / 1024, 0)} KiB`, '', ''],
    );
  }
  say(table(['measure', 'median', 'range', ''], rows, 'lrll').replace(/^/gm, '   '));
} else say('   not measured (personal-color.mjs did not run)');
say('');

// ---- selection ---------------------------------------------------------------

say('8. Selection: the top picker scrolled, reopened and filtered, Chromium, reference back end');
if (selection) {
  const sel = selection;
  const span = (s, unit = 'ms', d = 0) => `${fmt(s.range[0], d)} to ${fmt(s.range[1], d)} ${unit}, ${s.n} samples`;
  const rows = [
    [`scrolled through ${sel.pages} pages: frames per second`, fmt(sel.fps.median, 1), span(sel.fps, 'fps', 1)],
    ['  largest gap between frames', time(sel.worstFrameMs.median), span(sel.worstFrameMs)],
    ['  longest main-thread task', time(sel.longestTaskMs.median), span(sel.longestTaskMs)],
    ['reopened on a cached page: catalogue requests', fmt(sel.reopenRequests.median, 0), span(sel.reopenRequests, 'requests')],
    ['  tap to first tile drawn', time(sel.reopenMs.median), span(sel.reopenMs)],
    ['occasion tapped to its first page drawn', time(sel.filterMs.median), span(sel.filterMs)],
  ];
  say(table(['measure', 'median', 'range'], rows, 'lrl').replace(/^/gm, '   '));
} else say('   not measured (selection.mjs did not run)');
say('');

// ---- visit in the real window ---------------------------------------------

say('9. Fitting visit in the real window: start to the fitted picture, and memory over visits with video, reference back end with its AI pause at 0');
if (visitWindow) {
  const v = visitWindow;
  const span = (s) => `${fmt(s.range[0], 0)} to ${fmt(s.range[1], 0)} ms, ${s.n} runs`;
  const rows = [
    ['"Start Virtual Fitting" pressed to the fitted picture drawn', time(v.totalMs.median), span(v.totalMs), ''],
    ["  the job's own processing time (back end)", time(v.jobMs.median), span(v.jobMs), ''],
    ["  the kiosk's own part (the difference)", time(v.overheadMs.median), span(v.overheadMs), goal(v.overheadMs.median, 2000, '< 2 s')],
    [
      `web process RSS after visit 1 / ${v.webMiB.length} of ${v.visits} to the result screen with video`,
      `${fmt(v.webMiB[0], 0)} / ${fmt(v.webMiB.at(-1), 0)} MiB`,
      `min ${fmt(Math.min(...v.webMiB), 0)}, max ${fmt(Math.max(...v.webMiB), 0)} MiB`,
      '',
    ],
    ['  growth over the visits', `${fmt(v.growthMiB, 0)} MiB`, '', goal(v.growthMiB, 50, '<= 50 MiB')],
  ];
  say(table(['measure', 'median', 'range', ''], rows, 'lrll').replace(/^/gm, '   '));
  if (v.stalled) {
    say(
      `   stopped at ${v.stalled.where}: ${v.stalled.error}` +
        ` (web process ${v.stalled.webProcessLeft ? 'still there' : 'gone'}); figures are of the runs before`,
    );
  }
} else say('   not measured (visit-window.mjs did not run)');
say('');

// ---- a day of visits ------------------------------------------------------

say('10. A day of visits in the real window (soak): resident memory of host, web and network processes, reference back end with its AI pause at 0');
if (soak) {
  // Each point: the lowest reading of its visits (taken on standby after each), and the highest.
  const rows = soak.curve.map((s) => [String(s.visits), fmt(s.total, 0), fmt(s.host, 0), fmt(s.web, 0), fmt(s.network, 0), fmt(s.highest, 0)]);
  say(table(['visits', 'lowest MiB', 'host', 'web', 'network', 'highest'], rows).replace(/^/gm, '   '));
  say(
    `   growth after the first ${soak.every} visits: ${fmt(soak.growthMiB, 1)} MiB  ${goal(soak.growthMiB, 50 / 1.048576, '< 50 MB')}`,
    `   a visit: ${fmt(soak.visitMs.median / 1000, 1)} s (median); idle on standby: ${soak.idle?.camera ?? 'no camera line'}, hand detector ${soak.idle?.handStopped ? 'stopped' : 'still running'}`,
  );
} else say('   not measured (soak-window.mjs did not run)');
say('');

const text = out.join('\n');
console.log(text);
writeFileSync(path.join(benchDir, 'summary.txt'), text + '\n');
console.log(`(also in ${path.relative(process.cwd(), path.join(benchDir, 'summary.txt')) || 'summary.txt'})`);

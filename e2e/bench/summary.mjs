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

const text = out.join('\n');
console.log(text);
writeFileSync(path.join(benchDir, 'summary.txt'), text + '\n');
console.log(`(also in ${path.relative(process.cwd(), path.join(benchDir, 'summary.txt')) || 'summary.txt'})`);

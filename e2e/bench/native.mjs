// Runs the host's Google Benchmark binaries (JPEG encoder, page serving,
// bridge) with repetitions interleaved at random, and keeps the medians.
// Usage: node bench/native.mjs [--min-time SECONDS] [--repetitions N]
import { spawnSync } from 'node:child_process';
import { closeSync, existsSync, openSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { buildDir } from '../lib/processes.mjs';
import { benchDir, fmt, ratio, writeResult } from './common.mjs';

const { values: opts } = parseArgs({
  options: {
    'min-time': { type: 'string', default: process.env.VESTORA_BENCH_MIN_TIME },
    repetitions: { type: 'string', default: process.env.VESTORA_BENCH_REPETITIONS || '5' },
  },
});

// Minimum seconds per repetition: a frame through the bridge takes a few
// hundred milliseconds, so its benchmark gets enough time for two or more.
const minTimes = { vestora_jpeg_bench: '0.2', vestora_serve_bench: '0.2', vestora_bridge_bench: '0.7' };
const binaries = Object.keys(minTimes);
const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1000 };

// Benchmarks that set their own repetition count keep it; the others get
// --repetitions. Interleaving spreads load changes of the shared machine
// over every benchmark alike.
function run(binary) {
  const exe = path.join(buildDir, binary);
  if (!existsSync(exe)) throw new Error(`${exe} is missing: build the host first`);
  const out = path.join(benchDir, `${binary}.json`);
  const log = path.join(benchDir, `${binary}.log`);
  const fd = openSync(log, 'w');
  const started = Date.now();
  const r = spawnSync(
    exe,
    [
      `--benchmark_min_time=${opts['min-time'] || minTimes[binary]}`,
      `--benchmark_repetitions=${opts.repetitions}`,
      '--benchmark_report_aggregates_only=true',
      '--benchmark_enable_random_interleaving=true',
      `--benchmark_out=${out}`,
      '--benchmark_out_format=json',
    ],
    { stdio: ['ignore', fd, fd] },
  );
  closeSync(fd);
  if (r.error) throw r.error;
  if (r.status !== 0) throw new Error(`${binary} exited with ${r.status}; see ${log}`);
  const data = JSON.parse(readFileSync(out, 'utf8'));
  const results = {};
  for (const b of data.benchmarks) {
    if (b.run_type !== 'aggregate') continue;
    // "BM_Name/80/repeats:5" -> "BM_Name/80"
    const name = b.run_name.replace(/\/(repeats|min_time|iterations|threads):[^/]+/g, '');
    const scale = toMs[b.time_unit] ?? 1;
    const entry = (results[name] ??= { name });
    if (b.error_occurred) entry.error = b.error_message;
    if (b.aggregate_name === 'median') {
      entry.cpuMs = b.cpu_time * scale;
      entry.realMs = b.real_time * scale;
      for (const key of ['jpeg_bytes', 'url_bytes', 'bytes_per_second']) if (key in b) entry[key] = b[key];
    } else if (b.aggregate_name === 'cv') {
      entry.cpuCv = b.cpu_time;
    }
    entry.repetitions = b.repetitions;
  }
  console.log(`native: ${binary} done in ${((Date.now() - started) / 1000).toFixed(0)} s (raw output: ${log})`);
  return { binary, minTime: opts['min-time'] || minTimes[binary], results, context: { load: data.context.load_avg, cpus: data.context.num_cpus } };
}

const runs = {};
let failed = false;
for (const binary of binaries) {
  try {
    runs[binary] = run(binary);
  } catch (e) {
    console.error(`native: ${binary}: ${e.message}`);
    runs[binary] = { binary, error: e.message, results: {} };
    failed = true;
  }
}

// Ratios from the medians of one run of each binary.
const jpeg = runs.vestora_jpeg_bench.results;
const serve = runs.vestora_serve_bench.results;
const bridge = runs.vestora_bridge_bench.results;
const cpu = (set, name) => set[name]?.cpuMs;
const ratios = {};
for (const q of ['92', '80']) {
  ratios[`encode_jpeg_rgb / tjCompress2(RGB), q${q}`] = ratio(cpu(jpeg, `BM_EncodeJpegRgb/${q}`), cpu(jpeg, `BM_TurboJpegRgb/${q}`));
  ratios[`compress_to_jpeg_base64 / tjCompress2(RGBA), q${q}`] = ratio(
    cpu(jpeg, `BM_CompressToJpegBase64/${q}`),
    cpu(jpeg, `BM_TurboJpegRgba/${q}`),
  );
}
ratios['largest entry uncached / cached'] = ratio(
  cpu(serve, 'BM_LargestEntryUncached'),
  cpu(serve, 'BM_LargestEntryCached'),
);
ratios['frame argument decode / whole JPEG dispatch'] = ratio(
  cpu(bridge, 'BM_DecodeFrameArguments'),
  cpu(bridge, 'BM_JpegCallThroughBridge'),
);

writeResult('native', { repetitions: opts.repetitions, runs, ratios });
for (const [label, value] of Object.entries(ratios)) console.log(`native: ${label}: ${fmt(value, 3)}`);
process.exit(failed ? 1 : 0);

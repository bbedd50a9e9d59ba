// Start-up and memory of the kiosk beside a bare WebKitGTK window.
//
// Each run starts the program inside dbus-run-session on the X display in
// DISPLAY (bench.sh starts one 1080 x 1920 Xvfb for all runs), takes the
// time just before the spawn, and reads the page's "[Boot] first paint at
// <epoch ms>" console line from its output. After the first paint and a
// settle time, it sums the resident memory of the program and every process
// below it (web, network and other helper processes), then ends the whole
// process group. Kiosk and bare runs alternate; both keep one profile folder
// for all their runs, warmed by one untimed run first.
//
// Usage: DISPLAY=:N node bench/startup.mjs [--runs 7] [--settle-ms 2000]
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { buildDir } from '../lib/processes.mjs';
import { fmt, median, minMax, ratio, sleep, writeResult } from './common.mjs';

const { values: opts } = parseArgs({
  options: {
    runs: { type: 'string', default: process.env.VESTORA_BENCH_STARTUP_RUNS || '7' },
    'settle-ms': { type: 'string', default: '2000' },
    'timeout-ms': { type: 'string', default: '30000' },
  },
});
const runs = Number(opts.runs);
const settleMs = Number(opts['settle-ms']);
const timeoutMs = Number(opts['timeout-ms']);

if (!process.env.DISPLAY) {
  console.error('startup: DISPLAY is not set (bench.sh starts an Xvfb for this)');
  process.exit(2);
}

const programs = [
  { key: 'kiosk', exe: path.join(buildDir, 'vestora-kiosk') },
  { key: 'bare', exe: path.join(buildDir, 'vestora_bare_window') },
];
for (const p of programs) {
  if (!existsSync(p.exe)) {
    console.error(`startup: ${p.exe} is missing: build the host first`);
    process.exit(2);
  }
  p.real = realpathSync(p.exe);
}

const profileRoot = mkdtempSync(path.join(tmpdir(), 'vestora-bench-'));
const firstPaint = /\[Boot\] first paint at (\d+(?:\.\d+)?)/;

// ---- the process table ------------------------------------------------------

function readProcs() {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name is in parentheses and may itself hold spaces or ')'.
      const close = stat.lastIndexOf(')');
      const fields = stat.slice(close + 2).split(' ');
      procs.set(Number(name), {
        pid: Number(name),
        comm: stat.slice(stat.indexOf('(') + 1, close),
        ppid: Number(fields[1]),
        start: fields[19],
      });
    } catch {
      // gone meanwhile
    }
  }
  return procs;
}

function descendants(procs, rootPid) {
  const children = new Map();
  for (const p of procs.values()) {
    if (!children.has(p.ppid)) children.set(p.ppid, []);
    children.get(p.ppid).push(p);
  }
  const out = [];
  const queue = [rootPid];
  while (queue.length) {
    for (const c of children.get(queue.shift()) || []) {
      out.push(c);
      queue.push(c.pid);
    }
  }
  return out;
}

function exeOf(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

function kbField(text, field) {
  const m = text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) : NaN;
}

// VmRSS and PSS (when smaps_rollup is readable) of the program found below
// `spawnedPid` and of everything below it, in MiB.
function memoryOf(spawnedPid, program) {
  const procs = readProcs();
  const below = descendants(procs, spawnedPid);
  const root = below.find((p) => exeOf(p.pid) === program.real);
  if (!root) throw new Error(`no ${program.key} process below ${spawnedPid}`);
  const members = [root, ...descendants(procs, root.pid)];
  const processes = [];
  for (const p of members) {
    let rss = NaN;
    let pss = NaN;
    try {
      rss = kbField(readFileSync(`/proc/${p.pid}/status`, 'utf8'), 'VmRSS') / 1024;
    } catch {
      // gone or unreadable
    }
    try {
      pss = kbField(readFileSync(`/proc/${p.pid}/smaps_rollup`, 'utf8'), 'Pss') / 1024;
    } catch {
      // unreadable (another user, or a sandbox) — RSS only
    }
    const exe = exeOf(p.pid);
    processes.push({ pid: p.pid, name: exe ? path.basename(exe) : p.comm, rss, pss });
  }
  const sum = (k) => processes.reduce((s, p) => s + (Number.isFinite(p[k]) ? p[k] : 0), 0);
  return {
    processes,
    rss: sum('rss'),
    pss: processes.every((p) => Number.isFinite(p.pss)) ? sum('pss') : NaN,
  };
}

// ---- one run ----------------------------------------------------------------

const alive = (p) => {
  try {
    const stat = readFileSync(`/proc/${p.pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19] === p.start;
  } catch {
    return false;
  }
};

// Ends the spawned process group, and any process below it that left the
// group (each one checked by its start time, so a reused id is never hit).
async function end(child) {
  const tree = descendants(readProcs(), child.pid);
  const exited = child.exitCode !== null || child.signalCode !== null ? Promise.resolve() : new Promise((r) => child.once('exit', r));
  const signal = (s) => {
    try {
      process.kill(-child.pid, s);
    } catch {
      // already gone
    }
  };
  signal('SIGTERM');
  const timer = setTimeout(() => signal('SIGKILL'), 2000);
  await exited;
  clearTimeout(timer);
  signal('SIGKILL');
  for (let i = 0; i < 30 && tree.some(alive); i++) await sleep(100);
  for (const p of tree.filter(alive)) {
    try {
      process.kill(p.pid, 'SIGKILL');
    } catch {
      // gone
    }
  }
  child.stdout.destroy();
  child.stderr.destroy();
}

async function launch(program, { memory }) {
  const profile = path.join(profileRoot, program.key);
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(profile, 'data'),
    XDG_CACHE_HOME: path.join(profile, 'cache'),
  };
  // The page's console line comes from the web process: on standard error
  // with this WebKitGTK, on standard output with some others; stdbuf's line
  // buffering is inherited by the web process, so either way the line
  // arrives when it is written.
  const spawnedAt = Date.now();
  const child = spawn('dbus-run-session', ['--', 'stdbuf', '-oL', program.exe], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let output = '';
  try {
    const paintedAt = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no first paint within ${timeoutMs} ms`)), timeoutMs);
      const onData = (chunk) => {
        output += chunk;
        const m = output.match(firstPaint);
        if (m) {
          clearTimeout(timer);
          resolve(Number(m[1]));
        }
      };
      child.stdout.on('data', onData);
      child.stderr.on('data', onData);
      child.once('exit', (code, sig) => {
        clearTimeout(timer);
        reject(new Error(`exited (${code ?? sig}) before the first paint`));
      });
      child.once('error', reject);
    });
    child.removeAllListeners('exit');
    const result = { startupMs: paintedAt - spawnedAt };
    if (memory) {
      await sleep(settleMs);
      result.memory = memoryOf(child.pid, program);
    }
    return result;
  } catch (e) {
    const tail = output.trim().split('\n').slice(-8).join('\n');
    return { error: `${e.message}${tail ? `\n${tail}` : ''}` };
  } finally {
    child.removeAllListeners('exit');
    await end(child);
  }
}

// ---- the runs ---------------------------------------------------------------

const samples = { kiosk: [], bare: [] };
try {
  for (const p of programs) {
    const warm = await launch(p, { memory: false });
    console.log(`startup: ${p.key} warm-up ${warm.error ? `failed: ${warm.error}` : `${fmt(warm.startupMs, 0)} ms`}`);
  }
  for (let i = 1; i <= runs; i++) {
    for (const p of programs) {
      const r = await launch(p, { memory: true });
      samples[p.key].push(r);
      if (r.error) console.log(`startup: ${p.key} run ${i} failed: ${r.error}`);
      else
        console.log(
          `startup: ${p.key} run ${i}: first paint ${fmt(r.startupMs, 0)} ms, ` +
            `RSS ${fmt(r.memory.rss, 0)} MiB, PSS ${fmt(r.memory.pss, 0)} MiB (${r.memory.processes.length} processes)`,
        );
      await sleep(300);
    }
  }
} finally {
  rmSync(profileRoot, { recursive: true, force: true });
}

// Medians per program: start-up, totals, and each process kind (by executable
// name; several processes of one kind are added up within a run).
function summarize(list) {
  const ok = list.filter((r) => !r.error);
  const startup = ok.map((r) => r.startupMs);
  const kinds = new Map();
  for (const r of ok) {
    const perRun = new Map();
    for (const p of r.memory.processes) {
      const k = perRun.get(p.name) || { rss: 0, pss: 0, count: 0 };
      k.rss += p.rss;
      k.pss += p.pss;
      k.count += 1;
      perRun.set(p.name, k);
    }
    for (const [name, k] of perRun) {
      if (!kinds.has(name)) kinds.set(name, []);
      kinds.get(name).push(k);
    }
  }
  return {
    runs: list.length,
    ok: ok.length,
    errors: list.filter((r) => r.error).map((r) => r.error),
    startupMs: startup,
    startupMedianMs: median(startup),
    startupRangeMs: minMax(startup),
    rssMedianMiB: median(ok.map((r) => r.memory.rss)),
    pssMedianMiB: median(ok.map((r) => r.memory.pss)),
    processes: [...kinds].map(([name, ks]) => ({
      name,
      count: median(ks.map((k) => k.count)),
      seenInRuns: ks.length,
      rssMedianMiB: median(ks.map((k) => k.rss)),
      pssMedianMiB: median(ks.map((k) => k.pss)),
    })),
  };
}

const kiosk = summarize(samples.kiosk);
const bare = summarize(samples.bare);
const result = {
  runs,
  settleMs,
  kiosk,
  bare,
  startupRatio: ratio(kiosk.startupMedianMs, bare.startupMedianMs),
  rssRatio: ratio(kiosk.rssMedianMiB, bare.rssMedianMiB),
};
writeResult('startup', result);
console.log(
  `startup: median first paint kiosk ${fmt(kiosk.startupMedianMs, 0)} ms, bare ${fmt(bare.startupMedianMs, 0)} ms, ` +
    `ratio ${fmt(result.startupRatio, 2)} (goal <= 1.2)`,
);
process.exit(kiosk.ok && bare.ok ? 0 : 1);

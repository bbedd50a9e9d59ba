// Helpers shared by the benchmark tools: statistics, result files, tables.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { root } from '../lib/processes.mjs';

export const benchDir = process.env.VESTORA_BENCH_DIR || path.join(root, 'build/bench');

export function median(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (v.length === 0) return NaN;
  const mid = Math.floor(v.length / 2);
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

export function minMax(values) {
  const v = values.filter((x) => Number.isFinite(x));
  return v.length ? [Math.min(...v), Math.max(...v)] : [NaN, NaN];
}

// Median, [min, max] and how many finite values there were.
export const stats = (values) => ({ median: median(values), range: minMax(values), n: values.filter(Number.isFinite).length });

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each tool writes its figures to build/bench/<name>.json; the summary reads them.
export function writeResult(name, data) {
  mkdirSync(benchDir, { recursive: true });
  writeFileSync(path.join(benchDir, `${name}.json`), JSON.stringify(data, null, 2) + '\n');
}

export function readResult(name) {
  try {
    return JSON.parse(readFileSync(path.join(benchDir, `${name}.json`), 'utf8'));
  } catch {
    return null;
  }
}

// Fixed-precision number, or "n/a" when nothing was measured.
export function fmt(value, digits = 1) {
  return Number.isFinite(value) ? value.toFixed(digits) : 'n/a';
}

export function ratio(a, b) {
  return Number.isFinite(a) && Number.isFinite(b) && b !== 0 ? a / b : NaN;
}

// A plain-text table; `align` holds 'l' or 'r' per column (default: the
// first column left, the others right).
export function table(header, rows, align = 'l' + 'r'.repeat(header.length - 1)) {
  const all = [header, ...rows].map((r) => r.map((c) => String(c)));
  const widths = header.map((_, i) => Math.max(...all.map((r) => (r[i] ?? '').length)));
  const line = (r) =>
    r
      .map((c, i) => (align[i] === 'l' ? (c ?? '').padEnd(widths[i]) : (c ?? '').padStart(widths[i])))
      .join('  ')
      .trimEnd();
  return [line(all[0]), widths.map((w) => '-'.repeat(w)).join('  '), ...all.slice(1).map(line)].join('\n');
}

// Hand landmarker figures in Chromium, over the archive as the host serves it:
// the time from INIT to READY (model and WebAssembly from the archive), which
// delegate and runtime variant were taken, and the time per detection frame
// (180 x 320) for a blank frame and for a photographed open palm.
// Writes build/bench/hands.json.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { launchChromium } from '../lib/chromium.mjs';
import { detectPhoto, openHandWorker, photo } from '../lib/hand-model.mjs';
import { buildDir, start, stop } from '../lib/processes.mjs';
import { fmt, median, minMax, writeResult } from './common.mjs';

const spread = (times) => {
  const [min, max] = minMax(times);
  return { median: median(times), min, max };
};
const frames = Number(process.env.VESTORA_BENCH_HAND_FRAMES || 20);
const archiveServe = path.join(buildDir, 'vestora-archive-serve');
if (!existsSync(archiveServe)) throw new Error(`${archiveServe} is missing: build the host first`);

const serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
const browser = await launchChromium();
try {
  const hands = await openHandWorker(browser, serve.match[1]);
  if (hands.first.type !== 'READY') throw new Error(`the landmarker did not load: ${JSON.stringify(hands.first)} ${hands.logs.join(' | ')}`);
  const delegate = /\((GPU|CPU)\)$/.exec(hands.logs.at(-1))?.[1] ?? '?';
  const runtime = [...new Set(hands.fetched.filter((p) => p.endsWith('.wasm')))].map((p) => path.basename(p));
  const first = await detectPhoto(hands.page, null);
  const blank = await detectPhoto(hands.page, null, { repeat: frames });
  const hand = await detectPhoto(hands.page, photo('open_palm_upright_a.jpg'), { repeat: frames });
  for (const answer of [first, blank, hand]) {
    if (answer.type !== 'RESULT') throw new Error(`detection failed: ${JSON.stringify(answer)}`);
  }
  const result = {
    createMs: hands.createMs,
    delegate,
    runtime,
    firstFrameMs: first.times[0],
    blankMs: spread(blank.times),
    handMs: { ...spread(hand.times), palmDetected: hand.palmDetected },
  };
  writeResult('hands', result);
  console.log(`hand landmarker (Chromium, ${delegate} delegate, ${runtime.join(', ')}):`);
  console.log(`  create ${fmt(result.createMs / 1000, 2)} s, first frame ${fmt(result.firstFrameMs, 0)} ms`);
  console.log(`  blank frame ${fmt(result.blankMs.median, 0)} ms median (${fmt(result.blankMs.min, 0)}-${fmt(result.blankMs.max, 0)}), open palm ${fmt(result.handMs.median, 0)} ms median (${fmt(result.handMs.min, 0)}-${fmt(result.handMs.max, 0)}), ${frames} frames each`);
  await hands.context.close();
} finally {
  await browser.close();
  await stop(serve);
}

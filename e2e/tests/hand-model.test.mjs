// The real hand landmarker on real photographs, in Chromium: the interface's
// worker loads the model and the WebAssembly runtime from the archive as the
// host serves it, and answers DETECT frames with the open-palm verdict.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium } from '../lib/chromium.mjs';
import { detectPhoto, openHandWorker, photo } from '../lib/hand-model.mjs';
import { serveArchive, stop } from '../lib/processes.mjs';

let serve;
let browser;
let hands;

before(async () => {
  let origin;
  ({ origin, proc: serve } = await serveArchive());
  browser = await launchChromium();
  hands = await openHandWorker(browser, origin);
});

after(async () => {
  await hands?.context.close();
  await browser?.close();
  await stop(serve);
});

test('the worker loads the archived model and runtime on the CPU delegate, skipping GPU on software rendering, and says so', () => {
  assert.deepEqual(hands.first, { type: 'READY' }, `no READY; worker said: ${hands.logs.join(' | ')}`);
  // Headless Chromium draws WebGL with SwiftShader only: the GPU delegate is not worth a try there.
  assert.equal(hands.logs.length, 4, hands.logs.join('\n'));
  assert.equal(hands.logs[0], 'Resolving MediaPipe vision tasks...');
  assert.match(hands.logs[1], /^Delegate GPU skipped: software rendering \(.*SwiftShader.*\)$/);
  assert.equal(hands.logs[2], 'Trying delegate: CPU...');
  assert.equal(hands.logs[3], 'HandLandmarker ready (CPU)');
  // The module build of the runtime (a module worker) and the model, from the archive.
  assert.ok(hands.fetched.includes('/models/mediapipe/hand_landmarker.task'), hands.fetched.join(' '));
  assert.ok(hands.fetched.includes('/wasm/vision_wasm_module_internal.js'), hands.fetched.join(' '));
  assert.ok(hands.fetched.includes('/wasm/vision_wasm_module_internal.wasm'), hands.fetched.join(' '));
});

test('open palms are seen; fists, single fingers, thumbs and cut-off hands are not', async () => {
  const cases = [
    ['open_palm_upright_a.jpg', true],
    ['open_palm_flat_sideways.jpg', true],
    ['open_hands_two_backs.jpg', true],
    ['open_palm_dark.jpg', true],
    ['fist.jpg', false],
    ['one_finger_up.jpg', false],
    ['index_half_curled.jpg', false],
    ['two_thumbs_up.jpg', false],
    ['open_palm_fingers_cut_right.jpg', false],
  ];
  const seen = {};
  for (const [name] of cases) {
    for (const width of [180, 240]) {
      const answer = await detectPhoto(hands.page, photo(name), { width });
      assert.equal(answer.type, 'RESULT', `${name}: ${JSON.stringify(answer)}`);
      seen[`${name} @${width}`] = answer.palmDetected;
    }
  }
  const wanted = Object.fromEntries(cases.flatMap(([name, open]) => [[`${name} @180`, open], [`${name} @240`, open]]));
  assert.deepEqual(seen, wanted);
});

test('an empty frame finds no hand', async () => {
  const answer = await detectPhoto(hands.page, null);
  assert.deepEqual({ ...answer, times: undefined }, { type: 'RESULT', palmOpen: false, handInFocus: false, palmDetected: false, times: undefined });
});

test('a frame of the wrong size is answered with an error, and the worker keeps working', async () => {
  const answer = await hands.page.evaluate(async () => {
    const { worker, answer } = window.__hands;
    const pending = answer();
    worker.postMessage({ type: 'DETECT', imageData: { width: 180, height: 320, data: new Uint8ClampedArray(16) } });
    return pending;
  });
  assert.equal(answer.type, 'ERROR');
  assert.equal(typeof answer.error, 'string');
  const after = await detectPhoto(hands.page, photo('open_palm_upright_a.jpg'));
  assert.equal(after.palmDetected, true);
});

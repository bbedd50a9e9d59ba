// Drives the interface's real hand-landmark worker in a browser page, over
// the archive as the host serves it: the worker script is the one the
// interface build made, the model and the WebAssembly runtime are the
// archive's own. Photos are decoded in the page and drawn whole, centred, on
// a detection frame; each frame goes to the worker as a "DETECT" message.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { root } from './processes.mjs';

export const handFixtures = path.join(root, 'e2e/fixtures/hands');

/** The worker script's address in the archive (its name carries a content hash). */
export function handWorkerPath() {
  const assets = path.join(root, 'kiosk/dist/assets');
  const name = readdirSync(assets).find((f) => /^handLandmarker\.worker-.*\.js$/.test(f));
  if (!name) throw new Error(`no hand-landmark worker in ${assets}: build the interface first`);
  return `/assets/${name}`;
}

export const photo = (name) => readFileSync(path.join(handFixtures, name)).toString('base64');

// A blank same-origin page (no interface running beside the worker).
const blankPath = '/__hand-model-page';

/** Opens a blank page on `origin` and starts the worker in it; resolves once it answered INIT. */
export async function openHandWorker(browser, origin, { timeout = 180000 } = {}) {
  const context = await browser.newContext();
  await context.route(origin + blankPath, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>hand model</title>' }),
  );
  // What the worker fetched from the archive: the model and which runtime variant.
  const fetched = [];
  context.on('request', (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.startsWith('/wasm/') || pathname.startsWith('/models/')) fetched.push(pathname);
  });
  const page = await context.newPage();
  page.setDefaultTimeout(timeout);
  await page.goto(origin + blankPath);
  const init = await page.evaluate(async ({ workerPath, timeout }) => {
    const worker = new Worker(workerPath, { type: 'module' });
    const logs = [];
    const waiting = [];
    worker.onmessage = (event) => {
      if (event.data.type === 'LOG') logs.push(event.data.message);
      else waiting.shift()?.(event.data);
    };
    worker.onerror = (event) => waiting.shift()?.({ type: 'RUNTIME', error: event.message });
    const answer = () =>
      new Promise((resolve) => {
        waiting.push(resolve);
        setTimeout(() => resolve({ type: 'TIMEOUT' }), timeout);
      });
    window.__hands = { worker, logs, answer };
    const started = performance.now();
    const reply = answer();
    worker.postMessage({ type: 'INIT' });
    const first = await reply;
    return { first, logs: [...logs], createMs: performance.now() - started };
  }, { workerPath: handWorkerPath(), timeout });
  return { context, page, fetched, ...init };
}

/**
 * Runs one photo (base64 JPEG) through the worker on a width x 320 frame:
 * the photo whole and centred at `fill` of the frame, on grey. With no photo
 * the frame is plain grey. Returns the worker's answer and its time in ms.
 */
export function detectPhoto(page, base64, { width = 180, fill = 0.8, repeat = 1 } = {}) {
  return page.evaluate(async ({ base64, width, fill, repeat }) => {
    const height = 320;
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.fillStyle = '#808080';
    context.fillRect(0, 0, width, height);
    if (base64) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
      const scale = fill * Math.min(width / image.width, height / image.height);
      const w = image.width * scale;
      const h = image.height * scale;
      context.drawImage(image, (width - w) / 2, (height - h) / 2, w, h);
    }
    const { worker, answer } = window.__hands;
    const times = [];
    let reply;
    for (let i = 0; i < repeat; i++) {
      const frame = context.getImageData(0, 0, width, height);
      const started = performance.now();
      const pending = answer();
      worker.postMessage({ type: 'DETECT', imageData: { width, height, data: frame.data } }, [frame.data.buffer]);
      reply = await pending;
      times.push(performance.now() - started);
    }
    return { ...reply, times };
  }, { base64, width, fill, repeat });
}

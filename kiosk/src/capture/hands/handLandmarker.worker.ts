/// <reference lib="webworker" />
// The hand-landmark worker: hand landmarking off the page thread.

import { createLandmarkerRunner } from './landmarkerRunner';
import type { ToHandWorker } from './protocol';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const runner = createLandmarkerRunner({
  post: (message) => scope.postMessage(message),
  baseHref: scope.location.href,
  newCanvas: () => new OffscreenCanvas(1, 1),
  place: 'worker',
});

scope.onmessage = (event: MessageEvent<ToHandWorker>) => runner.handle(event.data);

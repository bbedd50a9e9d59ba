// Messages between the page and the hand-landmark worker.

import type { PalmVerdict } from './palmRule';

/** One detection frame: RGBA pixels, row by row (an ImageData has this shape too). */
export interface DetectionFrame {
  width: number;
  height: number;
  data: Uint8ClampedArray<ArrayBuffer>;
}

export type ToHandWorker = { type: 'INIT' } | { type: 'DETECT'; imageData: DetectionFrame };

/**
 * Why loading failed, where the page can act on it. "NO_WEBGL": the thread
 * has no WebGL, through which alone the landmarker takes frames.
 */
export type HandErrorCode = 'NO_WEBGL';

export type FromHandWorker =
  | { type: 'LOG'; message: string }
  | { type: 'READY' }
  | { type: 'ERROR'; error: string; code?: HandErrorCode }
  | ({ type: 'RESULT' } & PalmVerdict);

/**
 * What the page holds of hand landmarking: a worker, or something that
 * answers the same messages the same way (asynchronously, as events).
 */
export interface HandWorkerPort {
  postMessage(message: ToHandWorker, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<FromHandWorker>) => void): void;
  addEventListener(type: 'error', listener: (event: Event) => void): void;
  removeEventListener(type: 'message', listener: (event: MessageEvent<FromHandWorker>) => void): void;
  removeEventListener(type: 'error', listener: (event: Event) => void): void;
  terminate(): void;
}

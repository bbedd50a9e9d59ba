// Messages between the page and the hand-landmark worker.

import type { PalmVerdict } from './palmRule';

/** One detection frame: RGBA pixels, row by row (an ImageData has this shape too). */
export interface DetectionFrame {
  width: number;
  height: number;
  data: Uint8ClampedArray<ArrayBuffer>;
}

export type ToHandWorker = { type: 'INIT' } | { type: 'DETECT'; imageData: DetectionFrame };

export type FromHandWorker =
  | { type: 'LOG'; message: string }
  | { type: 'READY' }
  | { type: 'ERROR'; error: string }
  | ({ type: 'RESULT' } & PalmVerdict);

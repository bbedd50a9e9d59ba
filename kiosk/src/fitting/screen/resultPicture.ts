// Fetching the result picture before the result screen opens, so that it
// shows at once there. A failed load is tried again after a pause, a few
// times; the whole fetch is bounded so that a slow picture never holds the
// shopper on the fitting screen.

import type { FittingOutcomeTag } from '../../backend/documents';

export const PICTURE_LOADS = 3;
export const PICTURE_RETRY_MS = 1000;
export const PICTURE_FETCH_LIMIT_MS = 6000;

export type PictureOutcome = Extract<FittingOutcomeTag, 'SUCCESS' | 'TIMEOUT' | 'FAILED'>;

export interface PictureFetch {
  outcome: PictureOutcome;
  /** Loads started. */
  count: number;
  durationMs: number;
}

/** The timeline event that reports each outcome. */
export const PICTURE_EVENTS: Readonly<Record<PictureOutcome, string>> = {
  SUCCESS: 'RESULT_IMAGE_DECODED',
  TIMEOUT: 'RESULT_IMAGE_PRELOAD_TIMEOUT',
  FAILED: 'RESULT_IMAGE_PRELOAD_FAILED',
};

/** Loads `url` once as an image; `cancel` drops the load without settling. */
export type LoadPicture = (url: string, done: (ok: boolean) => void) => { cancel(): void };

export const loadAsImage: LoadPicture = (url, done) => {
  const image = new Image();
  image.onload = () => done(true);
  image.onerror = () => done(false);
  image.src = url;
  return {
    cancel: () => {
      image.onload = null;
      image.onerror = null;
      image.src = '';
    },
  };
};

/** Fetches the picture; leaving (`signal`) ends the fetch at once as "FAILED". */
export function fetchResultPicture(url: string, signal?: AbortSignal, load: LoadPicture = loadAsImage): Promise<PictureFetch> {
  return new Promise((resolve) => {
    const started = Date.now();
    let count = 0;
    let current: { cancel(): void } | undefined;
    let retry: ReturnType<typeof setTimeout> | undefined;
    let finished = false;

    const end = (outcome: PictureOutcome) => {
      if (finished) return;
      finished = true;
      clearTimeout(limit);
      clearTimeout(retry);
      current?.cancel();
      signal?.removeEventListener('abort', leave);
      resolve({ outcome, count, durationMs: Date.now() - started });
    };
    const leave = () => end('FAILED');
    const attempt = () => {
      count++;
      current = load(url, (ok) => {
        if (ok) end('SUCCESS');
        else if (count < PICTURE_LOADS) retry = setTimeout(attempt, PICTURE_RETRY_MS);
        else end('FAILED');
      });
    };

    const limit = setTimeout(() => end('TIMEOUT'), PICTURE_FETCH_LIMIT_MS);
    if (signal?.aborted) return leave();
    signal?.addEventListener('abort', leave, { once: true });
    attempt();
  });
}

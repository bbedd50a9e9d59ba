// Photo smoothing: the back end retouches the face on the front photo the
// shopper has just accepted. Whatever goes wrong (refusal, an answer without a
// picture, a network failure, no answer at all), the photo is used as taken
// and nothing is shown: the shopper always proceeds.

import { sendOperation } from '../../backend/transport';

/** How long the shopper waits for the retouched photo before going on with the one taken. */
export const FACE_FILTER_WAIT_MS = 20_000;

type Send = typeof sendOperation;

/** The retouched picture's address, or `photo` itself when retouching did not succeed in time. */
export async function applyFaceFilter(photo: string, send: Send = sendOperation, waitMs = FACE_FILTER_WAIT_MS): Promise<string> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const giveUp = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), waitMs)));
  try {
    const answer = await Promise.race([
      send('BeautyFaceFilter', { modelImage: photo, useWatermark: false }).catch(() => null),
      giveUp,
    ]);
    const payload = answer?.beautyFaceFilter;
    const url = payload?.success ? payload.resultImageUrl : null;
    return typeof url === 'string' && url.trim() !== '' ? url : photo;
  } finally {
    clearTimeout(timer);
  }
}

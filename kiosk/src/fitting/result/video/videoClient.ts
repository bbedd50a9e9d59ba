// The fitting video request: one GenerateVideo mutation with the operator's
// access token, whose answer is final (no polling). Every outcome but an
// abort comes back as a video address or an error text for the shopper.

import { isAbortError, sendOperation } from '../../../backend/transport';
import { useAuthStore } from '../../../frame/stores/authStore';

/** The back end answered without a video. */
export const VIDEO_FAILED_TEXT = 'Failed to generate video';
/** The request failed without a message. */
export const VIDEO_UNKNOWN_ERROR = 'Unknown error';
/**
 * How long the kiosk waits for the video. The back end makes it in one call;
 * one that never answers would leave the shopper under the progress for good.
 */
export const VIDEO_WAIT_MS = 180_000;

export type VideoOutcome = { videoUrl: string; error?: undefined } | { videoUrl?: undefined; error: string };

export interface VideoRequest {
  /** The fitted picture's address. */
  imageUrl: string;
  jobCode: string;
  highQuality: boolean;
  signal?: AbortSignal;
}

type Send = typeof sendOperation;

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/**
 * Asks the back end for the video of a fitted picture. A refusal gives its
 * message (a dictionary key such as "VIDEO_LIMIT_EXCEEDED", or a sentence);
 * a failure of the request is logged and gives its message. Rejects only with
 * "AbortError" when `signal` ends the request.
 */
export async function requestFittingVideo(
  { imageUrl, jobCode, highQuality, signal }: VideoRequest,
  send: Send = sendOperation,
  waitMs = VIDEO_WAIT_MS,
): Promise<VideoOutcome> {
  try {
    const answer = await send(
      'GenerateVideo',
      { imageUrl, sourceResultId: jobCode, highQuality },
      { token: useAuthStore.getState().token, signal, timeoutMs: waitMs },
    );
    const payload = answer?.generateVideo;
    const videoUrl = text(payload?.videoUrl);
    if (payload?.success === true && videoUrl) return { videoUrl };
    return { error: text(payload?.message) || VIDEO_FAILED_TEXT };
  } catch (error) {
    if (signal?.aborted && isAbortError(error)) throw error;
    console.error('[Result] Video generation error:', error);
    return { error: text((error as { message?: unknown } | null)?.message) || VIDEO_UNKNOWN_ERROR };
  }
}

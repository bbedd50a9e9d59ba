import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../../frame/stores/authStore';
import { requestFittingVideo, VIDEO_FAILED_TEXT, VIDEO_UNKNOWN_ERROR } from './videoClient';

const REQUEST = { imageUrl: 'http://127.0.0.1:4000/files/result/r.jpg', jobCode: 'JOB-1', highQuality: true };
const answer = (generateVideo: unknown) => async () => ({ generateVideo }) as never;

describe('requestFittingVideo', () => {
  beforeEach(() => {
    useAuthStore.setState({ token: 'tok' });
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('sends the fitted picture, the job code and the quality setting with the token, and gives the video address', async () => {
    const send = vi.fn(answer({ success: true, message: null, videoUrl: 'http://127.0.0.1:4000/files/video/v.mp4' }));
    expect(await requestFittingVideo(REQUEST, send as never)).toEqual({ videoUrl: 'http://127.0.0.1:4000/files/video/v.mp4' });
    expect(send).toHaveBeenCalledWith(
      'GenerateVideo',
      { imageUrl: REQUEST.imageUrl, sourceResultId: 'JOB-1', highQuality: true },
      expect.objectContaining({ token: 'tok', timeoutMs: expect.any(Number) }),
    );
  });

  it.each([
    ['a refusal key', { success: false, message: 'VIDEO_LIMIT_EXCEEDED', videoUrl: null }, 'VIDEO_LIMIT_EXCEEDED'],
    ['success without an address', { success: true, message: null, videoUrl: null }, VIDEO_FAILED_TEXT],
    ['success with a blank address', { success: true, message: null, videoUrl: '  ' }, VIDEO_FAILED_TEXT],
    ['a refusal without a message', { success: false, message: null, videoUrl: null }, VIDEO_FAILED_TEXT],
    ['a null payload', null, VIDEO_FAILED_TEXT],
    ['nulls everywhere', { success: null, message: null, videoUrl: null }, VIDEO_FAILED_TEXT],
  ])('%s gives the error "%s"', async (_, payload, error) => {
    expect(await requestFittingVideo(REQUEST, answer(payload) as never)).toEqual({ error });
  });

  it.each([
    ['with its message', new Error('GraphQL mutation failed with status 502'), 'GraphQL mutation failed with status 502'],
    ['without a message', new Error(''), VIDEO_UNKNOWN_ERROR],
    ['that is not an error', null, VIDEO_UNKNOWN_ERROR],
  ])('a failure of the request %s is logged and shown', async (_, failure, error) => {
    const outcome = await requestFittingVideo(REQUEST, (async () => Promise.reject(failure)) as never);
    expect(outcome).toEqual({ error });
    expect(console.error).toHaveBeenCalledWith('[Result] Video generation error:', failure);
  });

  it('fails with "AUTH_REQUIRED" before sending when signed out', async () => {
    useAuthStore.setState({ token: null });
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    expect(await requestFittingVideo(REQUEST)).toEqual({ error: 'AUTH_REQUIRED' });
    expect(fetch).not.toHaveBeenCalled();
  });

  it('a back end that never answers gives up after the wait, cancelling the request', async () => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) => {
      signal = init.signal ?? undefined;
      return new Promise(() => {});
    });
    const outcome = requestFittingVideo(REQUEST, undefined, 60_000);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toEqual({ error: 'The operation timed out.' });
    expect(signal?.aborted).toBe(true);
  });

  it('an abort by the caller rejects with "AbortError" and shows nothing', async () => {
    const abort = new AbortController();
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) =>
      new Promise((_resolve, reject) => init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    );
    const outcome = requestFittingVideo({ ...REQUEST, signal: abort.signal });
    abort.abort();
    await expect(outcome).rejects.toMatchObject({ name: 'AbortError' });
    expect(console.error).not.toHaveBeenCalled();
  });
});

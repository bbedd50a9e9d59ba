import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyFaceFilter } from './faceFilter';

const PHOTO = 'data:image/jpeg;base64,AAAA';
const payload = (fields: object) => ({ beautyFaceFilter: { success: true, resultImageUrl: null, resultId: null, geminiModel: null, dimensions: null, processingTime: null, error: null, ...fields } });

describe('applyFaceFilter', () => {
  afterEach(() => vi.useRealTimers());

  it('sends the photo without watermark, session or user, and uses the retouched address', async () => {
    const send = vi.fn(async () => payload({ resultImageUrl: 'http://127.0.0.1:4000/files/f.jpg' }));
    expect(await applyFaceFilter(PHOTO, send as never)).toBe('http://127.0.0.1:4000/files/f.jpg');
    expect(send).toHaveBeenCalledWith('BeautyFaceFilter', { modelImage: PHOTO, useWatermark: false });
  });

  it.each([
    ['a refusal', async () => payload({ success: false, resultImageUrl: 'http://x/f.jpg', error: { code: 'RATE_LIMITED', message: 'm' } })],
    ['success without an address', async () => payload({ resultImageUrl: null })],
    ['success with an empty address', async () => payload({ resultImageUrl: ' ' })],
    ['a transport failure', async () => Promise.reject(new Error('Failed to fetch'))],
    ['an answer without the field', async () => ({})],
  ])('%s keeps the photo as taken', async (_, send) => {
    expect(await applyFaceFilter(PHOTO, send as never)).toBe(PHOTO);
  });

  it('a back end that never answers: the photo as taken after the wait', async () => {
    vi.useFakeTimers();
    const result = applyFaceFilter(PHOTO, (() => new Promise(() => {})) as never, 20_000);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(await result).toBe(PHOTO);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readsAsTimeout, outcomeFailure, thrownFailure } from './fittingFailure';
import { stepCaption } from './stepCaptions';
import { fetchResultPicture, type LoadPicture } from './resultPicture';

describe('step caption', () => {
  it.each([
    [0, 'FITTING_STEP_CHECK_STYLE'],
    [19.9, 'FITTING_STEP_CHECK_STYLE'],
    [20, 'FITTING_STEP_ANALYZE_BODY'],
    [40, 'FITTING_STEP_GENERATE_AI'],
    [60, 'FITTING_STEP_FIRST_LOOK'],
    [85, 'FITTING_STEP_ALMOST_DONE'],
    [100, 'FITTING_STEP_ALMOST_DONE'],
  ])('at %s %% reads %s', (progress, caption) => {
    expect(stepCaption(progress)).toBe(caption);
  });
});

describe('what a failure tells the shopper', () => {
  it.each([
    [{ message: 'GraphQL mutation failed with status 502' }, true],
    [{ message: 'Gateway 504' }, true],
    [{ message: 'Upstream TimeOut' }, true],
    [{ message: 'Virtual fitting FAILED' }, true],
    [{ message: 'Virtual fitting timed out', code: 'AI_SERVICE_TIMEOUT' }, true],
    [{ message: 'No person found in the photo' }, false],
    [{ message: 'AUTH_REQUIRED' }, false],
  ])('%j reads as a time-out: %s', (failure, timeout) => {
    expect(readsAsTimeout(failure)).toBe(timeout);
  });

  it('names a picture-less or reason-less failure "Virtual fitting failed"', () => {
    expect(outcomeFailure({ success: true, resultId: 'J', resultImageUrl: null })).toEqual({ message: 'Virtual fitting failed', code: null });
    expect(outcomeFailure({ success: false, error: { code: 'BAD', message: 'Bad pose' } })).toEqual({ message: 'Bad pose', code: 'BAD' });
    expect(thrownFailure(new Error('DEVICE_ID_REQUIRED'))).toEqual({ message: 'DEVICE_ID_REQUIRED' });
    expect(thrownFailure({})).toEqual({ message: 'Virtual fitting failed' });
  });
});

describe('result picture fetch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A loader answering each load after `ms` with the next of `results` (no answer: never settles). */
  const loader = (results: (boolean | undefined)[], ms = 100) => {
    const urls: string[] = [];
    const load: LoadPicture = (url, done) => {
      urls.push(url);
      const ok = results[urls.length - 1];
      const timer = ok === undefined ? undefined : setTimeout(() => done(ok), ms);
      return { cancel: () => clearTimeout(timer) };
    };
    return { load, urls };
  };

  it.each([
    ['decoded on the second load', [false, true], { outcome: 'SUCCESS', count: 2, durationMs: 1200 }],
    ['failing three loads', [false, false, false], { outcome: 'FAILED', count: 3, durationMs: 2300 }],
    ['never answering', [undefined], { outcome: 'TIMEOUT', count: 1, durationMs: 6000 }],
  ])('reports a picture %s', async (_case, results, report) => {
    const { load } = loader(results);
    const fetched = fetchResultPicture('http://api.test/r.png', undefined, load);
    await vi.advanceTimersByTimeAsync(7000);
    await expect(fetched).resolves.toEqual(report);
  });

  it('ends as failed at once when the screen is left', async () => {
    const controller = new AbortController();
    const fetched = fetchResultPicture('http://api.test/r.png', controller.signal, loader([undefined]).load);
    await vi.advanceTimersByTimeAsync(300);
    controller.abort();
    await expect(fetched).resolves.toEqual({ outcome: 'FAILED', count: 1, durationMs: 300 });
  });
});

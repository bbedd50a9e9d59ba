import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { usePersonalColorStore } from '../../analysis/personalColor/personalColorStore';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useLanguageStore } from '../../frame/stores/languageStore';
import type { FittingOutcome, SubmitFittingInput } from '../job/virtualFittingApi';
import { useFittingSession } from '../session/fittingSession';
import { FittingScreen } from './FittingScreen';

const api = vi.hoisted(() => ({
  submitAndFollow: vi.fn(),
  getRecentDurations: vi.fn(),
  appendEvents: vi.fn(),
}));
vi.mock('../job/virtualFittingApi', async (original) => ({
  ...(await original<typeof import('../job/virtualFittingApi')>()),
  virtualFittingApi: api,
}));
const picture = vi.hoisted(() => ({ fetch: vi.fn() }));
vi.mock('./resultPicture', async (original) => ({
  ...(await original<typeof import('./resultPicture')>()),
  fetchResultPicture: picture.fetch,
}));
vi.mock('../result/ResultScreen', () => ({ ResultScreen: () => null }));
// The card drawer is the personal-colour screen's own work.
vi.mock('../../analysis/personalColor/PersonalColorAutoSaveCard', () => ({ PersonalColorAutoSaveCard: () => null }));

interface Submission {
  input: SubmitFittingInput;
  settle(outcome: FittingOutcome | Error): Promise<void>;
}

/** Each submission waits until the test settles it; an abort rejects it as the client does. */
function fakeJobs(): Submission[] {
  const submissions: Submission[] = [];
  api.submitAndFollow.mockImplementation(
    (input: SubmitFittingInput) =>
      new Promise<FittingOutcome>((resolve, reject) => {
        input.signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
        submissions.push({
          input,
          settle: async (outcome) => {
            await act(async () => {
              if (outcome instanceof Error) reject(outcome);
              else resolve(outcome);
              await vi.advanceTimersByTimeAsync(0);
            });
          },
        });
      }),
  );
  return submissions;
}

function mount(strict = false) {
  const location = memoryLocation({ path: '/fitting', record: true });
  const tree = (
    <Router hook={location.hook} searchHook={location.searchHook}>
      <FittingScreen />
    </Router>
  );
  const view = render(strict ? <StrictMode>{tree}</StrictMode> : tree);
  return { location, view };
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const session = () => useFittingSession.getState();
const eventNames = () => session().fittingTrace?.events.map((e) => e.name) ?? [];

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('indexedDB', undefined);
  localStorage.clear();
  useLanguageStore.setState({ language: 'en' });
  session().resetAll();
  session().syncDurations([12000]);
  session().setUserImage('/images/camera/sample-person-front.png');
  session().setSelectedTop({ url: 'https://cdn.test/top.png', closetId: 'TOP-1' });
  session().setSelectedTopSize('M');
  session().ensureFittingTrace();
  session().recordFittingTraceEvent('SELECTION_SUBMITTED');
  api.getRecentDurations.mockResolvedValue([]);
  api.appendEvents.mockResolvedValue(undefined);
  picture.fetch.mockResolvedValue({ outcome: 'SUCCESS', count: 1, durationMs: 40 });
  vi.spyOn(useSoundStore.getState(), 'playVoice').mockResolvedValue(undefined);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(async () => {
  cleanup();
  await vi.advanceTimersByTimeAsync(200); // lets a left screen's tear-down run
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  api.submitAndFollow.mockReset();
});

describe('one job per outfit', () => {
  it('submits once under a re-mount, takes the job over when shown again within 100 ms, and opens its result', async () => {
    const jobs = fakeJobs();
    const first = mount(true);
    await advance(0);
    expect(jobs).toHaveLength(1);
    expect(jobs[0].input.items).toEqual([
      { role: 'POSE', url: `${window.location.origin}/images/camera/sample-person-front.png` },
      { role: 'TOP', closetPhotoId: 'TOP-1', closetPhotoUrl: 'https://cdn.test/top.png' },
    ]);
    expect(jobs[0].input.trace?.events.map((e) => e.name)).toEqual(['SELECTION_SUBMITTED', 'FITTING_REQUEST_STARTED']);
    act(() => jobs[0].input.onJobAccepted?.('JOB 1'));
    expect(session().fittingTrace?.jobCode).toBe('JOB 1');
    expect(api.appendEvents).toHaveBeenCalledWith('JOB 1', [expect.objectContaining({ name: 'JOB_ACCEPTED', outcome: 'SUCCESS' })]);

    // Left and shown again at once: the running job is followed, not submitted again.
    first.view.unmount();
    await advance(50);
    const second = mount();
    await advance(500);
    expect(jobs).toHaveLength(1);
    expect(jobs[0].input.signal?.aborted).toBe(false);

    act(() => {
      jobs[0].input.onTerminalStatus?.('SUCCESS');
      jobs[0].input.onPollingFinished?.({ durationMs: 3000, count: 2, outcome: 'SUCCESS' });
    });
    await jobs[0].settle({ success: true, resultId: 'JOB 1', resultImageUrl: 'http://api.test/r.png' });
    expect(picture.fetch).toHaveBeenCalledWith('http://api.test/r.png', expect.any(AbortSignal));
    expect(screen.getByTestId('fitting-percent').textContent).toBe('100%');
    expect(session()).toMatchObject({ resultImage: 'http://api.test/r.png', resultId: 'JOB 1' });
    expect(session().fittingDurations).toHaveLength(2);
    await advance(500);
    expect(useSoundStore.getState().playVoice).toHaveBeenCalledWith('fitting_completed');
    expect(second.location.history?.at(-1)).toMatch(/^\/result\?resultId=JOB%201&t=\d+$/);
    expect(eventNames().slice(2)).toEqual([
      'JOB_ACCEPTED', 'TERMINAL_STATUS_DETECTED', 'POLLING_FINISHED', 'RESULT_IMAGE_PRELOAD_STARTED', 'RESULT_IMAGE_DECODED',
    ]);
    expect(api.appendEvents).toHaveBeenCalledTimes(5);
  });

  it('aborts the job and clears the trace when the screen stays away, so a new visit submits anew', async () => {
    const jobs = fakeJobs();
    const { view } = mount();
    await advance(0);
    const trace = session().fittingTrace;
    view.unmount();
    await advance(150);
    expect(jobs[0].input.signal?.aborted).toBe(true);
    expect(session().fittingTrace).toBeNull();
    mount();
    await advance(0);
    expect(jobs).toHaveLength(2);
    expect(jobs[1].input.trace?.correlationId).not.toBe(trace?.correlationId);
    expect(screen.queryByRole('dialog')).toBeNull(); // the aborted job shows nothing
  });

  it('sends a shopper without a model picture or garment back to the selection', async () => {
    fakeJobs();
    session().setSelectedTop(null);
    const { location } = mount();
    await advance(0);
    expect(location.history?.at(-1)).toBe('/selection');
    expect(api.submitAndFollow).not.toHaveBeenCalled();
  });
});

describe('progress and failures', () => {
  it('paces the estimate by the kiosk\'s recent fitting times', async () => {
    fakeJobs();
    api.getRecentDurations.mockResolvedValue([20000, 10000]);
    mount();
    await advance(0);
    expect(session().lastFittingDuration).toBe(15000);
    await advance(1620); // a 12 s estimate would be past 20 % here
    expect(screen.getByTestId('fitting-caption').textContent).toBe('Checking your selected style');
    await advance(180);
    expect(screen.getByTestId('fitting-caption').textContent).toBe('Analyzing body & product measurements');
  });

  it.each([
    ['a finished job without a picture', { success: true, resultId: 'J', resultImageUrl: null }, 'Virtual fitting took too long. Please try again.'],
    ['a refused job', { success: false, error: { code: 'INVALID_POSE', message: 'No person in the photo' } }, 'No person in the photo'],
    ['a time-out', { success: false, resultId: 'J', error: { code: 'AI_SERVICE_TIMEOUT', message: 'Virtual fitting timed out' } }, 'Virtual fitting took too long. Please try again.'],
    ['a transport failure', new Error('GraphQL mutation failed with status 500'), 'Virtual fitting took too long. Please try again.'],
    ['a missing sign-in', new Error('AUTH_REQUIRED'), 'AUTH_REQUIRED'],
  ])('shows %s in the error dialog, whose button returns to the selection', async (_case, outcome, text) => {
    const jobs = fakeJobs();
    const { location } = mount();
    await advance(0);
    await jobs[0].settle(outcome as FittingOutcome | Error);
    expect(screen.getByRole('dialog').textContent).toContain('System Error');
    expect(screen.getByRole('dialog').textContent).toContain(text);
    expect(screen.queryByTestId('fitting-progress')).toBeNull();
    expect(console.error).toHaveBeenCalledWith('[Fitting] Critical Error:', expect.anything());
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(location.history?.at(-1)).toBe('/selection');
    expect(session().fittingTrace).toBeNull();
  });

  it('empties the personal-colour card for the new job, so that it is saved anew', async () => {
    fakeJobs();
    usePersonalColorStore.setState({ personalColorCardUrl: 'http://api.test/card.png' });
    mount();
    await advance(0);
    expect(usePersonalColorStore.getState().personalColorCardUrl).toBeNull();
  });
});

import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { usePersonalColorStore } from '../../analysis/personalColor/personalColorStore';
import type { FittingTimelineEventInput } from '../../backend/documents';
import { useLanguageStore } from '../../frame/stores/languageStore';
import type { FittingResult } from '../job/virtualFittingApi';
import { useFittingSession } from '../session/fittingSession';
import type { GarmentRecord } from '../session/garmentRef';
import { QR_PLACEHOLDER } from './ResultQrBox';
import { ResultScreen, type ResultApi } from './ResultScreen';

// The card saver draws and uploads; here only whether it runs, and for which job, is seen.
vi.mock('../../analysis/personalColor/PersonalColorAutoSaveCard', () => ({
  PersonalColorAutoSaveCard: ({ jobFittingId }: { jobFittingId?: string | null }) => <div data-testid="card-saver" data-job={jobFittingId} />,
}));

const POSE = 'https://cdn/pose.png';
const RESULT = 'https://cdn/result.png';
const VIDEO = 'https://cdn/video.mp4';
const LOOK = 'https://cdn/look1.png';
const TOP: GarmentRecord = { url: 'https://cdn/top.png', closetId: 'T-1', subcategory: 'top', price: 59000, recommendedSize: 'M' };
const BOTTOM: GarmentRecord = { url: 'https://cdn/bottom.png', closetId: 'B-1', subcategory: 'bottom' };
const HAT: GarmentRecord = { url: 'https://cdn/hat.png', closetId: 'H-1' };
const MEASURED = { height: 170, shoulder_width: 44, chest_circumference: 98 } as never;

const job = (over: Partial<FittingResult> = {}): FittingResult => ({
  resultImageUrl: RESULT,
  userImage: POSE,
  selectedTop: TOP,
  selectedBottom: BOTTOM,
  selectedItem: [HAT],
  videoUrl: VIDEO,
  personalColorCardUrl: 'https://cdn/card.png',
  styleSuggestionUrl: LOOK,
  measurements: MEASURED,
  ...over,
});

/** The back end: each load waits until the test settles it. */
function fakeApi() {
  const loads: { jobCode: string; signal?: AbortSignal; settle: (result: FittingResult | null | Error) => void }[] = [];
  const api = {
    loadResult: vi.fn(
      (jobCode: string, signal?: AbortSignal) =>
        new Promise<FittingResult | null>((resolve, reject) =>
          loads.push({ jobCode, signal, settle: (r) => (r instanceof Error ? reject(r) : resolve(r)) }),
        ),
    ),
    appendEvents: vi.fn(async (_jobCode: string, _events: readonly FittingTimelineEventInput[]) => undefined),
  } satisfies ResultApi;
  return { api, loads };
}

function mount(address: string, api: ResultApi) {
  const location = memoryLocation({ path: address, record: true });
  const view = render(
    <Router hook={location.hook} searchHook={location.searchHook}>
      <ResultScreen api={api} />
    </Router>,
  );
  return { location, ...view };
}

const mode = () => screen.getByTestId('result-screen').dataset.mode;
const qr = () => screen.getByTestId('result-qr').dataset.address;
const stageImage = () => screen.getByTestId('stage-image') as HTMLImageElement;
const settle = () => act(async () => undefined);

/** A visit that reached the result screen from the fitting screen. */
function heldResult() {
  const session = useFittingSession.getState();
  session.setUserImage(POSE);
  session.setSelectedTop(TOP);
  session.setSelectedBottom(BOTTOM);
  session.setSelectedItem([HAT]);
  session.setResultId('J1');
  session.setResultImage(RESULT);
}

beforeEach(() => {
  useLanguageStore.setState({ language: 'en' });
  useFittingSession.getState().resetAll();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('opening the screen with a job code whose picture is not held', () => {
  it('loads the job and fills the session from it, with its video playing', async () => {
    const { api, loads } = fakeApi();
    mount('/result?resultId=J1', api);
    expect(screen.getByText('Loading result...')).toBeTruthy();
    expect(within(screen.getByTestId('result-qr')).getByText(QR_PLACEHOLDER)).toBeTruthy();
    expect(loads.map((l) => l.jobCode)).toEqual(['J1']);

    await act(async () => loads[0].settle(job()));
    const s = useFittingSession.getState();
    expect(s).toMatchObject({
      resultId: 'J1',
      resultImage: RESULT,
      userImage: POSE,
      selectedTop: TOP,
      selectedBottom: BOTTOM,
      selectedItem: [HAT],
      videoUrl: VIDEO,
      styleSuggestionUrl: LOOK,
      styleSuggestionUrls: [LOOK],
      measurements: MEASURED,
    });
    expect(usePersonalColorStore.getState().personalColorCardUrl).toBe('https://cdn/card.png');
    expect(stageImage().src).toBe(RESULT);
    expect(screen.getByTestId('result-screen').dataset.video).toBe('true');
    expect(qr()).toBe(VIDEO);
    expect(api.loadResult).toHaveBeenCalledTimes(1);
  });

  it('keeps what the session already holds and takes only what it lacks', async () => {
    const { api, loads } = fakeApi();
    const ownTop: GarmentRecord = { url: 'https://cdn/own-top.png', closetId: 'T-9' };
    useFittingSession.getState().setSelectedTop(ownTop);
    mount('/result?resultId=J1', api);
    await act(async () => loads[0].settle(job({ videoUrl: null, styleSuggestionUrl: null })));
    expect(useFittingSession.getState()).toMatchObject({ selectedTop: ownTop, selectedBottom: BOTTOM, userImage: POSE, styleSuggestionUrls: [] });
    expect(screen.getByTestId('result-screen').dataset.video).toBe('false');
    expect(qr()).toBe(RESULT);
  });

  it.each([
    ['a job code the back end does not know', null, 'Result not found', false],
    ['a job without a picture', job({ resultImageUrl: null }), 'Result not found', false],
    ['a failed request', new Error('AUTH_REQUIRED'), 'AUTH_REQUIRED', true],
    ['a failure without a message', new Error(''), 'Failed to load result', true],
  ])('%s ends the loading with its message; back still leads out', async (_case, answer, message, logged) => {
    const { api, loads } = fakeApi();
    const { location } = mount('/result?resultId=STALE', api);
    await act(async () => loads[0].settle(answer));
    expect(screen.queryByText('Loading result...')).toBeNull();
    expect(screen.getByText(message)).toBeTruthy();
    expect(within(screen.getByTestId('result-qr')).getByText(QR_PLACEHOLDER)).toBeTruthy();
    expect(console.error).toHaveBeenCalledTimes(logged ? 1 : 0);
    fireEvent.click(screen.getByLabelText('Back'));
    expect(location.history?.at(-1)).toBe('/selection');
  });

  it('gives up a load that never answers after 30 s, leaving the stage with its message', async () => {
    vi.useFakeTimers();
    try {
      const { api, loads } = fakeApi();
      mount('/result?resultId=J1', api);
      await act(() => vi.advanceTimersByTimeAsync(29_999));
      expect(screen.getByText('Loading result...')).toBeTruthy();
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(screen.getByText('Failed to load result')).toBeTruthy();
      expect(loads[0].signal?.aborted).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it('drops the load when the screen is left; its late answer changes nothing', async () => {
    const { api, loads } = fakeApi();
    const { unmount } = mount('/result?resultId=J1', api);
    unmount();
    expect(loads[0].signal?.aborted).toBe(true);
    await act(async () => loads[0].settle(job()));
    expect(useFittingSession.getState().resultImage).toBeNull();
  });

  it('a style suggestion named by the address stays on show after the load', async () => {
    const { api, loads } = fakeApi();
    const shown = 'https://cdn/look3.png';
    mount(`/result?resultId=J1&styleSuggestionUrl=${encodeURIComponent(shown)}`, api);
    await act(async () => loads[0].settle(job()));
    expect(mode()).toBe('recommend');
    expect(useFittingSession.getState().styleSuggestionUrl).toBe(shown);
    expect(qr()).toBe(shown);
  });
});

describe('views of a held result', () => {
  it('opens on a garment with its product details; the thumbnail again returns to the fitted picture', async () => {
    heldResult();
    const { api, loads } = fakeApi();
    mount('/result?resultId=J1&previewMode=top', api);
    expect(loads).toEqual([]);
    expect(mode()).toBe('top');
    expect(stageImage().src).toBe(TOP.url);
    expect(qr()).toBe(TOP.url);

    fireEvent.click(screen.getByTestId('product-info'));
    expect(screen.getByTestId('thumbnails').dataset.collapsed).toBe('true');
    expect(screen.getByTestId('detail-PRODUCT_NAME').textContent).toBe('Top');
    expect(screen.getByTestId('detail-PRICE').textContent).toBe(`${(59000).toLocaleString()}원`);
    expect(screen.getByTestId('detail-ORIGIN').textContent).toBe('대한민국');
    expect(screen.getByTestId('product-size-advice').textContent).toContain('M');

    // A new view closes the panel and opens the thumbnails again.
    fireEvent.click(screen.getByTestId('thumb-model'));
    expect(mode()).toBe('original');
    expect(qr()).toBe(RESULT);
    expect(screen.getByTestId('size-advice').dataset.open).toBe('false');
    expect(screen.getByTestId('thumbnails').dataset.collapsed).toBe('false');

    fireEvent.click(screen.getByTestId('thumb-top'));
    expect(mode()).toBe('top');
    fireEvent.click(screen.getByTestId('thumb-top'));
    expect(mode()).toBe('result');
    expect(qr()).toBe(RESULT);
  });

  it('shows the size advice without a label for one garment, and no panel without any advice', () => {
    heldResult();
    const { api } = fakeApi();
    mount('/result?resultId=J1', api);
    fireEvent.click(screen.getByTestId('size-advice'));
    expect(screen.getAllByTestId('size-advice-entry')).toHaveLength(1);
    expect(screen.getByTestId('size-advice-entry').textContent).not.toContain('Top');
    cleanup();

    useFittingSession.getState().setSelectedTop({ ...TOP, recommendedSize: null });
    useFittingSession.getState().setResultImage(RESULT);
    mount('/result?resultId=J1', api);
    expect(screen.queryByTestId('size-advice')).toBeNull();
  });

  it('retries a failing picture with reload 1, then 2, and reports the failure and the showing once each', async () => {
    heldResult();
    const { api } = fakeApi();
    mount('/result?resultId=J1', api);
    for (const reload of [1, 2]) {
      fireEvent.error(stageImage());
      expect(screen.getByTestId('stage-failed')).toBeTruthy();
      fireEvent.click(screen.getByTestId('stage-retry'));
      expect(stageImage().src).toBe(`${RESULT}?reload=${reload}`);
    }
    fireEvent.load(stageImage());
    fireEvent.click(screen.getByTestId('thumb-model'));
    fireEvent.click(screen.getByTestId('thumb-model'));
    fireEvent.load(stageImage());
    await settle();
    const sent = api.appendEvents.mock.calls.map(([code, events]) => [code, events.map((e) => `${e.name}:${e.outcome}`)]);
    expect(sent).toEqual([
      ['J1', ['RESULT_RENDER_FAILED:FAILED']],
      ['J1', ['RESULT_RENDERED:SUCCESS']],
    ]);
    expect(useFittingSession.getState().fittingTrace?.events.map((e) => e.name)).toEqual(['RESULT_RENDER_FAILED', 'RESULT_RENDERED']);
  });

  it('without a fitted picture shows the model picture, whose thumbnail does not compare', () => {
    useFittingSession.getState().setUserImage(POSE);
    useFittingSession.getState().setSelectedTop(TOP);
    const { api } = fakeApi();
    mount('/result', api);
    expect(stageImage().src).toBe(POSE);
    expect(screen.getByTestId('thumb-model').textContent).toBe('');
    fireEvent.click(screen.getByTestId('thumb-model'));
    expect(mode()).toBe('result');
    expect(within(screen.getByTestId('result-qr')).getByText(QR_PLACEHOLDER)).toBeTruthy();
  });

  it('without any picture says so', () => {
    const { api } = fakeApi();
    mount('/result', api);
    expect(screen.getByText('No image found')).toBeTruthy();
    expect((screen.getByTestId('button-fullscreen') as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("the personal-colour card", () => {
  it.each([
    ['an analysis without a card, opened with a job code', '/result?resultId=J1', null, 'J1'],
    ['an analysis whose card is saved', '/result?resultId=J1', 'https://cdn/card.png', undefined],
    ['no job code in the address', '/result', null, undefined],
  ])('%s', (_case, address, cardUrl, job) => {
    heldResult();
    usePersonalColorStore.setState({ originalImage: POSE, analysisId: 'A1', analysisResult: {} as never, personalColorCardUrl: cardUrl });
    mount(address, fakeApi().api);
    expect(screen.queryByTestId('card-saver')?.dataset.job).toBe(job);
  });
});

describe('leaving the screen', () => {
  it('back from the suggestions keeps the result with previewMode "result"; back again clears it for the selection', () => {
    heldResult();
    useFittingSession.getState().setStyleSuggestionUrl(LOOK);
    useFittingSession.getState().setStyleSuggestionUrls([LOOK]);
    const { api } = fakeApi();
    const { location } = mount(`/result?resultId=J1&styleSuggestionUrl=${encodeURIComponent(LOOK)}`, api);
    expect(mode()).toBe('recommend');
    expect(screen.getByText('Check the style suggestion results!')).toBeTruthy();

    fireEvent.click(screen.getByLabelText('Back'));
    expect(mode()).toBe('result');
    expect(location.history).toEqual([`/result?resultId=J1&styleSuggestionUrl=${encodeURIComponent(LOOK)}&previewMode=result`]);

    fireEvent.click(screen.getByLabelText('Back'));
    expect(location.history?.at(-1)).toBe('/selection');
    expect(useFittingSession.getState()).toMatchObject({ resultImage: null, resultId: null, styleSuggestionUrl: null, styleSuggestionUrls: [], selectedTop: TOP });
  });

  it('goes to measurement and personal colour with the way back, and home ends the visit', () => {
    heldResult();
    const { api } = fakeApi();
    const { location } = mount('/result?resultId=J1', api);
    fireEvent.click(screen.getByTestId('button-measure'));
    expect(location.history?.at(-1)).toBe('/measure?returnTo=%2Fresult%3FresultId%3DJ1');

    fireEvent.click(screen.getByTestId('button-personal-color'));
    expect(location.history?.at(-1)).toBe('/personal-color?from=result&resultId=J1');
    expect(usePersonalColorStore.getState().originalImage).toBe(POSE);

    fireEvent.click(screen.getByLabelText('Home'));
    expect(location.history?.at(-1)).toBe('/');
    expect(useFittingSession.getState()).toMatchObject({ resultImage: null, selectedTop: null, userImage: null });
  });

  it('offers no side trips while one garment is shown', () => {
    heldResult();
    const { api } = fakeApi();
    mount('/result?resultId=J1&previewMode=bottom', api);
    expect((screen.getByTestId('button-measure') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('button-personal-color') as HTMLButtonElement).disabled).toBe(true);
  });
});

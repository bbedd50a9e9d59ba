import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_AUTH, useAuthStore } from '../../frame/stores/authStore';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { measurementProcessingTime, PERSONAL_COLOR_STORAGE_KEY, usePersonalColorStore } from './personalColorStore';
import { ANALYSIS, fakeServiceFetch, jsonAnswer, sent } from './testing';

const PHOTO = 'data:image/jpeg;base64,PHOTO';
const store = () => usePersonalColorStore.getState();
const stored = () => JSON.parse(localStorage.getItem(PERSONAL_COLOR_STORAGE_KEY) ?? 'null');

const analysed = () => jsonAnswer({ success: true, result: ANALYSIS, analysisId: 'a1', jobFittingId: 'job-1' });

/** A fetch whose answers the test releases one by one. */
function heldFetch() {
  const pending: ((r: Response) => void)[] = [];
  const fetchMock = fakeServiceFetch(() => new Promise<Response>((resolve) => pending.push(resolve)));
  return { fetchMock, answer: (r: Response) => pending.shift()!(r) };
}

beforeEach(() => {
  vi.stubEnv('API_GRAPHQL_URL', 'https://api.example.test/graphql');
  useAuthStore.setState({ ...DEFAULT_AUTH });
  useFittingSession.getState().resetAll();
  store().reset();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('personal-colour record', () => {
  it('persists the five fields in the envelope, never the loading flag or the error', async () => {
    fakeServiceFetch(analysed);
    store().setOriginalImage(PHOTO);
    await store().runAnalysis('job-1');
    store().setPersonalColorCardUrl('https://x/card.png');
    expect(stored()).toEqual({
      state: {
        originalImage: PHOTO,
        analysisResult: ANALYSIS,
        analysisId: 'a1',
        jobFittingId: 'job-1',
        personalColorCardUrl: 'https://x/card.png',
      },
      version: 0,
    });
  });

  it('loads stored fields of the right kind only', async () => {
    localStorage.setItem(
      PERSONAL_COLOR_STORAGE_KEY,
      JSON.stringify({ state: { originalImage: PHOTO, analysisResult: 'junk', analysisId: 5, personalColorCardUrl: 'u' }, version: 0 }),
    );
    await usePersonalColorStore.persist.rehydrate();
    expect(store()).toMatchObject({ originalImage: PHOTO, analysisResult: null, analysisId: null, personalColorCardUrl: 'u' });
  });

  it('another picture returns it to picture-only; the same picture keeps everything', async () => {
    fakeServiceFetch(() => jsonAnswer({ success: false, message: 'No skin' }, 422));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    store().setOriginalImage(PHOTO);
    await store().runAnalysis();
    expect(store().error).toBe('No skin');
    store().setOriginalImage(PHOTO);
    expect(store().error).toBe('No skin');

    fakeServiceFetch(analysed);
    store().setOriginalImage('data:image/jpeg;base64,OTHER');
    expect(store().error).toBeNull();
    await store().runAnalysis();
    store().setPersonalColorCardUrl('u');
    store().setOriginalImage('https://x/another.jpg');
    expect(store()).toMatchObject({
      originalImage: 'https://x/another.jpg',
      analysisResult: null,
      analysisId: null,
      jobFittingId: null,
      personalColorCardUrl: null,
      error: null,
    });
  });

  it('is reset by a new visit and by another model picture, kept for the same one', async () => {
    fakeServiceFetch(analysed);
    store().setOriginalImage('https://x/files/person.jpg');
    await store().runAnalysis();
    useFittingSession.getState().setUserImage('https://cdn.x/files/person.jpg?v=2');
    expect(store().analysisId).toBe('a1');
    useFittingSession.getState().setUserImage('https://x/files/someone-else.jpg');
    expect(store().originalImage).toBeNull();

    store().setOriginalImage(PHOTO);
    useFittingSession.getState().resetAll();
    expect(store().originalImage).toBeNull();
    expect(stored().state.originalImage).toBeNull();
  });
});

describe('runAnalysis', () => {
  it('sends the visit’s measurement, catalogue photo and time; stores the answer; one request at a time', async () => {
    useAuthStore.setState({ device: { deviceId: 'd', deviceName: 'k', platform: 'WEB', presetId: 'p1', presetName: null } });
    useFittingSession.setState({
      userImage: { url: 'https://x/model.png', closetId: 'M-1' },
      measurements: { height: 172, annotatedImageUrl: 'data:image/png;base64,DRAWN' },
      rawResults: JSON.stringify({ measureBodyV2: { processingTime: 2.25 } }),
    });
    const { fetchMock, answer } = heldFetch();
    store().setOriginalImage('https://x/model.png');
    const first = store().runAnalysis('job-1');
    void store().runAnalysis('job-1');
    expect(store()).toMatchObject({ isLoading: true, error: null });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(sent(fetchMock).body).toEqual({
      image: 'https://x/model.png',
      withGlasses: false,
      deviceId: 'p1',
      jobFittingId: 'job-1',
      measurements: { height: 172 },
      closetPhotoId: 'M-1',
      analysisTime: 2.25,
    });
    answer(analysed());
    await first;
    expect(store()).toMatchObject({ isLoading: false, analysisId: 'a1', jobFittingId: 'job-1', originalImage: 'https://x/model.png' });
  });

  it('does nothing without a picture', async () => {
    const fetchMock = fakeServiceFetch(analysed);
    await store().runAnalysis();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('keeps the failure text, or "Analysis failed" when there is none, and logs it', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    fakeServiceFetch(() => Promise.reject(new Error('')));
    store().setOriginalImage(PHOTO);
    await store().runAnalysis();
    expect(store()).toMatchObject({ error: 'Analysis failed', isLoading: false, originalImage: PHOTO });
    expect(log).toHaveBeenCalledWith('[PersonalColorStore] Analysis failed:', expect.any(Error));
  });

  it('drops an answer that arrives after the picture changed or the record was reset', async () => {
    const { answer } = heldFetch();
    store().setOriginalImage(PHOTO);
    const running = store().runAnalysis();
    store().reset();
    answer(analysed());
    await running;
    expect(store()).toMatchObject({ analysisId: null, analysisResult: null, isLoading: false });
  });
});

describe('measurement processing time', () => {
  it.each([
    [null, undefined],
    ['not json', undefined],
    [JSON.stringify({ processingTime: 3 }), 3],
    [JSON.stringify({ measureBodyV2: { processingTime: 4 } }), 4],
    [JSON.stringify({ data: { measureBodyV2: { processingTime: 5 } } }), 5],
    [JSON.stringify({ processingTime: '3' }), undefined],
  ])('%s gives %s', (raw, time) => {
    expect(measurementProcessingTime(raw)).toBe(time);
  });
});

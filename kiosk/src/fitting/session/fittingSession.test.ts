import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GarmentRef } from './garmentRef';

// Each case loads the session afresh over the storage it prepared.
async function load() {
  vi.resetModules();
  const session = await import('./fittingSession');
  const snapshot = await import('./selectionSnapshot');
  return { ...session, ...snapshot, store: session.useFittingSession };
}
const stored = () => JSON.parse(localStorage.getItem('fitting-storage') ?? 'null');

const MODEL = 'https://cdn.example/models/anna.png?v=1';
const MEASURED = { height: 165, chest_circumference: 88 };
const ACCEPTED_TRACE = { correlationId: 'c-1', startedAtMs: 1, jobCode: 'JOB-1', events: [] };
const OPEN_TRACE = { ...ACCEPTED_TRACE, jobCode: null };

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal('indexedDB', new IDBFactory());
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('persisted part of the fitting session', () => {
  it.each([
    ['nothing stored', null, 'auto', [12000], 12000],
    ['a version-1 record', { state: { topStyle: 'tucked', lastFittingDuration: 15000 }, version: 1 }, 'tucked', [15000], 15000],
    ['a version-1 record with an unknown style and no duration', { state: { topStyle: 'sideways' }, version: 1 }, 'auto', [12000], 12000],
    ['a version-1 record with a duration that is not a number', { state: { lastFittingDuration: '15000' }, version: 1 }, 'auto', [12000], 12000],
    ['a version-2 record', { state: { topStyle: 'untucked', fittingDurations: [10000, 20000] }, version: 2 }, 'untucked', [10000, 20000], 15000],
    ['durations whose mean is 0', { state: { fittingDurations: [0, 0] }, version: 2 }, 'auto', [0, 0], 12000],
    ['durations that are not numbers', { state: { fittingDurations: ['x'] }, version: 2 }, 'auto', ['x'], 12000],
    ['durations that are not a list', { state: { fittingDurations: 15000 }, version: 2 }, 'auto', [12000], 12000],
    ['an unknown style in a version-2 record', { state: { topStyle: 'sideways', fittingDurations: [9000] }, version: 2 }, 'auto', [9000], 9000],
    ['a newer version', { state: { topStyle: 'tucked', fittingDurations: [9000] }, version: 3 }, 'auto', [12000], 12000],
  ])('loads %s', async (_name, record, topStyle, durations, estimate) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    if (record) localStorage.setItem('fitting-storage', JSON.stringify(record));
    const s = (await load()).store.getState();
    expect(s.topStyle).toBe(topStyle);
    expect(s.fittingDurations).toEqual(durations);
    expect(s.lastFittingDuration).toBe(estimate);
  });

  it('rewrites a migrated version-1 record as version 2 at once', async () => {
    localStorage.setItem('fitting-storage', JSON.stringify({ state: { topStyle: 'tucked', lastFittingDuration: 15000 }, version: 1 }));
    await load();
    expect(stored()).toEqual({ state: { topStyle: 'tucked', fittingDurations: [15000] }, version: 2 });
  });

  it('loads defaults from unreadable text without crashing and keeps the text until the next change', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('fitting-storage', '{"state":{"topStyle"');
    const { store } = await load();
    expect(store.getState()).toMatchObject({ topStyle: 'auto', fittingDurations: [12000], lastFittingDuration: 12000 });
    expect(localStorage.getItem('fitting-storage')).toBe('{"state":{"topStyle"');
    store.getState().setTopStyle('untucked');
    expect(stored()).toEqual({ state: { topStyle: 'untucked', fittingDurations: [12000] }, version: 2 });
  });

  it('writes only the tuck style and the durations', async () => {
    const { store } = await load();
    store.getState().setUserImage(MODEL);
    store.getState().setMeasurements(MEASURED);
    store.getState().addFittingDuration(14000);
    expect(localStorage.getItem('fitting-storage')).toBe('{"state":{"topStyle":"auto","fittingDurations":[12000,14000]},"version":2}');
  });
});

describe('fitting durations', () => {
  it('keeps the newest 10 and estimates their mean', async () => {
    const { store } = await load();
    for (let ms = 1000; ms <= 10000; ms += 1000) store.getState().addFittingDuration(ms);
    expect(store.getState().fittingDurations).toEqual([1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000]);
    expect(store.getState().lastFittingDuration).toBe(5500);
    store.getState().addFittingDuration(21000);
    expect(store.getState().fittingDurations).toEqual([2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 21000]);
    expect(store.getState().lastFittingDuration).toBe(7500);
  });

  it.each([
    ['an empty list changes nothing', [], [12000], 12000],
    ['a list replaces the durations', [8000, 10000], [8000, 10000], 9000],
    ['a long list keeps its newest 10', [99000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], 5.5],
  ])('syncDurations: %s', async (_name, list, durations, estimate) => {
    const { store } = await load();
    store.getState().syncDurations(list);
    expect(store.getState().fittingDurations).toEqual(durations);
    expect(store.getState().lastFittingDuration).toBe(estimate);
  });
});

describe('fitting trace', () => {
  it.each([
    ['in range', { durationMs: 1800000, count: 0, width: 16384, height: 1920, encodedBytes: 26214400, outcome: 'SUCCESS' as const },
      { durationMs: 1800000, count: 0, width: 16384, height: 1920, encodedBytes: 26214400, outcome: 'SUCCESS' }],
    ['too large', { durationMs: 1800001, count: 10001, width: 20000, height: 16385, encodedBytes: 26214401 }, {}],
    ['negative', { durationMs: -1, count: -1, width: -1 }, {}],
    ['not integers', { durationMs: 12.5, count: Number.NaN, width: Infinity, height: 2 ** 53 }, {}],
    ['an empty outcome', { width: 1080, outcome: '' as never }, { width: 1080 }],
  ])('keeps optional values only when %s', async (_name, values, kept) => {
    const { store } = await load();
    const event = store.getState().recordFittingTraceEvent('IMAGE_ENCODED', values);
    const { eventId, name, clientElapsedMs, ...rest } = event;
    expect(rest).toEqual(kept);
    expect(name).toBe('IMAGE_ENCODED');
    expect(eventId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(clientElapsedMs).toBeGreaterThanOrEqual(0);
    expect(store.getState().fittingTrace?.events).toEqual([event]);
  });

  it.each([
    ['a clock that went back', 1_000_000 - 5000, 0],
    ['a fitting within the span', 1_000_000 + 1234, 1234],
    ['a fitting beyond 30 minutes', 1_000_000 + 3_600_000, 1_800_000],
  ])('measures elapsed time from the trace start, clamped: %s', async (_name, now, elapsed) => {
    const clock = vi.spyOn(Date, 'now').mockReturnValue(1_000_000);
    const { store } = await load();
    const trace = store.getState().ensureFittingTrace();
    expect(trace).toMatchObject({ startedAtMs: 1_000_000, jobCode: null, events: [] });
    clock.mockReturnValue(now);
    expect(store.getState().recordFittingTraceEvent('FITTING_DONE').clientElapsedMs).toBe(elapsed);
    expect(store.getState().fittingTrace?.correlationId).toBe(trace.correlationId);
  });

  it('keeps the newest 32 events in order', async () => {
    const { store } = await load();
    for (let i = 1; i <= 33; i++) store.getState().recordFittingTraceEvent(`E${i}`);
    const names = store.getState().fittingTrace!.events.map((e) => e.name);
    expect(names).toHaveLength(32);
    expect(names[0]).toBe('E2');
    expect(names[31]).toBe('E33');
  });

  it('fails with a clear text and makes no trace without a secure UUID source', async () => {
    const { store } = await load();
    vi.stubGlobal('crypto', {});
    expect(() => store.getState().ensureFittingTrace()).toThrow('Secure UUID generation is unavailable');
    expect(() => store.getState().recordFittingTraceEvent('CAPTURE_STARTED')).toThrow('Secure UUID generation is unavailable');
    expect(store.getState().fittingTrace).toBeNull();
  });

  it('records the job code only on an existing trace', async () => {
    const { store } = await load();
    store.getState().setFittingTraceJobCode('JOB-9');
    expect(store.getState().fittingTrace).toBeNull();
    store.getState().ensureFittingTrace();
    store.getState().setFittingTraceJobCode('JOB-9');
    expect(store.getState().fittingTrace?.jobCode).toBe('JOB-9');
    store.getState().clearFittingTrace();
    expect(store.getState().fittingTrace).toBeNull();
  });
});

describe('changing the model picture', () => {
  it.each<[string, GarmentRef | null, { annotatedImageUrl?: string }, boolean]>([
    ['the same picture under another query', 'https://other.example/models/anna.png?v=2', {}, true],
    ['the same picture as a record', { url: '/models/anna.png', closetId: 'M-1' }, {}, true],
    ['the picture that was measured', 'https://cdn.example/annotated/anna-pose.png', { annotatedImageUrl: '/x/anna-pose.png?t=9' }, true],
    ['another picture', 'https://cdn.example/models/ben.png', {}, false],
    ['no picture', null, {}, false],
    ['another picture than both current and measured', '/models/ben.png', { annotatedImageUrl: '/x/anna-pose.png' }, false],
  ])('%s', async (_name, image, measuredExtra, keeps) => {
    const { store } = await load();
    store.setState({ userImage: MODEL, measurements: { ...MEASURED, ...measuredExtra }, rawResults: '{"a":1}', sideRawResults: '{"b":2}', fittingTrace: ACCEPTED_TRACE });
    store.getState().setUserImage(image);
    const s = store.getState();
    expect(s.userImage).toEqual(image);
    if (keeps) {
      expect(s).toMatchObject({ measurements: { ...MEASURED, ...measuredExtra }, rawResults: '{"a":1}', sideRawResults: '{"b":2}', fittingTrace: ACCEPTED_TRACE });
    } else {
      expect(s).toMatchObject({ measurements: null, rawResults: null, sideRawResults: null, fittingTrace: null });
    }
  });

  it('keeps a trace whose job has not been accepted yet', async () => {
    const { store } = await load();
    store.setState({ userImage: MODEL, measurements: MEASURED, fittingTrace: OPEN_TRACE });
    store.getState().setUserImage('/models/ben.png');
    expect(store.getState()).toMatchObject({ measurements: null, fittingTrace: OPEN_TRACE });
  });

  it.each<[string, string | null, GarmentRef | null, boolean]>([
    ['holds another picture', 'data:image/jpeg;base64,OLD', '/models/ben.png', true],
    ['holds the same picture elsewhere', 'https://cdn.example/ben.png', '/models/ben.png?x=1', false],
    ['holds no picture', null, '/models/ben.png', false],
    ['holds a picture, but none is given', '/models/anna.png', null, false],
  ])('resets a picture-bound visit store that %s', async (_name, source, image, resets) => {
    const { store, registerVisitStore } = await load();
    const reset = vi.fn();
    const plainReset = vi.fn();
    registerVisitStore({ reset, sourceImage: () => source });
    registerVisitStore({ reset: plainReset });
    store.getState().setUserImage(image);
    expect(reset).toHaveBeenCalledTimes(resets ? 1 : 0);
    expect(plainReset).not.toHaveBeenCalled();
  });
});

describe('changing the outfit', () => {
  it.each([
    ['setSelectedTop', 'selectedTop', { url: '/t.png', size: 'M', subcategory: 'top' }],
    ['setSelectedBottom', 'selectedBottom', '/b.png'],
    ['setSelectedItem', 'selectedItem', ['/bag.png', '/hat.png']],
  ] as const)('%s drops the style suggestions and a trace of an accepted job', async (setter, field, value) => {
    const { store } = await load();
    store.setState({ styleSuggestionUrl: '/s1.png', styleSuggestionUrls: ['/s1.png', '/s2.png'], fittingTrace: ACCEPTED_TRACE, videoUrl: '/v.mp4' });
    (store.getState()[setter] as (v: unknown) => void)(value);
    expect(store.getState()).toMatchObject({ [field]: value, styleSuggestionUrl: null, styleSuggestionUrls: [], fittingTrace: null, videoUrl: '/v.mp4' });

    store.setState({ fittingTrace: OPEN_TRACE });
    (store.getState()[setter] as (v: unknown) => void)(null);
    expect(store.getState().fittingTrace).toEqual(OPEN_TRACE);
  });

  it.each([
    ['the same job code keeps the extras', 'JOB-1', '/s1.png', '/v.mp4'],
    ['another job code drops them', 'JOB-2', null, null],
    ['no job code drops them', null, null, null],
  ])('setResultId: %s', async (_name, id, suggestion, video) => {
    const { store } = await load();
    store.setState({ resultId: 'JOB-1', styleSuggestionUrl: '/s1.png', styleSuggestionUrls: ['/s1.png'], videoUrl: '/v.mp4' });
    store.getState().setResultId(id);
    expect(store.getState()).toMatchObject({ resultId: id, styleSuggestionUrl: suggestion, videoUrl: video });
    expect(store.getState().styleSuggestionUrls).toEqual(suggestion ? ['/s1.png'] : []);
  });
});

describe('starting a new visit', () => {
  it('puts every field back except the durations, and forgets the stored selection', async () => {
    const { store, writeSelectionSnapshot, readCapturedImages } = await load();
    await writeSelectionSnapshot({
      pose: 'data:image/jpeg;base64,ME', frontUserImage: null, sideUserImage: null, top: '/t.png', bottom: null,
      items: [], measurements: null, rawResults: null, sideRawResults: null,
    });
    const initial = store.getState();
    store.getState().addFittingDuration(20000);
    store.setState({
      userImage: MODEL, frontUserImage: MODEL, sideUserImage: '/side.png', selectedTop: '/t.png', selectedBottom: '/b.png',
      selectedItem: ['/bag.png'], resultImage: '/r.png', resultId: 'JOB-1', topStyle: 'tucked', measurements: MEASURED,
      rawResults: '{}', sideRawResults: '{}', videoUrl: '/v.mp4', styleSuggestionUrl: '/s.png', styleSuggestionUrls: ['/s.png'],
      selectedTopSize: 'XL', selectedBottomSize: 'L', fittingTrace: ACCEPTED_TRACE,
    });

    store.getState().resetAll();

    expect(store.getState()).toEqual({ ...initial, fittingDurations: [12000, 20000], lastFittingDuration: 16000 });
    expect(localStorage.getItem('vestora_kiosk_selections')).toBeNull();
    expect(await readCapturedImages()).toBeNull();
    expect(stored()).toEqual({ state: { topStyle: 'auto', fittingDurations: [12000, 20000] }, version: 2 });
  });

  it('resets every registered visit store, even when one of them fails, and no unregistered one', async () => {
    const { store, registerVisitStore } = await load();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const clearMeasurementCache = vi.fn(() => {
      throw new Error('storage gone');
    });
    const resetPersonalColor = vi.fn();
    const gone = vi.fn();
    registerVisitStore({ reset: clearMeasurementCache });
    registerVisitStore({ reset: resetPersonalColor, sourceImage: () => '/anna.png' });
    registerVisitStore({ reset: gone })();

    store.getState().resetAll();

    expect(clearMeasurementCache).toHaveBeenCalledTimes(1);
    expect(resetPersonalColor).toHaveBeenCalledTimes(1);
    expect(gone).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith('[FittingSession] Could not reset a visit store:', expect.any(Error));
  });
});

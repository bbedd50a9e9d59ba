import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { writeSelectionSnapshot, type SelectionSnapshot } from '../../fitting/session/selectionSnapshot';
import type { MeasurementResult } from './measureBody';
import { MEASURE_STORAGE_KEY, useMeasureStore } from './measureStore';
import { HEIGHT_CHOICES, keepSnapshot, restoreMeasureVisit } from './measureVisit';

const FRONT = 'data:image/jpeg;base64,FRONTPHOTO';
const TOP = { url: 'https://cdn.example/top.png', closetId: 'T-1', subcategory: 'top' };
const MEASURED = { height: 172, chest_circumference: 90.5 };
const RESULT: MeasurementResult = { success: true, height: 172, rawResults: '{"success":true}' };

const snapshot = (over: Partial<SelectionSnapshot> = {}): SelectionSnapshot => ({
  pose: FRONT,
  frontUserImage: FRONT,
  sideUserImage: null,
  top: TOP,
  bottom: null,
  items: [],
  measurements: MEASURED,
  rawResults: '{"measure":{}}',
  sideRawResults: null,
  ...over,
});

const storedSelections = () => JSON.parse(localStorage.getItem('vestora_kiosk_selections') ?? 'null');

beforeEach(() => {
  vi.stubGlobal('indexedDB', new IDBFactory());
  localStorage.clear();
  useFittingSession.getState().resetAll();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the measuring store', () => {
  it('persists only the cached measurement, and a new visit clears it', () => {
    const store = useMeasureStore.getState();
    store.setIsMeasuring(true);
    store.setCachedMeasurement(FRONT, RESULT);
    expect(JSON.parse(localStorage.getItem(MEASURE_STORAGE_KEY)!)).toEqual({
      state: { cachedMeasurement: { imageUrl: FRONT, data: RESULT } },
      version: 0,
    });
    useFittingSession.getState().resetAll();
    expect(useMeasureStore.getState().cachedMeasurement).toBeNull();
    useMeasureStore.getState().setIsMeasuring(false);
  });

  it.each([
    ['a valid record', { imageUrl: FRONT, data: RESULT }, { imageUrl: FRONT, data: RESULT }],
    ['a record without a result', { imageUrl: FRONT }, null],
    ['a result of the wrong kind', { imageUrl: FRONT, data: { success: 'yes', rawResults: '{}' } }, null],
    ['a text', 'cached', null],
  ])('loads %s as stored or not at all', async (_case, stored, loaded) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    useMeasureStore.setState({ cachedMeasurement: null });
    localStorage.setItem(MEASURE_STORAGE_KEY, JSON.stringify({ state: { cachedMeasurement: stored, isMeasuring: true }, version: 0 }));
    await useMeasureStore.persist.rehydrate();
    expect(useMeasureStore.getState()).toMatchObject({ cachedMeasurement: loaded, isMeasuring: false });
  });
});

describe('restoring the visit', () => {
  it('brings the pictures, garments and measurements back into an empty session, photos from the image database', async () => {
    await writeSelectionSnapshot(snapshot({ gender: 'male', height: 181 }));
    const input = await restoreMeasureVisit();
    expect(input).toEqual({ gender: 'male', height: 181 });
    expect(useFittingSession.getState()).toMatchObject({
      userImage: FRONT,
      frontUserImage: FRONT,
      selectedTop: TOP,
      measurements: MEASURED,
      rawResults: '{"measure":{}}',
    });
  });

  it('leaves a session that holds a photo as it is, but fills in the measurements it lacks', async () => {
    await writeSelectionSnapshot(snapshot({ pose: 'https://cdn.example/other.png', top: null }));
    useFittingSession.getState().setFrontUserImage('/images/camera/sample-person-front.png');
    await restoreMeasureVisit();
    expect(useFittingSession.getState()).toMatchObject({
      userImage: null,
      frontUserImage: '/images/camera/sample-person-front.png',
      selectedTop: null,
      measurements: MEASURED,
    });
  });

  it.each([
    ['nothing stored', null, { gender: 'female', height: 160 }],
    ['a height outside the list', JSON.stringify({ ...snapshot(), height: 230, gender: 'other' }), { gender: 'female', height: 160 }],
    ['text that does not parse', '{"pose":', { gender: 'female', height: 160 }],
  ])('starts with the defaults for %s', async (_case, text, input) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    if (text !== null) localStorage.setItem('vestora_kiosk_selections', text);
    expect(await restoreMeasureVisit()).toEqual(input);
  });

  it('offers exactly 140 to 200 cm', () => {
    expect(HEIGHT_CHOICES).toHaveLength(61);
    expect([HEIGHT_CHOICES[0], HEIGHT_CHOICES[60]]).toEqual([140, 200]);
  });
});

describe('keeping the snapshot', () => {
  it('writes gender and height with the outfit, and again on each change of a saved field', () => {
    useFittingSession.getState().setSelectedTop(TOP);
    const stop = keepSnapshot({ gender: 'male', height: 172 });
    expect(storedSelections()).toMatchObject({ top: TOP, gender: 'male', height: 172 });
    useFittingSession.getState().setMeasurements(MEASURED);
    expect(storedSelections().measurements).toEqual(MEASURED);
    stop();
    useFittingSession.getState().setRawResults('{}');
    expect(storedSelections().rawResults).toBeNull();
  });
});

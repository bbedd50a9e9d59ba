// The measuring store ("measure-storage"): whether a measurement is running,
// and the photo and result of the last successful one, which outlives a
// restart until the next visit begins.

import { create } from 'zustand';
import { registerVisitStore } from '../../fitting/session/fittingSession';
import { isText, persisted, recordOf, type FieldCheck } from '../../frame/stores/persisted';
import type { MeasurementResult } from './measureBody';

export const MEASURE_STORAGE_KEY = 'measure-storage';

export interface CachedMeasurement {
  /** Address of the measured photo. */
  imageUrl: string;
  data: MeasurementResult;
}

export interface MeasureStore {
  /** A measurement is running (memory only). */
  isMeasuring: boolean;
  cachedMeasurement: CachedMeasurement | null;
  setIsMeasuring(isMeasuring: boolean): void;
  setCachedMeasurement(imageUrl: string, data: MeasurementResult): void;
  clearCache(): void;
}

const isResult: FieldCheck = (value) =>
  recordOf({ success: (v) => typeof v === 'boolean', rawResults: isText })(value);

export const useMeasureStore = create<MeasureStore>()(
  persisted(
    (set) => ({
      isMeasuring: false,
      cachedMeasurement: null,
      setIsMeasuring: (isMeasuring) => set({ isMeasuring }),
      setCachedMeasurement: (imageUrl, data) => set({ cachedMeasurement: { imageUrl, data } }),
      clearCache: () => set({ cachedMeasurement: null }),
    }),
    {
      name: MEASURE_STORAGE_KEY,
      fields: ['cachedMeasurement'],
      nullable: { cachedMeasurement: recordOf({ imageUrl: isText, data: isResult }) },
    },
  ),
);

// A new visit forgets the last visit's measurement.
registerVisitStore({ reset: () => useMeasureStore.getState().clearCache() });

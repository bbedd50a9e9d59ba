// The personal-colour record of the visit, persisted under
// "personal-color-storage": the analysed picture, the last result with its id
// and linked fitting job, and the saved card's address. Whether an analysis is
// running and the last failure are held in memory only.
//
// The record belongs to one picture of the shopper: a new visit, another
// model picture, or another picture set here, return it to empty or to
// picture-only. An answer that arrives after that is dropped.

import { create } from 'zustand';
import type { BodyMeasurements } from '../../backend/documents';
import { failureText } from '../../frame/stores/authStore';
import { isText, nullOr, persisted } from '../../frame/stores/persisted';
import { registerVisitStore, useFittingSession } from '../../fitting/session/fittingSession';
import { garmentCatalogueId } from '../../fitting/session/garmentRef';
import { isAnalysisRecord, type PersonalColorAnalysis } from './analysisResult';
import { ANALYSIS_FAILED, analyzePicture, type AnalyzeContext, type LoadedAnalysis } from './personalColorService';

export const PERSONAL_COLOR_STORAGE_KEY = 'personal-color-storage';

export interface PersonalColorRecord {
  /** The analysed picture: a data URL or an address. */
  originalImage: string | null;
  analysisResult: PersonalColorAnalysis | null;
  /** The analysis's id on the back end. */
  analysisId: string | null;
  /** The fitting job the analysis is linked to, as the service returned it. */
  jobFittingId: string | null;
  /** Address of the saved card image. */
  personalColorCardUrl: string | null;
  /** An analysis request is running (memory only). */
  isLoading: boolean;
  /** The last failure's text (memory only); stays until the picture changes or the record is reset. */
  error: string | null;
}

export interface PersonalColorStore extends PersonalColorRecord {
  /** Sets the picture; another picture than the held one clears the result, id, job, card and error. */
  setOriginalImage(image: string | null): void;
  setAnalysisResult(result: PersonalColorAnalysis | null): void;
  setAnalysisId(id: string | null): void;
  setPersonalColorCardUrl(url: string | null): void;
  /**
   * Analyses the held picture, linked to `jobFittingId` when given. Ignored
   * without a picture or while a request runs. Fulfilled when it has ended;
   * a failure is kept in `error`.
   */
  runAnalysis(jobFittingId?: string | null): Promise<void>;
  /**
   * Makes a loaded analysis the current one: its picture first (unless the
   * held picture is a photo taken here, a data URL), then its result and id.
   * A card or job of another analysis is not kept.
   */
  adoptAnalysis(loaded: LoadedAnalysis): void;
  /** Clears every field. */
  reset(): void;
}

const EMPTY: PersonalColorRecord = {
  originalImage: null,
  analysisResult: null,
  analysisId: null,
  jobFittingId: null,
  personalColorCardUrl: null,
  isLoading: false,
  error: null,
};

const PICTURE_ONLY_CLEARS = {
  analysisResult: null,
  analysisId: null,
  jobFittingId: null,
  personalColorCardUrl: null,
  error: null,
} as const;

/**
 * `processingTime` of the stored measurement answer (JSON text), or of a
 * `measureBodyV2` object inside it, when it is a number.
 */
export function measurementProcessingTime(rawResults: string | null): number | undefined {
  if (!rawResults) return undefined;
  let raw: unknown;
  try {
    raw = JSON.parse(rawResults);
  } catch {
    return undefined;
  }
  const candidates = (value: unknown): unknown[] => {
    if (typeof value !== 'object' || value === null) return [];
    const record = value as Record<string, unknown>;
    return [record, record.measureBodyV2, ...candidates(record.data)];
  };
  for (const candidate of candidates(raw)) {
    const time = (candidate as { processingTime?: unknown } | null)?.processingTime;
    if (typeof time === 'number' && Number.isFinite(time)) return time;
  }
  return undefined;
}

/** The measurement record to send: a drawn picture held as a data URL is left out (it belongs to the measurement screen). */
function measurementsToSend(measurements: BodyMeasurements | null): BodyMeasurements | undefined {
  if (!measurements) return undefined;
  if (!measurements.annotatedImageUrl?.startsWith('data:')) return measurements;
  const { annotatedImageUrl: _drawn, ...rest } = measurements;
  return rest;
}

/** What the visit adds to an analysis request. */
function visitContext(jobFittingId: string | null | undefined): AnalyzeContext {
  const session = useFittingSession.getState();
  return {
    jobFittingId,
    measurements: measurementsToSend(session.measurements),
    closetPhotoId: garmentCatalogueId(session.userImage) || undefined,
    analysisTime: measurementProcessingTime(session.rawResults),
  };
}

// Bumped whenever the record is returned to empty or picture-only: an answer
// to a request started before belongs to a picture no longer held.
let generation = 0;

export const usePersonalColorStore = create<PersonalColorStore>()(
  persisted<PersonalColorStore>(
    (set, get) => ({
      ...EMPTY,

      setOriginalImage: (image) => {
        if (image === get().originalImage) return;
        generation += 1;
        set({ originalImage: image, ...PICTURE_ONLY_CLEARS, isLoading: false });
      },
      setAnalysisResult: (analysisResult) => set({ analysisResult }),
      setAnalysisId: (analysisId) => set({ analysisId }),
      setPersonalColorCardUrl: (personalColorCardUrl) => set({ personalColorCardUrl }),

      runAnalysis: async (jobFittingId) => {
        const { originalImage, isLoading } = get();
        if (!originalImage || isLoading) return;
        const run = generation;
        set({ isLoading: true, error: null });
        try {
          const outcome = await analyzePicture(originalImage, visitContext(jobFittingId));
          if (run !== generation) return;
          set({
            analysisId: outcome.analysisId,
            analysisResult: outcome.result,
            jobFittingId: outcome.jobFittingId,
            isLoading: false,
          });
        } catch (error) {
          if (run !== generation) return;
          console.error('[PersonalColorStore] Analysis failed:', error);
          set({ error: failureText(error) || ANALYSIS_FAILED, isLoading: false });
        }
      },

      adoptAnalysis: (loaded) => {
        const { originalImage } = get();
        if (loaded.poseImageUrl && !originalImage?.startsWith('data:')) get().setOriginalImage(loaded.poseImageUrl);
        if (get().analysisId !== loaded.analysisId) set({ personalColorCardUrl: null, jobFittingId: null });
        set({ analysisResult: loaded.analysis, analysisId: loaded.analysisId, error: null });
      },

      reset: () => {
        generation += 1;
        set({ ...EMPTY });
      },
    }),
    {
      name: PERSONAL_COLOR_STORAGE_KEY,
      fields: ['originalImage', 'analysisResult', 'analysisId', 'jobFittingId', 'personalColorCardUrl'],
      nullable: {
        originalImage: isText,
        analysisResult: isAnalysisRecord,
        analysisId: isText,
        jobFittingId: isText,
        personalColorCardUrl: isText,
      },
    },
  ),
);

// A new visit, and another model picture than the analysed one, discard the analysis.
registerVisitStore({
  reset: () => usePersonalColorStore.getState().reset(),
  sourceImage: () => usePersonalColorStore.getState().originalImage,
});

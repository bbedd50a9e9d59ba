// The fitting session: one shopper's visit, held in memory for every capture,
// analysis, selection, fitting and result screen.
//
// Only the tuck style and the recent fitting durations outlive a restart
// ("fitting-storage", version 2). The outfit itself survives a reload through
// the selection snapshot (selectionSnapshot.ts). Other stores that hold data
// of the visit (the cached body measurement, the personal-colour analysis)
// register here with `registerVisitStore`, so that a new visit discards them
// together with the session.

import { create } from 'zustand';
import type { BodyMeasurements, FittingTimelineEventInput } from '../../backend/documents';
import { persisted } from '../../frame/stores/persisted';
import { isSamePicture, type GarmentRef } from './garmentRef';
import { discardSelectionSnapshot } from './selectionSnapshot';

export const FITTING_STORAGE_KEY = 'fitting-storage';
export const FITTING_STORAGE_VERSION = 2;

export type TopStyle = 'auto' | 'tucked' | 'untucked';
export const TOP_STYLES: readonly TopStyle[] = ['auto', 'tucked', 'untucked'];

/** Fitting time assumed until real fittings have been measured, in ms. */
export const DEFAULT_FITTING_DURATION_MS = 12000;
/** How many recent fitting durations feed the estimate. */
export const MAX_FITTING_DURATIONS = 10;
/** How many events a trace keeps (the newest). */
export const MAX_TRACE_EVENTS = 32;
/** Longest time span a trace reports, in ms (30 minutes). */
export const MAX_TRACE_SPAN_MS = 1_800_000;

export const UUID_UNAVAILABLE_ERROR = 'Secure UUID generation is unavailable';

// ---- Trace ---------------------------------------------------------------

/** One step of a fitting as reported to the back end. */
export type FittingTraceEvent = FittingTimelineEventInput;

/** Timeline of the current fitting, sent with the fitting job. */
export interface FittingTrace {
  correlationId: string;
  /** Wall-clock ms when the trace was made. */
  startedAtMs: number;
  /** The fitting job's code once the back end has accepted the job. */
  jobCode: string | null;
  /** Oldest first, at most `MAX_TRACE_EVENTS`. */
  events: FittingTraceEvent[];
}

/** Optional values of an event; each is kept only when it is an integer within its range. */
export type FittingTraceValues = Partial<
  Pick<FittingTraceEvent, 'durationMs' | 'count' | 'width' | 'height' | 'encodedBytes' | 'outcome'>
>;

const VALUE_LIMITS = {
  durationMs: MAX_TRACE_SPAN_MS,
  count: 10_000,
  width: 16_384,
  height: 16_384,
  encodedBytes: 26_214_400,
} as const;

/** A fresh version-4 UUID from the engine's cryptographic source; throws where there is none. */
function secureUuid(): string {
  const source = globalThis.crypto;
  if (typeof source?.randomUUID !== 'function') throw new Error(UUID_UNAVAILABLE_ERROR);
  return source.randomUUID();
}

function newTrace(): FittingTrace {
  return { correlationId: secureUuid(), startedAtMs: Date.now(), jobCode: null, events: [] };
}

function traceEvent(trace: FittingTrace, name: string, values: FittingTraceValues): FittingTraceEvent {
  const elapsed = Math.round(Date.now() - trace.startedAtMs);
  const event: FittingTraceEvent = {
    eventId: secureUuid(),
    name,
    clientElapsedMs: Math.min(Math.max(elapsed, 0), MAX_TRACE_SPAN_MS),
  };
  for (const key of Object.keys(VALUE_LIMITS) as (keyof typeof VALUE_LIMITS)[]) {
    const value = values[key];
    // Out-of-range values are dropped rather than clamped: a clamped value would be a false report.
    if (Number.isSafeInteger(value) && value! >= 0 && value! <= VALUE_LIMITS[key]) event[key] = value;
  }
  if (typeof values.outcome === 'string' && values.outcome.length > 0) event.outcome = values.outcome;
  return event;
}

const hasJobCode = (trace: FittingTrace | null): boolean => Boolean(trace?.jobCode);

// ---- Durations -----------------------------------------------------------

/** The progress estimate from recent durations: their mean, or the default where that is 0 or not a number. */
export function fittingDurationEstimate(durations: readonly number[]): number {
  const mean = durations.reduce((sum, ms) => sum + ms, 0) / durations.length;
  return Number.isFinite(mean) && mean !== 0 ? mean : DEFAULT_FITTING_DURATION_MS;
}

const isTopStyle = (value: unknown): value is TopStyle => TOP_STYLES.includes(value as TopStyle);

// ---- Visit stores --------------------------------------------------------

/** A store holding data of the current visit, discarded when a new visit begins. */
export interface VisitStore {
  /** Discards the store's visit data. */
  reset(): void;
  /**
   * For a store whose data belongs to one picture of the shopper: that
   * picture's address, or null. The store is also reset when another picture
   * becomes the model picture.
   */
  sourceImage?(): string | null;
}

const visitStores = new Set<VisitStore>();

/**
 * Registers a store to be reset by `resetAll` (and, with `sourceImage`, by a
 * change of model picture). Returns the function that unregisters it.
 */
export function registerVisitStore(store: VisitStore): () => void {
  visitStores.add(store);
  return () => {
    visitStores.delete(store);
  };
}

/** Resets the registered stores that `applies` selects; one failing store does not keep the others. */
function resetVisitStores(applies: (store: VisitStore) => boolean): void {
  for (const store of visitStores) {
    try {
      if (applies(store)) store.reset();
    } catch (error) {
      console.error('[FittingSession] Could not reset a visit store:', error);
    }
  }
}

// ---- The store -----------------------------------------------------------

export interface FittingSessionData {
  /** The model picture chosen for fitting. */
  userImage: GarmentRef | null;
  frontUserImage: GarmentRef | null;
  sideUserImage: GarmentRef | null;
  selectedTop: GarmentRef | null;
  selectedBottom: GarmentRef | null;
  /** Accessories; a single reference counts as a list of one, an empty list as none (see `accessoryList`). */
  selectedItem: GarmentRef | GarmentRef[] | null;
  /** Address of the fitted result image. */
  resultImage: string | null;
  /** Job code of the fitting result. */
  resultId: string | null;
  topStyle: TopStyle;
  /** Mean of `fittingDurations`, ms; drives the fitting progress estimate. */
  lastFittingDuration: number;
  /** Recent fitting durations in ms, oldest first, at most `MAX_FITTING_DURATIONS`. */
  fittingDurations: number[];
  measurements: BodyMeasurements | null;
  /** Raw measurement answer of the front photo, as JSON text. */
  rawResults: string | null;
  sideRawResults: string | null;
  videoUrl: string | null;
  /** The style suggestion on show. */
  styleSuggestionUrl: string | null;
  styleSuggestionUrls: string[];
  /** Size label ("XS" … "2XL", "FREE") chosen for the top. */
  selectedTopSize: string;
  selectedBottomSize: string;
  fittingTrace: FittingTrace | null;
}

export interface FittingSessionActions {
  /**
   * Sets the model picture. Measurements and raw results stay only when it is
   * the same picture as the current one or as the measured one; otherwise they
   * are dropped, and a trace of an accepted job is cleared. A picture-bound
   * visit store (personal colour) holding another picture is reset.
   */
  setUserImage(image: GarmentRef | null): void;
  setFrontUserImage(image: GarmentRef | null): void;
  setSideUserImage(image: GarmentRef | null): void;
  /** Garment setters also drop the style suggestions and a trace of an accepted job. */
  setSelectedTop(garment: GarmentRef | null): void;
  setSelectedBottom(garment: GarmentRef | null): void;
  setSelectedItem(items: GarmentRef | GarmentRef[] | null): void;
  setTopStyle(style: TopStyle): void;
  setMeasurements(measurements: BodyMeasurements | null): void;
  setRawResults(json: string | null): void;
  setSideRawResults(json: string | null): void;
  setVideoUrl(url: string | null): void;
  setStyleSuggestionUrl(url: string | null): void;
  setStyleSuggestionUrls(urls: string[]): void;
  setSelectedTopSize(size: string): void;
  setSelectedBottomSize(size: string): void;
  setResultImage(url: string | null): void;
  /** Sets the job code; another code than the current one also drops the style suggestions and the video. */
  setResultId(id: string | null): void;
  /** The current trace, made first when there is none. Throws `UUID_UNAVAILABLE_ERROR` without a UUID source. */
  ensureFittingTrace(): FittingTrace;
  /** Appends an event (making the trace when needed), keeps the newest 32, returns the event. */
  recordFittingTraceEvent(name: string, values?: FittingTraceValues): FittingTraceEvent;
  /** Records the accepted job's code on the trace, when there is one. */
  setFittingTraceJobCode(jobCode: string): void;
  clearFittingTrace(): void;
  /** Adds a measured fitting duration; the estimate becomes the mean of the newest 10. */
  addFittingDuration(ms: number): void;
  /** Replaces the durations (newest 10 kept) and the estimate; an empty list changes nothing. */
  syncDurations(durations: readonly number[]): void;
  /**
   * Begins a new visit: resets the registered visit stores, forgets the
   * selection snapshot, and puts every field back except the durations.
   */
  resetAll(): void;
}

export type FittingSession = FittingSessionData & FittingSessionActions;

type VisitData = Omit<FittingSessionData, 'fittingDurations' | 'lastFittingDuration'>;

function initialVisit(): VisitData {
  return {
    userImage: null,
    frontUserImage: null,
    sideUserImage: null,
    selectedTop: null,
    selectedBottom: null,
    selectedItem: null,
    resultImage: null,
    resultId: null,
    topStyle: 'auto',
    measurements: null,
    rawResults: null,
    sideRawResults: null,
    videoUrl: null,
    styleSuggestionUrl: null,
    styleSuggestionUrls: [],
    selectedTopSize: 'S',
    selectedBottomSize: 'S',
    fittingTrace: null,
  };
}

/** Turns the record stored by an older build into this version's fields. */
function migrateStored(stored: unknown, version: number): Partial<FittingSessionData> {
  if (version !== 1) throw new Error(`No migration of "${FITTING_STORAGE_KEY}" from version ${version}`);
  const old = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  const last = typeof old.lastFittingDuration === 'number' ? old.lastFittingDuration : DEFAULT_FITTING_DURATION_MS;
  return {
    topStyle: isTopStyle(old.topStyle) ? old.topStyle : 'auto',
    fittingDurations: [last],
    lastFittingDuration: last,
  };
}

/** What a freshly loaded record needs changed: a usable duration list, its estimate, a known tuck style. */
function loadedRepairs(state: FittingSessionData): Partial<FittingSessionData> {
  const repairs: Partial<FittingSessionData> = {};
  const durations = Array.isArray(state.fittingDurations) ? state.fittingDurations : [DEFAULT_FITTING_DURATION_MS];
  if (durations !== state.fittingDurations) repairs.fittingDurations = durations;
  const estimate = fittingDurationEstimate(durations);
  if (estimate !== state.lastFittingDuration) repairs.lastFittingDuration = estimate;
  if (!isTopStyle(state.topStyle)) repairs.topStyle = 'auto';
  return repairs;
}

// Loading runs while the store is being created, before `useFittingSession`
// exists; the creator leaves its setter here for the after-load repair.
let applyRepairs: ((repairs: Partial<FittingSessionData>) => void) | undefined;

export const useFittingSession = create<FittingSession>()(
  persisted<FittingSession>(
    (set, get) => {
      applyRepairs = (repairs) => set(repairs);
      const withDurations = (durations: number[]) =>
        set({ fittingDurations: durations, lastFittingDuration: fittingDurationEstimate(durations) });
      const garmentChange = () => ({
        styleSuggestionUrl: null,
        styleSuggestionUrls: [],
        ...(hasJobCode(get().fittingTrace) ? { fittingTrace: null } : {}),
      });

      return {
        ...initialVisit(),
        fittingDurations: [DEFAULT_FITTING_DURATION_MS],
        lastFittingDuration: DEFAULT_FITTING_DURATION_MS,

        setUserImage: (image) => {
          const { userImage, measurements, fittingTrace } = get();
          const measured = measurements?.annotatedImageUrl;
          const samePicture = isSamePicture(image, userImage) || (Boolean(measured) && isSamePicture(image, measured));
          set({
            userImage: image,
            ...(samePicture
              ? {}
              : {
                  measurements: null,
                  rawResults: null,
                  sideRawResults: null,
                  ...(hasJobCode(fittingTrace) ? { fittingTrace: null } : {}),
                }),
          });
          if (image) {
            resetVisitStores((store) => {
              const source = store.sourceImage?.();
              return Boolean(source) && !isSamePicture(source, image);
            });
          }
        },
        setFrontUserImage: (frontUserImage) => set({ frontUserImage }),
        setSideUserImage: (sideUserImage) => set({ sideUserImage }),
        setSelectedTop: (selectedTop) => set({ selectedTop, ...garmentChange() }),
        setSelectedBottom: (selectedBottom) => set({ selectedBottom, ...garmentChange() }),
        setSelectedItem: (selectedItem) => set({ selectedItem, ...garmentChange() }),
        setTopStyle: (topStyle) => set({ topStyle }),
        setMeasurements: (measurements) => set({ measurements }),
        setRawResults: (rawResults) => set({ rawResults }),
        setSideRawResults: (sideRawResults) => set({ sideRawResults }),
        setVideoUrl: (videoUrl) => set({ videoUrl }),
        setStyleSuggestionUrl: (styleSuggestionUrl) => set({ styleSuggestionUrl }),
        setStyleSuggestionUrls: (styleSuggestionUrls) => set({ styleSuggestionUrls }),
        setSelectedTopSize: (selectedTopSize) => set({ selectedTopSize }),
        setSelectedBottomSize: (selectedBottomSize) => set({ selectedBottomSize }),
        setResultImage: (resultImage) => set({ resultImage }),
        setResultId: (resultId) =>
          set(
            resultId === get().resultId
              ? { resultId }
              : { resultId, styleSuggestionUrl: null, styleSuggestionUrls: [], videoUrl: null },
          ),

        ensureFittingTrace: () => {
          const current = get().fittingTrace;
          if (current) return current;
          const fittingTrace = newTrace();
          set({ fittingTrace });
          return fittingTrace;
        },
        recordFittingTraceEvent: (name, values = {}) => {
          const trace = get().fittingTrace ?? newTrace();
          const event = traceEvent(trace, name, values);
          set({ fittingTrace: { ...trace, events: [...trace.events, event].slice(-MAX_TRACE_EVENTS) } });
          return event;
        },
        setFittingTraceJobCode: (jobCode) => {
          const trace = get().fittingTrace;
          if (trace) set({ fittingTrace: { ...trace, jobCode } });
        },
        clearFittingTrace: () => set({ fittingTrace: null }),

        addFittingDuration: (ms) => withDurations([...get().fittingDurations, ms].slice(-MAX_FITTING_DURATIONS)),
        syncDurations: (durations) => {
          if (durations.length > 0) withDurations(durations.slice(-MAX_FITTING_DURATIONS));
        },

        resetAll: () => {
          resetVisitStores(() => true);
          void discardSelectionSnapshot();
          set(initialVisit());
        },
      };
    },
    {
      name: FITTING_STORAGE_KEY,
      version: FITTING_STORAGE_VERSION,
      fields: ['topStyle', 'fittingDurations'],
      migrate: migrateStored,
      onLoaded: (state) => {
        if (!state) return; // unreadable text: the defaults are already consistent
        const repairs = loadedRepairs(state);
        if (Object.keys(repairs).length > 0) applyRepairs?.(repairs);
      },
    },
  ),
);

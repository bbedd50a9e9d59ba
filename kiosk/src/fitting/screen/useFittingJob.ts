// The fitting screen's work: one fitting job for the chosen outfit (or the one
// already running for it), an estimated progress while it runs, the result
// picture fetched before the result screen opens, and the timeline events of
// the job recorded and sent as they happen.

import { useEffect, useRef, useState } from 'react';
import { isAbortError } from '../../backend/transport';
import { measurementProcessingTime, usePersonalColorStore } from '../../analysis/personalColor/personalColorStore';
import { useSoundStore } from '../../frame/sound/soundStore';
import { advanceProgress, EXPECTED_TIME_TICK_MS, expectedTimeCurve } from '../../frame/progress/progressCurve';
import { useFittingSession, type FittingTraceValues } from '../session/fittingSession';
import { accessoryList } from '../session/garmentRef';
import { buildFittingItems, modelPicture, type FittingOutfit } from '../job/fittingItems';
import { virtualFittingApi, type FittingOutcome } from '../job/virtualFittingApi';
import { outcomeFailure, thrownFailure, type FittingFailure } from './fittingFailure';
import { fittingRequestKey } from './requestKey';
import { fetchResultPicture, PICTURE_EVENTS } from './resultPicture';
import { cancelTeardown, runningJob, scheduleTeardown, startJob } from './sharedRequest';

/** Pause at 100 % before the result screen opens. */
export const RESULT_OPEN_DELAY_MS = 500;

/** The result screen's address for a job. */
export function resultAddress(jobCode: string | null | undefined, now: number = Date.now()): string {
  return jobCode ? `/result?resultId=${encodeURIComponent(jobCode)}&t=${now}` : `/result?t=${now}`;
}

/** Records an event on the fitting trace and, with a job code, sends it to that job at once. */
function recordEvent(name: string, values: FittingTraceValues = {}, jobCode?: string | null): void {
  const event = useFittingSession.getState().recordFittingTraceEvent(name, values);
  if (jobCode) void virtualFittingApi.appendEvents(jobCode, [event]);
}

/** Records and sends an event of the accepted job; nothing while the trace holds no job code. */
function recordJobEvent(name: string, values: FittingTraceValues): void {
  const jobCode = useFittingSession.getState().fittingTrace?.jobCode;
  if (jobCode) recordEvent(name, values, jobCode);
}

/** Submits the session's outfit and follows the job, reporting its steps on the trace. */
function submitOutfit(signal: AbortSignal): Promise<FittingOutcome> {
  const session = useFittingSession.getState();
  session.setStyleSuggestionUrl(null);
  session.setStyleSuggestionUrls([]);
  session.recordFittingTraceEvent('FITTING_REQUEST_STARTED');
  const trace = useFittingSession.getState().fittingTrace;
  return virtualFittingApi.submitAndFollow({
    items: buildFittingItems(session),
    topStyle: session.topStyle,
    measurements: session.measurements,
    analysisTime: measurementProcessingTime(session.rawResults),
    trace,
    signal,
    onJobAccepted: (jobCode) => {
      useFittingSession.getState().setFittingTraceJobCode(jobCode);
      recordEvent('JOB_ACCEPTED', { outcome: 'SUCCESS' }, jobCode);
    },
    onTerminalStatus: (outcome) => recordJobEvent('TERMINAL_STATUS_DETECTED', { outcome }),
    onPollingFinished: (report) => recordJobEvent('POLLING_FINISHED', report),
  });
}

export type FittingPhase = 'running' | 'finishing' | 'failed';

export interface FittingRun {
  phase: FittingPhase;
  /** 0 to 100. */
  progress: number;
  failure: FittingFailure | null;
}

/** Whether the session holds what a fitting needs: a model picture and at least one garment or accessory. */
export function canFit(session: FittingOutfit): boolean {
  const anyGarment = session.selectedTop != null || session.selectedBottom != null || accessoryList(session.selectedItem).length > 0;
  return modelPicture(session) != null && anyGarment;
}

/**
 * Runs the fitting of the session's outfit while the screen is shown;
 * `onFinished` is called with the result screen's address.
 */
export function useFittingJob(enabled: boolean, onFinished: (address: string) => void): FittingRun {
  const [run, setRun] = useState<FittingRun>({ phase: 'running', progress: 0, failure: null });
  const finished = useRef(onFinished);
  finished.current = onFinished;

  // The recent fitting times of this kiosk refresh the estimate; an empty answer keeps the stored history.
  useEffect(() => {
    if (!enabled) return;
    const controller = new AbortController();
    virtualFittingApi.getRecentDurations(controller.signal).then((durations) => {
      if (!controller.signal.aborted && durations.length > 0) useFittingSession.getState().syncDurations(durations);
    });
    return () => controller.abort();
  }, [enabled]);

  useEffect(() => {
    if (!enabled) return;
    cancelTeardown();
    let on = true;
    const leaving = new AbortController();
    const timers: ReturnType<typeof setTimeout>[] = [];
    const session = useFittingSession.getState();

    const fail = (failure: FittingFailure, error: unknown) => {
      console.error('[Fitting] Critical Error:', error);
      setRun((current) => ({ ...current, phase: 'failed', failure }));
    };

    const finish = async (outcome: FittingOutcome, startedAt: number) => {
      const store = useFittingSession.getState();
      store.addFittingDuration(Date.now() - startedAt);
      if (!outcome.success || !outcome.resultImageUrl) {
        fail(outcomeFailure(outcome), outcome.error ?? outcome);
        return;
      }
      const jobCode = outcome.resultId ?? null;
      store.setResultImage(outcome.resultImageUrl);
      store.setResultId(jobCode);
      store.setStyleSuggestionUrl(null);
      store.setStyleSuggestionUrls([]);
      setRun((current) => ({ ...current, phase: 'finishing' }));
      if (jobCode) recordEvent('RESULT_IMAGE_PRELOAD_STARTED', {}, jobCode);
      const picture = await fetchResultPicture(outcome.resultImageUrl, leaving.signal);
      const values: FittingTraceValues = { durationMs: picture.durationMs, count: picture.count, outcome: picture.outcome };
      if (jobCode) recordEvent(PICTURE_EVENTS[picture.outcome], values, jobCode);
      if (!on) return;
      setRun((current) => ({ ...current, progress: 100 }));
      timers.push(
        setTimeout(() => {
          if (!on) return;
          void useSoundStore.getState().playVoice('fitting_completed');
          finished.current(resultAddress(jobCode));
        }, RESULT_OPEN_DELAY_MS),
      );
    };

    let key: string;
    try {
      key = fittingRequestKey(session);
    } catch (error) {
      fail(thrownFailure(error), error);
      return () => {
        on = false;
      };
    }

    // A new job (or one taken over): nothing of an earlier result stays on show.
    setRun({ phase: 'running', progress: 0, failure: null });
    session.setResultImage(null);
    session.setResultId(null);
    // The personal-colour card is saved anew for this job.
    usePersonalColorStore.getState().setPersonalColorCardUrl(null);
    const startedAt = Date.now();

    const job = runningJob(key) ?? startJob(key, submitOutfit);
    job.outcome.then(
      (outcome) => {
        if (on) void finish(outcome, startedAt);
      },
      (error: unknown) => {
        if (!on || isAbortError(error)) return;
        fail(thrownFailure(error), error);
      },
    );

    return () => {
      on = false;
      leaving.abort();
      timers.forEach(clearTimeout);
      scheduleTeardown(() => useFittingSession.getState().clearFittingTrace());
    };
  }, [enabled]);

  // The estimate moves while the job runs and until the picture is in.
  const running = run.phase !== 'failed' && run.progress < 100;
  useEffect(() => {
    if (!enabled || !running) return;
    const timer = setInterval(() => {
      const expected = useFittingSession.getState().lastFittingDuration;
      setRun((current) =>
        current.progress >= 100 ? current : { ...current, progress: advanceProgress(current.progress, expectedTimeCurve(expected)) },
      );
    }, EXPECTED_TIME_TICK_MS);
    return () => clearInterval(timer);
  }, [enabled, running]);

  return run;
}

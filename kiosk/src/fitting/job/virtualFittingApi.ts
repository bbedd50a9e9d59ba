// The fitting job client: submit a job and follow it to its end, read a job's
// status, load a finished job back, append timeline events to a job, and read
// this kiosk's recent fitting times. Every call goes with the operator's
// access token; a variable without a value is left out of the request.

import type {
  BodyMeasurements,
  FittingItemInput,
  FittingOutcomeTag,
  FittingTimelineEventInput,
  FittingTraceInput,
  JobFittingStatus,
  VirtualFittingV5Payload,
  VirtualFittingV5Variables,
} from '../../backend/documents';
import { getDeviceId } from '../../backend/deviceIdentity';
import { AUTH_REQUIRED, isAbortError, sendOperation } from '../../backend/transport';
import { usePersonalColorStore } from '../../analysis/personalColor/personalColorStore';
import { useAuthStore } from '../../frame/stores/authStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { useFittingSession, type TopStyle } from '../session/fittingSession';
import { garmentSizing, type ChosenGarments } from './garmentMeasurements';
import { readFittingResult, type FittingResult } from './fittingResult';

export type { FittingItemInput, FittingResult, JobFittingStatus };

export const DEVICE_ID_REQUIRED = 'DEVICE_ID_REQUIRED';
export const FITTING_FAILED = 'FITTING_FAILED';
export const AI_SERVICE_TIMEOUT = 'AI_SERVICE_TIMEOUT';
export const FITTING_FAILED_MESSAGE = 'Virtual fitting failed';
export const FITTING_TIMEOUT_MESSAGE = 'Virtual fitting timed out';

/** Pause before each status request, in ms. */
export const POLL_INTERVAL_MS = 1500;
/** Status requests made before a job counts as timed out. */
export const MAX_POLL_ROUNDS = 60;
/**
 * Longest wait for the back end to accept a job (the request carries the
 * pictures), and for one status answer; a request that gets no answer must
 * not hold the fitting screen for ever. A status request that runs out counts
 * as a failed round.
 */
export const SUBMIT_TIMEOUT_MS = 60_000;
export const STATUS_TIMEOUT_MS = 15_000;

/** How a submitted job ended. */
export interface FittingOutcome {
  success: boolean;
  /** The job code; absent when the back end did not accept the job. */
  resultId?: string | null;
  /** The result picture, on success. */
  resultImageUrl?: string | null;
  /** On failure: a code made here ("FITTING_FAILED", "AI_SERVICE_TIMEOUT") or the back end's own. */
  error?: { code: string | null; message: string | null } | null;
}

export interface PollingReport {
  /** Since the job was accepted, in ms. */
  durationMs: number;
  /** Status requests made, the last one included. */
  count: number;
  outcome: FittingOutcomeTag;
}

export interface SubmitFittingInput {
  items: FittingItemInput[];
  topStyle: TopStyle;
  measurements?: BodyMeasurements | null;
  analysisTime?: number;
  /** The fitting trace; only its correlation id and events travel. */
  trace?: FittingTraceInput | null;
  signal?: AbortSignal;
  onJobAccepted?(jobCode: string): void;
  onTerminalStatus?(outcome: 'SUCCESS' | 'FAILED'): void;
  onPollingFinished?(report: PollingReport): void;
}

/** What the kiosk and the visit add to every request, read when a call is made. */
export interface FittingRequestContext {
  token: string | null;
  /** This kiosk's own device id. */
  kioskDeviceId: string | null;
  /** The device id of the signed-in kiosk's device record. */
  linkedDeviceId: string | null;
  highQuality: boolean;
  /** The fitting job the personal-colour analysis is linked to. */
  jobFittingId: string | null;
  outfit: ChosenGarments;
}

export function currentRequestContext(): FittingRequestContext {
  const auth = useAuthStore.getState();
  const session = useFittingSession.getState();
  return {
    token: auth.token,
    kioskDeviceId: getDeviceId(),
    linkedDeviceId: auth.device?.deviceId || null,
    highQuality: useSettingsStore.getState().highQualityImages,
    jobFittingId: usePersonalColorStore.getState().jobFittingId,
    outfit: session,
  };
}

export interface VirtualFittingDependencies {
  send: typeof sendOperation;
  context: () => FittingRequestContext;
}

const abortError = () => new DOMException('The operation was aborted.', 'AbortError');
const isTimeoutError = (error: unknown) => (error as { name?: unknown } | null)?.name === 'TimeoutError';

/** Resolves after `ms`; rejects with the abort error at once when `signal` aborts. */
function pause(ms: number, signal: AbortSignal | undefined): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(abortError());
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', stop);
      resolve();
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      reject(abortError());
    };
    signal?.addEventListener('abort', stop, { once: true });
  });
}

/** A value, or nothing when it is null or undefined, so that it is left out of the variables. */
const given = <T>(value: T | null | undefined): T | undefined => (value == null ? undefined : value);

export function createVirtualFittingApi({ send, context }: VirtualFittingDependencies) {
  const signedIn = (): FittingRequestContext => {
    const ctx = context();
    if (!ctx.token) throw new Error(AUTH_REQUIRED);
    return ctx;
  };

  async function getStatus(jobCode: string, signal?: AbortSignal, timeoutMs?: number): Promise<JobFittingStatus> {
    const ctx = signedIn();
    const answer = await send('GetJobFittingStatus', { jobCode, highQuality: ctx.highQuality }, { token: ctx.token, signal, timeoutMs });
    return answer.getJobFittingStatus;
  }

  /** Polls the accepted job until it ends, fails or runs out of rounds. */
  async function follow(jobCode: string, input: SubmitFittingInput): Promise<FittingOutcome> {
    const acceptedAt = Date.now();
    const finish = (count: number, outcome: FittingOutcomeTag) =>
      input.onPollingFinished?.({ durationMs: Date.now() - acceptedAt, count, outcome });

    for (let round = 1; round <= MAX_POLL_ROUNDS; round++) {
      try {
        await pause(POLL_INTERVAL_MS, input.signal);
      } catch (error) {
        // Cut short before this round asked anything: the rounds done so far are reported.
        finish(round - 1, 'ABORTED');
        throw error;
      }
      let status: JobFittingStatus;
      try {
        status = await getStatus(jobCode, input.signal, STATUS_TIMEOUT_MS);
      } catch (error) {
        if (isAbortError(error) || input.signal?.aborted) throw isAbortError(error) ? error : abortError();
        console.warn('[virtualFittingApi] polling error:', error);
        continue;
      }
      if (status?.status === 'COMPLETED') {
        input.onTerminalStatus?.('SUCCESS');
        finish(round, 'SUCCESS');
        return { success: true, resultId: jobCode, resultImageUrl: status.resultImageUrl ?? null };
      }
      if (status?.status === 'FAILED') {
        input.onTerminalStatus?.('FAILED');
        finish(round, 'FAILED');
        return { success: false, resultId: jobCode, error: { code: FITTING_FAILED, message: status.error || FITTING_FAILED_MESSAGE } };
      }
    }
    finish(MAX_POLL_ROUNDS, 'TIMEOUT');
    return { success: false, resultId: jobCode, error: { code: AI_SERVICE_TIMEOUT, message: FITTING_TIMEOUT_MESSAGE } };
  }

  async function submitAndFollow(input: SubmitFittingInput): Promise<FittingOutcome> {
    const ctx = signedIn();
    const deviceId = ctx.kioskDeviceId || ctx.linkedDeviceId;
    if (!deviceId) throw new Error(DEVICE_ID_REQUIRED);
    const variables: VirtualFittingV5Variables = {
      items: input.items,
      topStyle: input.topStyle === 'auto' ? undefined : input.topStyle,
      deviceId,
      measurements: given(input.measurements),
      analysisTime: given(input.analysisTime),
      highQuality: ctx.highQuality,
      ...garmentSizing(ctx.outfit),
      jobFittingId: given(ctx.jobFittingId) || undefined,
      trace: input.trace ? { correlationId: input.trace.correlationId, events: input.trace.events } : undefined,
    };
    let accepted: VirtualFittingV5Payload | undefined;
    try {
      accepted = (await send('VirtualFittingV5', variables, { token: ctx.token, signal: input.signal, timeoutMs: SUBMIT_TIMEOUT_MS })).virtualFittingV5;
    } catch (error) {
      if (!isTimeoutError(error)) throw error;
      return { success: false, resultId: null, error: { code: AI_SERVICE_TIMEOUT, message: FITTING_TIMEOUT_MESSAGE } };
    }
    if (!accepted?.success || !accepted.resultId) {
      return { success: false, resultId: accepted?.resultId ?? null, resultImageUrl: accepted?.resultImageUrl ?? null, error: accepted?.error ?? null };
    }
    input.onJobAccepted?.(accepted.resultId);
    return follow(accepted.resultId, input);
  }

  async function loadResult(jobCode: string, signal?: AbortSignal): Promise<FittingResult | null> {
    const ctx = signedIn();
    const answer = await send('GetFittingResult', { search: jobCode, highQuality: ctx.highQuality }, { token: ctx.token, signal });
    const job = answer.getAllJobFittings?.items?.find((item) => item?.jobCode === jobCode);
    return job ? readFittingResult(job, ctx.outfit) : null;
  }

  /** Sends each event in a request of its own, in order, without waiting; failures are ignored. */
  async function appendEvents(jobCode: string, events: readonly FittingTimelineEventInput[]): Promise<void> {
    const { token } = context();
    if (!token || events.length === 0) return;
    await Promise.all(
      events.map((event) =>
        send('AppendFittingTimelineEvents', { jobCode, events: [event] }, { token }).catch(() => undefined),
      ),
    );
  }

  /** This kiosk's recent completed fitting times in ms, newest first; empty when they cannot be read. */
  async function getRecentDurations(signal?: AbortSignal): Promise<number[]> {
    const { token, kioskDeviceId } = context();
    if (!token || !kioskDeviceId) return [];
    try {
      const answer = await send('GetRecentDurations', { deviceId: kioskDeviceId }, { token, signal });
      const items: unknown = answer?.getAllJobFittings?.items;
      if (!Array.isArray(items)) return [];
      return items
        .map((item) => (item as { processingTime?: unknown } | null)?.processingTime)
        .filter((ms): ms is number => typeof ms === 'number' && Number.isFinite(ms) && ms > 0);
    } catch (error) {
      if (!signal?.aborted && !isAbortError(error)) console.error('[API] Failed to fetch recent durations:', error);
      return [];
    }
  }

  return { submitAndFollow, getStatus, loadResult, appendEvents, getRecentDurations };
}

export type VirtualFittingApi = ReturnType<typeof createVirtualFittingApi>;

export const virtualFittingApi: VirtualFittingApi = createVirtualFittingApi({ send: sendOperation, context: currentRequestContext });

// The fitting job in flight, kept outside any screen: a fitting screen that
// is shown again for the same outfit (a re-mount, a quick back and forth)
// takes the running job over instead of submitting a second one. Leaving the
// screen ends the job only if no fitting screen has come back within
// `TAKE_OVER_WINDOW_MS`.

import type { FittingOutcome } from '../job/virtualFittingApi';

export const TAKE_OVER_WINDOW_MS = 100;

export interface JobInFlight {
  key: string;
  outcome: Promise<FittingOutcome>;
  controller: AbortController;
}

let inFlight: JobInFlight | null = null;
let teardown: ReturnType<typeof setTimeout> | null = null;

/** The running job for `key`, when there is one and it has not been aborted. */
export function runningJob(key: string): JobInFlight | null {
  return inFlight && inFlight.key === key && !inFlight.controller.signal.aborted ? inFlight : null;
}

/**
 * Starts the job for `key`. A job for another outfit still running is
 * aborted first: one job is followed at a time. The state lets go of the job
 * when it ends.
 */
export function startJob(key: string, submit: (signal: AbortSignal) => Promise<FittingOutcome>): JobInFlight {
  inFlight?.controller.abort();
  const controller = new AbortController();
  const job: JobInFlight = { key, controller, outcome: submit(controller.signal) };
  inFlight = job;
  const release = () => {
    if (inFlight === job) inFlight = null;
  };
  job.outcome.then(release, release);
  return job;
}

/** A fitting screen is shown: the tear-down left by an earlier one is called off. */
export function cancelTeardown(): void {
  if (teardown !== null) clearTimeout(teardown);
  teardown = null;
}

/** A fitting screen is left: unless one is shown again in time, the job is aborted and `then` runs. */
export function scheduleTeardown(then: () => void): void {
  cancelTeardown();
  teardown = setTimeout(() => {
    teardown = null;
    const job = inFlight;
    inFlight = null;
    job?.controller.abort();
    then();
  }, TAKE_OVER_WINDOW_MS);
}

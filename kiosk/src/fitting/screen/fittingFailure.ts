// What a failed fitting tells the shopper: a job that ran out of time, a
// gateway that gave up and a job that failed without a reason all read as
// "took too long"; any other failure shows its own text.

import type { FittingOutcome } from '../job/virtualFittingApi';
import { AI_SERVICE_TIMEOUT, FITTING_FAILED_MESSAGE } from '../job/virtualFittingApi';

export interface FittingFailure {
  message: string;
  code?: string | null;
}

/** The failure of an outcome that brought no picture. */
export function outcomeFailure(outcome: FittingOutcome): FittingFailure {
  return { message: outcome.error?.message || FITTING_FAILED_MESSAGE, code: outcome.error?.code ?? null };
}

/** The failure of a thrown error: its message, else its text. */
export function thrownFailure(error: unknown): FittingFailure {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return { message: message || FITTING_FAILED_MESSAGE };
}

/** Whether the failure is shown as FITTING_TIMEOUT rather than by its own text. */
export function readsAsTimeout({ message, code }: FittingFailure): boolean {
  return code === AI_SERVICE_TIMEOUT || /502|504|timeout|failed/i.test(message);
}

// The operator check in front of the settings panel while an account is
// signed in: the account's password, verified by the back end's sign-in
// operation. The check only verifies. The token it may be answered with is
// dropped at once, the auth store is not touched, and the password is neither
// kept nor logged.
//
// Consecutive wrong answers make the next try wait longer; the count lives in
// memory for the run of the interface (closing and reopening the panel does
// not reset it) and a right password clears it.

import { create } from 'zustand';
import { sendOperation } from '../../backend/transport';
import { AUTH_CALL_TIMEOUT_MS, failureText } from '../../frame/stores/authStore';

/** Wait before the next try after 1, 2, 3, … consecutive wrong answers; the last entry repeats. */
export const GATE_BACKOFF_MS = [0, 0, 2000, 5000, 15000, 30000] as const;

export function backoffAfter(failures: number): number {
  if (failures <= 0) return 0;
  return GATE_BACKOFF_MS[Math.min(failures, GATE_BACKOFF_MS.length) - 1];
}

export interface GateAttempts {
  /** Consecutive wrong answers. */
  failures: number;
  /** No try before this time (ms since the epoch). */
  retryAt: number;
}

export const useGateAttempts = create<GateAttempts>()(() => ({ failures: 0, retryAt: 0 }));

export type PasswordCheck =
  | { ok: true }
  /** `errorCode`: the back end's refusal (counted towards the wait) or the failure of the call (not counted). */
  | { ok: false; errorCode: string };

/** Asks the back end whether `password` is the password of the account `email`. */
export async function verifyOperatorPassword(email: string, password: string): Promise<PasswordCheck> {
  let answer;
  try {
    ({ login: answer } = await sendOperation('Login', { email, password }, { timeoutMs: AUTH_CALL_TIMEOUT_MS }));
  } catch (error) {
    // Unreachable or failing back end: no answer about the password, so no wait either.
    console.warn('[Settings] The operator check could not reach the back end');
    return { ok: false, errorCode: failureText(error) || 'NETWORK_ERROR' };
  }
  if (answer?.success && answer.token) {
    useGateAttempts.setState({ failures: 0, retryAt: 0 });
    return { ok: true };
  }
  const failures = useGateAttempts.getState().failures + 1;
  useGateAttempts.setState({ failures, retryAt: Date.now() + backoffAfter(failures) });
  return { ok: false, errorCode: answer?.message || 'AUTH_FAILED' };
}

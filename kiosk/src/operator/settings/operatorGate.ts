// The operator check in front of the settings panel while an account is
// signed in: the account's password, verified by the back end's sign-in
// operation. The check only verifies. The token it may be answered with is
// dropped at once, the sign-in is left as it is, and the password is neither
// kept nor logged.
//
// While the back end cannot be reached (no network, or no answer in time) the
// password is checked against the verifier of the last accepted one that the
// auth store keeps with the sign-in, so the operator can still change the
// language or sound, reset, record or leave an offline kiosk. Without a usable
// verifier the check says the back end is needed. The back end's answer wins
// whenever there is one: a right password renews the verifier (with a new
// salt); a refused one that the verifier still accepts (the password was
// changed elsewhere) removes it.
//
// Consecutive wrong answers, from the back end or the verifier, make the next
// try wait longer; the count lives in memory for the run of the interface
// (closing and reopening the panel does not reset it) and a right password
// clears it.

import { create } from 'zustand';
import { sendOperation } from '../../backend/transport';
import { AUTH_CALL_TIMEOUT_MS, failureText, isUnreachableFailure, useAuthStore } from '../../frame/stores/authStore';
import { checkPasswordVerifier, makePasswordVerifier } from '../../frame/stores/passwordVerifier';

/** The check's answer when the back end cannot be reached and no verifier can stand in for it. */
export const GATE_NEEDS_BACKEND = 'GATE_NEEDS_BACKEND';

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

function passed(): PasswordCheck {
  useGateAttempts.setState({ failures: 0, retryAt: 0 });
  return { ok: true };
}

function refused(errorCode: string): PasswordCheck {
  const failures = useGateAttempts.getState().failures + 1;
  useGateAttempts.setState({ failures, retryAt: Date.now() + backoffAfter(failures) });
  return { ok: false, errorCode };
}

/** Puts `passwordVerifier` into the sign-in of `token`, unless that sign-in has ended meanwhile. */
function storeVerifier(token: string | null, passwordVerifier: string | null): void {
  const auth = useAuthStore.getState();
  if (auth.isLoggedIn && auth.token === token) auth.setAuth({ passwordVerifier });
}

/**
 * Whether `password` is the password of the account `email`: asked of the back
 * end, or, when it cannot be reached, checked against the stored verifier.
 */
export async function verifyOperatorPassword(email: string, password: string): Promise<PasswordCheck> {
  const { token, passwordVerifier } = useAuthStore.getState();
  let answer;
  try {
    ({ login: answer } = await sendOperation('Login', { email, password }, { timeoutMs: AUTH_CALL_TIMEOUT_MS }));
  } catch (error) {
    if (!isUnreachableFailure(error)) {
      // The back end answered with a failure: no answer about the password, so no wait either.
      console.warn('[Settings] The operator check failed on the back end');
      return { ok: false, errorCode: failureText(error) || 'NETWORK_ERROR' };
    }
    console.warn('[Settings] The back end cannot be reached; checking the password on this kiosk');
    const verdict = await checkPasswordVerifier(passwordVerifier, password);
    if (verdict === 'match') return passed();
    if (verdict === 'mismatch') return refused('AUTH_FAILED');
    return { ok: false, errorCode: GATE_NEEDS_BACKEND };
  }
  // The verifier is renewed, or dropped, after the answer is given: the slow hash holds nobody up.
  if (answer?.success && answer.token) {
    void makePasswordVerifier(password).then((renewed) => storeVerifier(token, renewed));
    return passed();
  }
  if (answer?.message === 'AUTH_FAILED') {
    // A wrong-password answer for a password the verifier accepts: it was changed elsewhere.
    void checkPasswordVerifier(passwordVerifier, password).then((verdict) => {
      if (verdict === 'match') storeVerifier(token, null);
    });
  }
  return refused(answer?.message || 'AUTH_FAILED');
}

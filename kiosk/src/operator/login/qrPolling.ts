// QR sign-in: the address the code encodes, and the polling of a pending
// session while the QR tab is shown.

import { useEffect, useRef } from 'react';

export const QR_POLL_FAST_MS = 2000;
export const QR_POLL_SLOW_MS = 8000;
/** Polls made at the fast pace before slowing down. */
export const QR_FAST_POLLS = 15;

/** The administration site's approval page for a session, as the QR code encodes it. */
export function qrLoginAddress(sessionId: string): string {
  const site = String(import.meta.env.ADMIN_SITE_URL ?? '').trim().replace(/\/+$/, '');
  return `${site}/qr-login?id=${encodeURIComponent(sessionId)}`;
}

/** Wait before the next poll when `pollsMade` polls of the session have finished. */
export function qrPollDelay(pollsMade: number): number {
  return pollsMade < QR_FAST_POLLS ? QR_POLL_FAST_MS : QR_POLL_SLOW_MS;
}

/**
 * Polls while a session is held and pending: the first poll 2 s after the
 * session appears, each next one counted from the end of the previous poll,
 * 2 s apart for the first 15 polls and 8 s apart after that. `poll` resolves
 * true when it signed the kiosk in, which ends the polling. A new session
 * starts the count again; no session, another status or unmounting stops it.
 */
export function useQrSessionPolling(sessionId: string | null, pending: boolean, poll: () => Promise<boolean>): void {
  const pollRef = useRef(poll);
  useEffect(() => {
    pollRef.current = poll;
  });

  useEffect(() => {
    if (!sessionId || !pending) return;
    let stopped = false;
    let made = 0;
    let timer: ReturnType<typeof setTimeout>;
    const schedule = () => {
      timer = setTimeout(run, qrPollDelay(made));
    };
    const run = async () => {
      let signedIn = false;
      try {
        signedIn = await pollRef.current();
      } catch (error) {
        console.warn('[QrLogin] Poll failed:', error);
      }
      made += 1;
      if (!stopped && !signedIn) schedule();
    };
    schedule();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [sessionId, pending]);
}

// Operator services that run from the start of the interface, whatever screen
// is shown:
// - the position refresh: at once, every 10 minutes and whenever the machine
//   comes back online, so that device records carry a recent position;
// - the device heartbeat: 1 s after start, then every minute and whenever the
//   machine comes back online. While an operator is signed in it tells the back
//   end this kiosk is alive; when the back end no longer knows the device as
//   linked to the account (released on the administration site, account
//   suspended) the kiosk is logged out. A heartbeat that fails (no network, a
//   rejected token, no answer within `AUTH_CALL_TIMEOUT_MS`) changes nothing.
//
// The frame starts them once with `startOperatorServices`; the function it
// returns stops every timer and listener (the frame never needs it; tests do).

import { buildHeartbeatIdentity, collectDeviceIdentity, refreshLocation } from '../backend/deviceIdentity';
import { sendOperation } from '../backend/transport';
import { AUTH_CALL_TIMEOUT_MS, authReady, failureText, useAuthStore } from '../frame/stores/authStore';
import { oneAtATime } from '../frame/stores/oneAtATime';

export const LOCATION_REFRESH_MS = 600_000;
export const FIRST_HEARTBEAT_DELAY_MS = 1000;
export const HEARTBEAT_INTERVAL_MS = 60_000;

/** Refreshes the cached position; failures are of no consequence. */
export async function refreshPosition(): Promise<void> {
  try {
    await refreshLocation();
  } catch {
    // The next refresh tries again; identity records go without a position meanwhile.
  }
}

/**
 * One heartbeat; logs the kiosk out when the back end no longer counts the
 * device as linked. A heartbeat asked for while one is on its way (the timer
 * meeting the return online) joins it.
 */
export const sendHeartbeat = oneAtATime(heartbeatOnce);

async function heartbeatOnce(): Promise<void> {
  await authReady();
  const { isLoggedIn, token, hwidHash, macHash } = useAuthStore.getState();
  if (!isLoggedIn || !token) return;
  try {
    const identity =
      hwidHash && macHash ? await buildHeartbeatIdentity({ hwidHash, macHash }) : await collectDeviceIdentity();
    const { resolveOrRegisterDevice: answer } = await sendOperation(
      'ResolveOrRegisterDevice',
      { input: { ...identity, isHeartbeat: true } },
      { token, timeoutMs: AUTH_CALL_TIMEOUT_MS },
    );
    if (answer?.success && answer.message !== 'DEVICE_UNLINKED') return;
    // The sign-in this heartbeat spoke for has already ended (or been replaced).
    if (useAuthStore.getState().token !== token) return;
    console.warn('[Auth] Device is unlinked from the server. Forcing logout.');
    await useAuthStore.getState().logout();
  } catch (error) {
    console.warn('[Auth] Heartbeat failed:', failureText(error));
  }
}

/** Starts the position refresh and the heartbeat; returns what stops them. */
export function startOperatorServices(): () => void {
  const onOnline = () => {
    void refreshPosition();
    void sendHeartbeat();
  };

  void refreshPosition();
  const locationTimer = setInterval(() => void refreshPosition(), LOCATION_REFRESH_MS);
  let heartbeatTimer: ReturnType<typeof setInterval> | undefined;
  const firstHeartbeat = setTimeout(() => {
    void sendHeartbeat();
    heartbeatTimer = setInterval(() => void sendHeartbeat(), HEARTBEAT_INTERVAL_MS);
  }, FIRST_HEARTBEAT_DELAY_MS);
  window.addEventListener('online', onOnline);

  return () => {
    clearInterval(locationTimer);
    clearTimeout(firstHeartbeat);
    clearInterval(heartbeatTimer);
    window.removeEventListener('online', onOnline);
  };
}

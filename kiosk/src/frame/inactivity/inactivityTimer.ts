// Inactivity return: after a period without input the kiosk goes back to the
// standby screen. Taps and key presses restart the countdown at once; pointer
// movement, scrolling and touches restart it at most once per 250 ms, so a
// stream of mouse events costs one timer restart per quarter second.

export const IMMEDIATE_EVENTS = ['pointerdown', 'keypress', 'click'] as const;
export const THROTTLED_EVENTS = ['mousemove', 'scroll', 'touchstart'] as const;
export const THROTTLE_MS = 250;

/** Paths on which the kiosk never returns by itself. */
export const IDLE_EXEMPT_PATHS: readonly string[] = ['/', '/login'];

export function isIdleWatched(path: string, enabled: boolean): boolean {
  return enabled && !IDLE_EXEMPT_PATHS.includes(path);
}

/**
 * Starts watching `target` for input; calls `onIdle` once `timeoutMs` pass
 * without any. Returns the stop function, which removes every listener and timer.
 */
export function watchInactivity(target: EventTarget, timeoutMs: number, onIdle: () => void): () => void {
  let idleTimer: ReturnType<typeof setTimeout> | undefined;
  let throttleTimer: ReturnType<typeof setTimeout> | undefined;

  const restart = () => {
    clearTimeout(idleTimer);
    idleTimer = setTimeout(onIdle, timeoutMs);
  };
  const restartSoon = () => {
    if (throttleTimer !== undefined) return;
    throttleTimer = setTimeout(() => {
      throttleTimer = undefined;
      restart();
    }, THROTTLE_MS);
  };

  const options = { capture: true, passive: true } as const;
  for (const name of IMMEDIATE_EVENTS) target.addEventListener(name, restart, options);
  for (const name of THROTTLED_EVENTS) target.addEventListener(name, restartSoon, options);
  restart();

  return () => {
    clearTimeout(idleTimer);
    clearTimeout(throttleTimer);
    for (const name of IMMEDIATE_EVENTS) target.removeEventListener(name, restart, options);
    for (const name of THROTTLED_EVENTS) target.removeEventListener(name, restartSoon, options);
  };
}

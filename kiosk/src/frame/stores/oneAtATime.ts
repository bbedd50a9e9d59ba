// One run at a time: while a run of an operation is on its way, calling it
// again joins that run instead of starting another (a double tap sends one
// request, overlapping timers do the work once). The next call after the run
// has settled starts a new one.

/** `run`, made to share its run in flight with every call made meanwhile (whatever their arguments). */
export function oneAtATime<A extends unknown[], R>(run: (...args: A) => Promise<R>): (...args: A) => Promise<R> {
  let running: Promise<R> | null = null;
  return (...args) => {
    running ??= run(...args).finally(() => {
      running = null;
    });
    return running;
  };
}

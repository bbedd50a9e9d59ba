// The estimated progress shown while the back end works on something whose
// end the kiosk cannot see coming (a fitting, a video, the style looks): it
// climbs quickly at first and ever more slowly, stops short of the end, and
// only the work's own end takes it to 100.

/** Progress never climbs past this while the work runs. */
export const PROGRESS_CEILING = 95;
/** The smallest step a tick makes. */
export const MIN_PROGRESS_STEP = 0.1;

export interface ProgressCurve {
  tickMs: number;
  /** Step of one tick before the band's factor. */
  step: number;
  /** Factor of the step while the progress is below each limit, lowest limit first. */
  bands: readonly (readonly [below: number, factor: number])[];
  /** Factor from the last limit on. */
  finalFactor: number;
}

/** Tick of an estimate made from an expected time. */
export const EXPECTED_TIME_TICK_MS = 180;
/** Share of the bar the expected time is spread over. */
const EXPECTED_SPAN = 92;

/**
 * The estimate for work expected to take `expectedMs`: every 180 ms the share
 * of 92 % that one tick of the expected time makes, twice that below 20 %,
 * 1.2 times below 50 %, 0.8 times below 80 % and 0.4 times above.
 */
export function expectedTimeCurve(expectedMs: number): ProgressCurve {
  const ticks = Math.max(expectedMs, EXPECTED_TIME_TICK_MS) / EXPECTED_TIME_TICK_MS;
  return {
    tickMs: EXPECTED_TIME_TICK_MS,
    step: EXPECTED_SPAN / ticks,
    bands: [
      [20, 2],
      [50, 1.2],
      [80, 0.8],
    ],
    finalFactor: 0.4,
  };
}

/** The progress one tick after `p`. */
export function advanceProgress(p: number, curve: ProgressCurve): number {
  const factor = curve.bands.find(([below]) => p < below)?.[1] ?? curve.finalFactor;
  return Math.min(PROGRESS_CEILING, p + Math.max(MIN_PROGRESS_STEP, curve.step * factor));
}

/**
 * Starts a ticker at 0: `onProgress` hears 0 at once, then every tick's value
 * until the returned stop is called. It stops ticking at the ceiling by itself.
 */
export function startProgress(curve: ProgressCurve, onProgress: (p: number) => void): () => void {
  let p = 0;
  onProgress(p);
  const timer = setInterval(() => {
    p = advanceProgress(p, curve);
    onProgress(p);
    if (p >= PROGRESS_CEILING) clearInterval(timer);
  }, curve.tickMs);
  return () => clearInterval(timer);
}

// The fitting progress as the shopper sees it: an estimate that follows the
// kiosk's recent fitting times, fast at first and slowing towards the end,
// with the caption and the waiting picture that belong to each stretch.

import { msgKey } from '../../frame/i18n/translate';

/** How often the estimate moves, in ms. */
export const PROGRESS_TICK_MS = 180;
/** The estimate never passes this; only the finished job sets 100. */
export const PROGRESS_CEILING = 95;
/** Share of the bar the expected time is spread over. */
const EXPECTED_SPAN = 92;
const MIN_STEP = 0.1;

/** Pace against the expected time in each stretch: quick first, slow last. */
function pace(progress: number): number {
  if (progress < 20) return 2;
  if (progress < 50) return 1.2;
  if (progress < 80) return 0.8;
  return 0.4;
}

/** The estimate one tick after `progress`, for a job expected to take `expectedMs`. */
export function advanceProgress(progress: number, expectedMs: number): number {
  const ticks = Math.max(expectedMs, PROGRESS_TICK_MS) / PROGRESS_TICK_MS;
  const step = Math.max((EXPECTED_SPAN / ticks) * pace(progress), MIN_STEP);
  return Math.min(progress + step, PROGRESS_CEILING);
}

const CAPTIONS = [
  [85, msgKey('FITTING_STEP_ALMOST_DONE')],
  [60, msgKey('FITTING_STEP_FIRST_LOOK')],
  [40, msgKey('FITTING_STEP_GENERATE_AI')],
  [20, msgKey('FITTING_STEP_ANALYZE_BODY')],
  [0, msgKey('FITTING_STEP_CHECK_STYLE')],
] as const;

/** The message key of the step caption at `progress`. */
export function stepCaption(progress: number): string {
  return (CAPTIONS.find(([from]) => progress >= from) ?? CAPTIONS[CAPTIONS.length - 1])[1];
}

export type WaitingLayer = 'dots' | 'loader1' | 'loader2' | 'video';

/** The waiting picture over the model at `progress`. */
export function waitingLayer(progress: number): WaitingLayer {
  if (progress < 15) return 'dots';
  if (progress < 40) return 'loader1';
  if (progress < 60) return 'loader2';
  return 'video';
}

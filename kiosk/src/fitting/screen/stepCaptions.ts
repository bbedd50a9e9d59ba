// The fitting screen's step caption for each stretch of the progress.

import { msgKey } from '../../frame/i18n/translate';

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

// The address the result screen's QR code hands to the shopper's phone: that
// of whatever is on show.

import type { ResultOutfit, ResultView } from './viewRules';
import { stagePicture } from './viewRules';

/**
 * First match wins: the video while it plays over the fitted picture; the
 * style suggestion on show; the fitted picture (also while the model picture
 * is shown for comparison); the garment on show. Empty when that is missing.
 */
export function qrAddress(outfit: ResultOutfit, view: ResultView): string {
  if (view.mode === 'result' && view.videoShowing && outfit.videoUrl) return outfit.videoUrl;
  if (view.mode === 'recommend') return outfit.styleSuggestionUrl ?? '';
  if (view.mode === 'result' || view.mode === 'original') return outfit.resultImage ?? '';
  return stagePicture(outfit, view);
}

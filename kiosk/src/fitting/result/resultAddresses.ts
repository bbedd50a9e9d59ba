// Where the result screen leads, and how it rewrites its own address: the side
// trips to body measurement and personal colour carry what brings the shopper
// back to the same result.

import { PERSONAL_COLOR_PATH } from '../../analysis/personalColor/personalColorAddress';
import { MEASURE_PATH } from '../../analysis/measure/measureRoute';

export const RESULT_PATH = '/result';

/** The address parameters the screen reads on entry. */
export interface ResultParams {
  resultId: string | null;
  styleSuggestionUrl: string | null;
  previewMode: string | null;
}

export function readResultParams(search: string): ResultParams {
  const query = new URLSearchParams(search);
  const value = (name: string) => query.get(name) || null;
  return { resultId: value('resultId'), styleSuggestionUrl: value('styleSuggestionUrl'), previewMode: value('previewMode') };
}

/** This screen's address with parameters set (text) or removed (null); the others are kept in place. */
export function resultAddressWith(search: string, changes: Record<string, string | null>): string {
  const query = new URLSearchParams(search);
  for (const [name, value] of Object.entries(changes)) {
    if (value === null) query.delete(name);
    else query.set(name, value);
  }
  const text = query.toString();
  return text ? `${RESULT_PATH}?${text}` : RESULT_PATH;
}

/** The measurement screen, returning to this screen's address (`search` without "?"). */
export function measureAddress(search: string): string {
  const here = search ? `${RESULT_PATH}?${search}` : RESULT_PATH;
  return `${MEASURE_PATH}?returnTo=${encodeURIComponent(here)}`;
}

export interface PersonalColorTripInput {
  /** The model picture's address. */
  modelPicture: string;
  jobCode: string | null;
  styleSuggestionUrl: string | null;
  mode: string;
  /** What the personal-colour store holds. */
  held: { originalImage: string | null; analysisId: string | null; hasResult: boolean };
}

export interface PersonalColorTrip {
  address: string;
  /** The picture to analyse, when the store holds another one. */
  newPicture: string | null;
}

/**
 * The personal-colour screen for the model picture: the held analysis is
 * reopened when it is of this picture; otherwise a new one starts. The job
 * code, and a style suggestion on show with the mode, come back with the
 * shopper.
 */
export function personalColorTrip(input: PersonalColorTripInput): PersonalColorTrip {
  const { modelPicture, jobCode, styleSuggestionUrl, mode, held } = input;
  let extras = jobCode ? `&resultId=${encodeURIComponent(jobCode)}` : '';
  if (styleSuggestionUrl) extras += `&styleSuggestionUrl=${encodeURIComponent(styleSuggestionUrl)}&previewMode=${encodeURIComponent(mode)}`;
  if (held.originalImage === modelPicture && held.hasResult && held.analysisId) {
    return { address: `${PERSONAL_COLOR_PATH}?analysisId=${encodeURIComponent(held.analysisId)}&from=result${extras}`, newPicture: null };
  }
  return {
    address: `${PERSONAL_COLOR_PATH}?from=result${extras}`,
    newPicture: held.originalImage === modelPicture ? null : modelPicture,
  };
}

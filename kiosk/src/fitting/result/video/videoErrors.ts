// What the video error dialog says: a refusal code the kiosk knows maps to a
// message key; any other text (a key of the dictionary, a back-end sentence,
// a failure of the request) goes to the dictionary as it came.

import { msgKey } from '../../../frame/i18n';

const VIDEO_ERROR_KEYS: Readonly<Record<string, string>> = {
  // The back end holds no finished fitting behind the picture on show.
  JOB_NOT_FOUND: msgKey('FITTING_VIDEO_GEN_REQUIRED'),
  JOB_NOT_COMPLETED: msgKey('FITTING_VIDEO_GEN_REQUIRED'),
};

/** The text to look up for a video error. */
export function videoErrorKey(error: string): string {
  return Object.prototype.hasOwnProperty.call(VIDEO_ERROR_KEYS, error) ? VIDEO_ERROR_KEYS[error] : error;
}

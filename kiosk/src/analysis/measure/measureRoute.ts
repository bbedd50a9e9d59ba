// Where the measurement screen leads: back and on to its "returnTo" address
// (the selection screen by default), and to the capture screen for a front
// photo that comes back here.

import { isLocalPath } from '../../capture/screen/captureTarget';

export const MEASURE_PATH = '/measure';
export const DEFAULT_RETURN_TO = '/selection';

/** The "returnTo" of the screen's query when it is one of the kiosk's own addresses, else the selection screen. */
export function measureReturnTo(search: string): string {
  const returnTo = new URLSearchParams(search).get('returnTo');
  return returnTo && isLocalPath(returnTo) ? returnTo : DEFAULT_RETURN_TO;
}

/** Opened from the result screen, the screen only confirms; elsewhere it offers retry and continue. */
export const returnsToResult = (returnTo: string): boolean => returnTo.includes('/result');

/** The capture screen taking a front photo and coming back to this screen's address (`search` without "?"). */
export function frontPhotoCaptureAddress(search: string): string {
  const here = search ? `${MEASURE_PATH}?${search}` : MEASURE_PATH;
  return `/camera?${new URLSearchParams({ target: 'user', returnTo: here, pose: 'front' })}`;
}

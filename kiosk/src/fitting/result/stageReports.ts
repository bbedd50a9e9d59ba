// What the stage remembers for the whole visit: which pictures have already
// loaded once (they show without the loading veil again), and which render
// reports have been sent for which job. A new visit forgets both.

import type { VirtualFittingApi } from '../job/virtualFittingApi';
import { registerVisitStore, useFittingSession } from '../session/fittingSession';

export const RESULT_RENDERED = 'RESULT_RENDERED';
export const RESULT_RENDER_FAILED = 'RESULT_RENDER_FAILED';

const loadedPictures = new Set<string>();
const sentReports = new Set<string>();

registerVisitStore({
  reset: () => {
    loadedPictures.clear();
    sentReports.clear();
  },
});

export const hasLoadedOnce = (address: string): boolean => loadedPictures.has(address);

export function markLoaded(address: string): void {
  loadedPictures.add(address);
}

export type ReportSender = Pick<VirtualFittingApi, 'appendEvents'>;

/**
 * Reports that the fitted picture showed ("RESULT_RENDERED", "SUCCESS") or
 * failed to show ("RESULT_RENDER_FAILED", "FAILED") for a job: at most once
 * each per job code in a visit, recorded in the fitting trace and sent at
 * once. Nothing is reported without a job code; a failed send is ignored.
 */
export function reportRender(api: ReportSender, jobCode: string | null, shown: boolean): void {
  if (!jobCode) return;
  const name = shown ? RESULT_RENDERED : RESULT_RENDER_FAILED;
  const key = `${name}\n${jobCode}`;
  if (sentReports.has(key)) return;
  sentReports.add(key);
  let event;
  try {
    event = useFittingSession.getState().recordFittingTraceEvent(name, { outcome: shown ? 'SUCCESS' : 'FAILED' });
  } catch (error) {
    console.error('[Result] Could not record the render event:', error);
    return;
  }
  api.appendEvents(jobCode, [event]).catch(() => undefined);
}

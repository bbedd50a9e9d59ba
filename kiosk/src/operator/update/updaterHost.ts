// The desktop host's updater, seen from the page. The host answers each call
// at once with a job id and reports the outcome later as events:
//   "updater:check" {timeout}           -> {id}; then "updater:check-done" {id, available, …} or {id, error}
//   "updater:download_and_install" {id} -> {id}; then "updater:progress" {id, event, data} …,
//                                                  "updater:install-done" {id} or {id, error}
// The release found by a check stays with the host until the next check,
// which discards it; there is nothing to release from the page.

import { hostBridge } from '../../backend/host';
import { NOT_DESKTOP_APP, type DownloadEvent } from './updateRules';

export const CHECK_DONE_EVENT = 'updater:check-done';
export const PROGRESS_EVENT = 'updater:progress';
export const INSTALL_DONE_EVENT = 'updater:install-done';

/** A release newer than the running version, as the host's check found it. */
export interface UpdateHandle {
  /** The host's id of the check that found it; the download names it. */
  id: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

interface JobPayload {
  id?: unknown;
  error?: unknown;
  [field: string]: unknown;
}

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/**
 * Starts one updater job and waits for its closing event. Events are listened
 * to before the job starts; any that arrive before its id is known are held
 * and sorted out once it is.
 */
async function runJob(
  cmd: string,
  args: Record<string, unknown>,
  doneEvent: string,
  progress?: { event: string; onPayload(payload: JobPayload): void },
): Promise<JobPayload> {
  const bridge = hostBridge();
  if (!bridge) throw new Error(NOT_DESKTOP_APP);

  let jobId: number | undefined;
  const early: Array<{ event: string; payload: JobPayload }> = [];
  let finish!: (payload: JobPayload) => void;
  const done = new Promise<JobPayload>((resolve) => {
    finish = resolve;
  });
  const deliver = (event: string, payload: JobPayload) => {
    if (jobId === undefined) {
      early.push({ event, payload });
      return;
    }
    if (payload?.id !== jobId) return;
    if (event === doneEvent) finish(payload);
    else progress?.onPayload(payload);
  };

  const stops: Array<() => void> = [];
  try {
    stops.push(await bridge.listen<JobPayload>(doneEvent, (e) => deliver(doneEvent, e.payload)));
    if (progress) stops.push(await bridge.listen<JobPayload>(progress.event, (e) => deliver(progress.event, e.payload)));
    const started = await bridge.invoke<{ id?: unknown }>(cmd, args);
    if (typeof started?.id !== 'number') throw new Error(`${cmd}: the host gave no job id`);
    jobId = started.id;
    for (const held of early.splice(0)) deliver(held.event, held.payload);
    const outcome = await done;
    if (typeof outcome.error === 'string') throw new Error(outcome.error);
    return outcome;
  } finally {
    for (const stop of stops) stop();
  }
}

/** Asks the host whether a newer release exists: its handle, or null when the running version is current. */
export async function checkForUpdate(timeoutMs: number): Promise<UpdateHandle | null> {
  const outcome = await runJob('updater:check', { timeout: timeoutMs }, CHECK_DONE_EVENT);
  if (outcome.available !== true) return null;
  return {
    id: outcome.id as number,
    currentVersion: textOrNull(outcome.currentVersion) ?? '',
    version: textOrNull(outcome.version) ?? '',
    date: textOrNull(outcome.date),
    body: textOrNull(outcome.body),
    rawJson: outcome.rawJson ?? null,
  };
}

/**
 * Has the host download, verify and install the release of `handle`,
 * reporting progress on the way. On Windows the host hands over to the
 * installer and exits, so this never returns there.
 */
export async function downloadAndInstall(handle: UpdateHandle, onProgress: (report: DownloadEvent) => void): Promise<void> {
  await runJob('updater:download_and_install', { id: handle.id }, INSTALL_DONE_EVENT, {
    event: PROGRESS_EVENT,
    onPayload: (payload) => {
      if (payload.event === 'Started' || payload.event === 'Progress' || payload.event === 'Finished') {
        onProgress({ event: payload.event, data: payload.data } as DownloadEvent);
      }
    },
  });
}

// The arithmetic of a software update: download progress, failure texts and
// the version comparison of the Android build.

/** The failure code for an update asked for outside the desktop (and Android) shell. */
export const NOT_DESKTOP_APP = 'NOT_DESKTOP_APP';

/** The failure text when a failure carries none. */
export const UPDATE_FAILED = 'Failed to update';

/** A progress report of the host's download and install. */
export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface DownloadTally {
  /** Bytes received so far. */
  received: number;
  /** The download's size when the server stated it. */
  total: number | null;
  /** Percentage shown, 0 to 100. */
  progress: number;
}

export const NO_DOWNLOAD: Readonly<DownloadTally> = Object.freeze({ received: 0, total: null, progress: 0 });

const KNOWN_SIZE_CAP = 99;
const UNKNOWN_SIZE_CAP = 95;
const UNKNOWN_SIZE_STEP = 5;

const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0);

/**
 * The tally after one progress report. With a known size the percentage
 * follows the bytes but stays below 100 until the download has finished;
 * without one it creeps up by 5 per chunk, at most to 95.
 */
export function tallyDownload(tally: DownloadTally, report: DownloadEvent): DownloadTally {
  switch (report.event) {
    case 'Started': {
      const total = count(report.data?.contentLength);
      return { received: 0, total: total || null, progress: 0 };
    }
    case 'Progress': {
      const received = tally.received + count(report.data?.chunkLength);
      const progress = tally.total
        ? Math.min(KNOWN_SIZE_CAP, Math.round((100 * received) / tally.total))
        : Math.min(UNKNOWN_SIZE_CAP, tally.progress + UNKNOWN_SIZE_STEP);
      return { received, total: tally.total, progress };
    }
    case 'Finished':
      return { ...tally, progress: 100 };
    default:
      return tally;
  }
}

/**
 * The text an update failure is shown with: `NOT_DESKTOP_APP` when the shell
 * says the updater works only in the desktop application, the failure's own
 * message otherwise, and "Failed to update" when it carries no text.
 */
export function normaliseUpdateError(error: unknown): string {
  let message: string | undefined;
  if (typeof error === 'string') message = error;
  else if (error instanceof Error) message = error.message;
  else if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    message = (error as { message: string }).message;
  }
  if (!message) return UPDATE_FAILED;
  return message.includes(NOT_DESKTOP_APP) ? NOT_DESKTOP_APP : message;
}

function versionParts(version: string): number[] {
  return version
    .trim()
    .replace(/^[vV]/, '')
    .split('.')
    .map((part) => (/^\d+$/.test(part.trim()) ? Number(part.trim()) : 0));
}

/**
 * Whether `release` is newer than `current`: both without a leading "v",
 * compared number by number from the left, a part that is missing or not a
 * number counting as 0.
 */
export function isNewerVersion(release: string, current: string): boolean {
  const a = versionParts(release);
  const b = versionParts(current);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}

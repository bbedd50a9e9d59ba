// The update store: what the operator sees of a software update. Held in
// memory for one page load; no check runs on its own.
//
// Inside the desktop shell the host's updater checks, downloads, verifies and
// installs; inside the Android shell the back end names the latest Android
// release and its address opens in the system browser; in a plain browser
// every request ends in `NOT_DESKTOP_APP`.

import { create } from 'zustand';
import { getAppVersion, getPlatform } from '../../backend/deviceIdentity';
import { invokeHost } from '../../backend/host';
import { sendOperation } from '../../backend/transport';
import { checkForUpdate, downloadAndInstall, type UpdateHandle } from './updaterHost';
import { isNewerVersion, normaliseUpdateError, NOT_DESKTOP_APP, NO_DOWNLOAD, tallyDownload } from './updateRules';

export const CHECK_TIMEOUT_MS = 30_000;
/** Pause between a finished install and the restart, so the last progress is seen. */
export const RESTART_DELAY_MS = 1000;

export interface AvailableUpdate {
  currentVersion: string;
  version: string;
  body: string | null;
  date: string | null;
  /** Android only: where the release is downloaded. */
  url?: string;
}

export interface UpdateState {
  currentVersion: string;
  availableUpdate: AvailableUpdate | null;
  /** The host's handle of the found release (desktop shell only). */
  pendingUpdate: UpdateHandle | null;
  isChecking: boolean;
  isDownloading: boolean;
  /** 0 to 100. */
  downloadProgress: number;
  /** The last check found nothing newer. */
  isUpToDate: boolean;
  /** The update dialog is open. */
  isNoticeVisible: boolean;
  /** The last failure's text, or `NOT_DESKTOP_APP`. */
  error: string | null;
}

export interface UpdateStore extends UpdateState {
  /** Checks for a release; with `showNotice`, a no-update result and failures open the dialog too. */
  checkUpdate(showNotice?: boolean): Promise<void>;
  /** Downloads and installs the found release, then restarts. */
  installUpdate(): Promise<void>;
  setCurrentVersion(version: string): void;
  /** Closes the dialog and forgets the last failure and up-to-date result. */
  clearNotice(): void;
  /** Replaces `currentVersion` with the running application's version, once the shell says it. */
  loadCurrentVersion(): Promise<void>;
}

export const INITIAL_UPDATE_STATE: Readonly<UpdateState> = Object.freeze({
  currentVersion: '0.1.0',
  availableUpdate: null,
  pendingUpdate: null,
  isChecking: false,
  isDownloading: false,
  downloadProgress: 0,
  isUpToDate: false,
  isNoticeVisible: false,
  error: null,
});

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Opens an address outside the kiosk's own page (the Android shell hands it to the system browser). */
function openExternally(url: string): void {
  window.open(url, '_blank', 'noopener');
}

// Only the newest check may write its answer.
let checkRound = 0;

export const useUpdateStore = create<UpdateStore>()((set, get) => {
  const upToDate = (showNotice: boolean) => set({ isChecking: false, isUpToDate: true, isNoticeVisible: showNotice });
  const found = (availableUpdate: AvailableUpdate, pendingUpdate: UpdateHandle | null) =>
    set({ isChecking: false, availableUpdate, pendingUpdate, isNoticeVisible: true });

  return {
    ...INITIAL_UPDATE_STATE,

    async checkUpdate(showNotice = false) {
      const round = ++checkRound;
      // A release found earlier is dropped here; the host drops its own on the new check.
      set({
        isChecking: true,
        error: null,
        isUpToDate: false,
        isNoticeVisible: false,
        availableUpdate: null,
        pendingUpdate: null,
        downloadProgress: 0,
      });
      const current = () => round === checkRound;
      try {
        switch (getPlatform()) {
          case 'DESKTOP': {
            const handle = await checkForUpdate(CHECK_TIMEOUT_MS);
            if (!current()) return;
            if (!handle) upToDate(showNotice);
            else {
              const { currentVersion, version, body, date } = handle;
              found({ currentVersion: currentVersion || get().currentVersion, version, body, date }, handle);
            }
            return;
          }
          case 'ANDROID': {
            const version = await getAppVersion();
            if (version && current()) set({ currentVersion: version });
            const { getLatestRelease: release } = await sendOperation('GetLatestRelease', { platform: 'android' });
            if (!current()) return;
            const currentVersion = get().currentVersion;
            if (!release || !isNewerVersion(release.version, currentVersion)) upToDate(showNotice);
            else {
              found(
                { currentVersion, version: release.version, body: release.notes, date: release.pubDate, url: release.url },
                null,
              );
            }
            return;
          }
          default:
            set({ isChecking: false, error: NOT_DESKTOP_APP, isNoticeVisible: showNotice });
        }
      } catch (error) {
        if (current()) set({ isChecking: false, error: normaliseUpdateError(error), isNoticeVisible: showNotice });
      }
    },

    async installUpdate() {
      const { availableUpdate, pendingUpdate, isDownloading } = get();
      if (isDownloading) return;
      const platform = getPlatform();
      if (platform === 'ANDROID') {
        if (!availableUpdate?.url) return;
        set({ isDownloading: true, downloadProgress: 50 });
        try {
          openExternally(availableUpdate.url);
          set({ isDownloading: false, downloadProgress: 100, isNoticeVisible: false });
        } catch (error) {
          set({ isDownloading: false, error: normaliseUpdateError(error), isNoticeVisible: true });
        }
        return;
      }
      if (platform !== 'DESKTOP') {
        set({ error: NOT_DESKTOP_APP, isNoticeVisible: true });
        return;
      }
      if (!pendingUpdate) return;
      set({ isDownloading: true, downloadProgress: 0, error: null });
      let tally = NO_DOWNLOAD;
      try {
        await downloadAndInstall(pendingUpdate, (report) => {
          tally = tallyDownload(tally, report);
          set({ downloadProgress: tally.progress });
        });
        await wait(RESTART_DELAY_MS);
        await invokeHost('process:restart');
      } catch (error) {
        set({ isDownloading: false, error: normaliseUpdateError(error), isNoticeVisible: true });
      }
    },

    setCurrentVersion: (currentVersion) => set({ currentVersion }),

    clearNotice: () => set({ isNoticeVisible: false, error: null, isUpToDate: false }),

    async loadCurrentVersion() {
      const version = await getAppVersion();
      if (version) set({ currentVersion: version });
    },
  };
});

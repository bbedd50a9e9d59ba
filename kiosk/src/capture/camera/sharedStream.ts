// The one camera stream every screen shares: found again by label, opened
// once for the chosen camera, handed to every caller, and released explicitly.
//
// An opening that is superseded while in flight (by a release, or by an
// opening for another camera) stops its stream when it arrives and never
// becomes the shared stream; its callers get a CameraOpeningSuperseded error.

import { useSettingsStore } from '../../frame/stores/settingsStore';
import { cameraMedia, isStreamLive, listDevicesWithLabels, stopStream, videoInputs } from './media';
import { isSubstitute, openCameraStream } from './openCameraStream';

/** Pause between giving a camera back and opening one, so the device is free again. */
export const REOPEN_PAUSE_MS = 300;

export class CameraOpeningSuperseded extends Error {
  constructor() {
    super('The camera opening was superseded');
    this.name = 'CameraOpeningSuperseded';
  }
}

export const isOpeningSuperseded = (error: unknown): boolean => error instanceof CameraOpeningSuperseded;

interface Opening {
  target: string | null;
  result: Promise<MediaStream>;
}

interface SharedState {
  stream: MediaStream | null;
  /** The camera the shared stream shows (null: the default camera). */
  openedFor: string | null;
  opening: Opening | null;
  lastReleaseAt: number | null;
}

const state: SharedState = { stream: null, openedFor: null, opening: null, lastReleaseAt: null };

const settings = () => useSettingsStore.getState();

/**
 * When a camera was chosen by label, finds it again: a camera plugged in anew
 * gets a new device id, and a camera that is gone is forgotten. With labels
 * still hidden the stored choice stays as it is. Failures are ignored.
 */
async function findChosenCamera(logPrefix: string): Promise<void> {
  const label = settings().selectedCameraLabel;
  if (!label) return;
  try {
    const inputs = videoInputs(await listDevicesWithLabels(() => {}));
    if (!inputs.some((device) => device.label)) return;
    const found = inputs.find((device) => device.label === label);
    if (!found) {
      console.warn(`${logPrefix} Camera "${label}" is not connected; using the default camera`);
      settings().setSelectedCameraId(null);
      settings().setSelectedCameraLabel(null);
    } else if (found.deviceId !== settings().selectedCameraId) {
      console.info(`${logPrefix} Camera "${label}" found under a new device id`);
      settings().setSelectedCameraId(found.deviceId);
    }
  } catch (error) {
    console.warn(`${logPrefix} Could not look for the chosen camera:`, error);
  }
}

/** The shared stream for the chosen camera: the open one when it shows that camera, or a new opening. */
export async function getGlobalCameraStream(logPrefix: string): Promise<MediaStream> {
  await findChosenCamera(logPrefix);
  const target = settings().selectedCameraId;

  if (state.stream) {
    if (isStreamLive(state.stream)) {
      if (state.openedFor === target) return state.stream;
      console.info(`${logPrefix} Switching camera`);
      releaseGlobalCameraStream();
    } else {
      stopStream(state.stream); // ended on its own (unplugged): nothing to wait for
      state.stream = null;
      state.openedFor = null;
    }
  }

  if (state.opening) {
    if (state.opening.target === target) return state.opening.result;
    state.opening = null;
  }
  return startOpening(target, logPrefix);
}

function startOpening(target: string | null, logPrefix: string): Promise<MediaStream> {
  let opening: Opening | undefined;
  const current = () => state.opening === opening;
  const result = (async () => {
    await pauseAfterRelease();
    if (!current()) throw new CameraOpeningSuperseded();
    const opened = await openCameraStream(target === null ? {} : { deviceId: target });
    if (!current()) {
      stopStream(opened.stream);
      throw new CameraOpeningSuperseded();
    }
    const reported = opened.settings.deviceId;
    if (target === null && reported && !isSubstitute(opened)) settings().setSelectedCameraId(reported);
    state.stream = opened.stream;
    // The opening may have settled on another camera than the target; the shared stream shows that one.
    state.openedFor = settings().selectedCameraId;
    state.opening = null;
    console.info(`${logPrefix} Camera open: "${opened.label}" ${opened.settings.width ?? 0}×${opened.settings.height ?? 0}`);
    return opened.stream;
  })();
  opening = { target, result };
  state.opening = opening;
  result.catch(() => {
    if (current()) state.opening = null;
  });
  return result;
}

async function pauseAfterRelease(): Promise<void> {
  const media = cameraMedia();
  const since = state.lastReleaseAt === null ? Infinity : media.now() - state.lastReleaseAt;
  if (since < REOPEN_PAUSE_MS) await media.sleep(REOPEN_PAUSE_MS - since);
}

/** Stops the shared stream and forgets it, together with any opening in flight. */
export function releaseGlobalCameraStream(): void {
  const held = state.stream !== null || state.opening !== null;
  stopStream(state.stream);
  state.stream = null;
  state.openedFor = null;
  state.opening = null;
  if (held) state.lastReleaseAt = cameraMedia().now();
}

/** Opens the shared stream ahead of the capture screen. */
export function prewarmCameraStream(): Promise<MediaStream> {
  return getGlobalCameraStream('[Prewarm]');
}

/** Forgets all shared state without touching any stream (tests). */
export function resetSharedCameraState(): void {
  Object.assign(state, { stream: null, openedFor: null, opening: null, lastReleaseAt: null });
}

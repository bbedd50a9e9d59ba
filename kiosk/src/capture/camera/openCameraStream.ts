// Opening a camera: which camera, which sizes in which order, what is kept,
// and the fallbacks down to a black stand-in picture.

import { useSettingsStore } from '../../frame/stores/settingsStore';
import {
  ACCEPTABLE_AREA, CHOSEN_CAMERA_ATTEMPTS, DEFAULT_CAMERA_ATTEMPTS, DEFAULT_CAMERA_PASS_FRAME_RATES,
  buildVideoConstraints, type ResolutionAttempt,
} from './constraints';
import { SUBSTITUTE_HEIGHT, SUBSTITUTE_WIDTH, cameraMedia, stopStream } from './media';

export const SUBSTITUTE_LABEL = 'Mock Camera';
export const SUBSTITUTE_DEVICE_ID = 'mock';
/** Name of the engine's refusal when another program holds the camera. */
export const CAMERA_BUSY_ERROR = 'NotReadableError';

export interface OpenedStream {
  stream: MediaStream;
  /** Width × height from the track's current settings; a missing value counts as 0. */
  area: number;
  settings: MediaTrackSettings;
  label: string;
  /** The device asked for: absent for the default camera, "mock" for the stand-in. */
  deviceId?: string;
}

export interface OpenCameraOptions {
  deviceId?: string;
  facingMode?: string;
}

const LOG = '[Camera]';

function describe(stream: MediaStream, deviceId?: string): OpenedStream {
  const track = stream.getVideoTracks()[0];
  const settings = track?.getSettings() ?? {};
  return { stream, area: (settings.width ?? 0) * (settings.height ?? 0), settings, label: track?.label ?? '', deviceId };
}

export const isSubstitute = (opened: OpenedStream) => opened.deviceId === SUBSTITUTE_DEVICE_ID;

function substitute(): OpenedStream {
  const stream = cameraMedia().createSubstituteStream();
  const settings: MediaTrackSettings = { width: SUBSTITUTE_WIDTH, height: SUBSTITUTE_HEIGHT, frameRate: 30 };
  return { stream, area: SUBSTITUTE_WIDTH * SUBSTITUTE_HEIGHT, settings, label: SUBSTITUTE_LABEL, deviceId: SUBSTITUTE_DEVICE_ID };
}

const request = (video: MediaTrackConstraints) => cameraMedia().getUserMedia({ video, audio: false });

const errorName = (error: unknown) => (error as { name?: unknown } | null)?.name;

/** A chosen camera at the first of its sizes that opens, or null when none does. */
async function openChosenCamera(deviceId: string): Promise<OpenedStream | null> {
  for (const { label, width, height, exact } of CHOSEN_CAMERA_ATTEMPTS) {
    try {
      const stream = await request(buildVideoConstraints(width, height, undefined, undefined, exact, deviceId));
      return describe(stream, deviceId);
    } catch (error) {
      console.warn(`${LOG} Camera ${deviceId} refused ${label}:`, error);
    }
  }
  return null;
}

/** Asks the track for the largest size its capabilities offer when that beats the current one; refusals are ignored. */
async function raiseToCapability(opened: OpenedStream, frameRate: number | undefined): Promise<OpenedStream> {
  const track = opened.stream.getVideoTracks()[0];
  const capabilities = typeof track?.getCapabilities === 'function' ? track.getCapabilities() : {};
  const maxWidth = capabilities.width?.max ?? 0;
  const maxHeight = capabilities.height?.max ?? 0;
  if (maxWidth * maxHeight <= opened.area) return opened;
  try {
    await track.applyConstraints(buildVideoConstraints(maxWidth, maxHeight, frameRate, undefined, true));
  } catch {
    try {
      await track.applyConstraints(buildVideoConstraints(maxWidth, maxHeight, frameRate, undefined, false));
    } catch {
      // Keeps the size it opened at.
    }
  }
  return describe(opened.stream, opened.deviceId);
}

/**
 * The default camera: two passes (no frame rate, then 15 per second) over the
 * three sizes, keeping the largest picture and ending as soon as one reaches
 * 1920 × 1080. A camera held by another program fails the whole opening.
 */
async function openDefaultCamera(facingMode?: string): Promise<OpenedStream> {
  let best: OpenedStream | null = null;
  for (const frameRate of DEFAULT_CAMERA_PASS_FRAME_RATES) {
    for (const attempt of DEFAULT_CAMERA_ATTEMPTS) {
      const opened = await tryDefaultSize(attempt, frameRate, facingMode, best);
      if (!opened) continue;
      if (!best || opened.area > best.area) {
        if (best) stopStream(best.stream);
        best = opened;
      } else {
        stopStream(opened.stream);
      }
      if (opened.area >= ACCEPTABLE_AREA) return best;
    }
  }
  if (best) return best;
  console.warn(`${LOG} No camera opened; using the black stand-in picture`);
  return substitute();
}

async function tryDefaultSize(
  { label, width, height, exact }: ResolutionAttempt,
  frameRate: number | undefined,
  facingMode: string | undefined,
  best: OpenedStream | null,
): Promise<OpenedStream | null> {
  let stream: MediaStream;
  try {
    stream = await request(buildVideoConstraints(width, height, frameRate, facingMode, exact));
  } catch (error) {
    if (errorName(error) === CAMERA_BUSY_ERROR) {
      if (best) stopStream(best.stream);
      throw error;
    }
    console.warn(`${LOG} Default camera refused ${label}${frameRate ? ` at ${frameRate} fps` : ''}:`, error);
    return null;
  }
  return raiseToCapability(describe(stream), frameRate);
}

/**
 * Opens the chosen camera (`deviceId`) or the default one. A chosen camera
 * that opens at neither size is forgotten for the default camera; when that
 * yields only the stand-in, the default camera is tried once more facing the
 * environment. The camera-choice fields follow what was actually opened.
 */
export async function openCameraStream(options: OpenCameraOptions = {}): Promise<OpenedStream> {
  const { deviceId, facingMode } = options;
  if (deviceId === undefined) return openDefaultCamera(facingMode);

  const settings = () => useSettingsStore.getState();
  let opened = await openChosenCamera(deviceId);
  if (!opened) {
    console.warn(`${LOG} Chosen camera ${deviceId} did not open; using the default camera`);
    settings().setSelectedCameraId(null);
    settings().setSelectedCameraLabel(null);
    opened = await openDefaultCamera();
  }
  if (isSubstitute(opened)) {
    stopStream(opened.stream);
    settings().setSelectedCameraId(null);
    opened = await openCameraStream({ facingMode: 'environment' });
    const reported = opened.settings.deviceId;
    if (!isSubstitute(opened) && reported) settings().setSelectedCameraId(reported);
    return opened;
  }
  const reported = opened.settings.deviceId;
  if (reported && reported !== deviceId) settings().setSelectedCameraId(reported);
  return opened;
}

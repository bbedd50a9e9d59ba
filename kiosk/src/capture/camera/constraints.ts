// Video constraints and the sizes asked of a camera, in the order they are tried.

export interface ResolutionAttempt {
  label: string;
  width: number;
  height: number;
  /** Every attempt asks for its size as an ideal value; the engines refuse exact sizes too often. */
  exact: boolean;
}

const attempt = (label: string, width: number, height: number): ResolutionAttempt => ({ label, width, height, exact: false });

/** A chosen camera: the first size that opens is taken. */
export const CHOSEN_CAMERA_ATTEMPTS: readonly ResolutionAttempt[] = [
  attempt('fhd-landscape', 1920, 1080),
  attempt('hd-landscape', 1280, 720),
];

/** The default camera: each pass tries these in order. */
export const DEFAULT_CAMERA_ATTEMPTS: readonly ResolutionAttempt[] = [
  attempt('landscape-ideal', 1920, 1080),
  attempt('portrait-ideal', 1080, 1920),
  attempt('hd-fallback', 1280, 720),
];

/** A picture of at least this many pixels (1920 × 1080) ends the search for the default camera. */
export const ACCEPTABLE_AREA = 1920 * 1080;

/** Frame rate asked for by each pass over the default camera (none in the first). */
export const DEFAULT_CAMERA_PASS_FRAME_RATES: readonly (number | undefined)[] = [undefined, 15];

/**
 * Video constraints for a size, with a frame rate, facing mode and device only
 * when given. Sizes are ideal unless `exact`; the device is exact unless
 * `exactDevice` is false.
 */
export function buildVideoConstraints(
  width: number,
  height: number,
  frameRate?: number,
  facingMode?: string,
  exact = false,
  deviceId?: string,
  exactDevice = true,
): MediaTrackConstraints {
  const size = (value: number) => (exact ? { exact: value } : { ideal: value });
  const constraints: MediaTrackConstraints = { width: size(width), height: size(height) };
  if (frameRate !== undefined) constraints.frameRate = { ideal: frameRate };
  if (facingMode !== undefined) constraints.facingMode = { ideal: facingMode };
  if (deviceId !== undefined) constraints.deviceId = exactDevice ? { exact: deviceId } : { ideal: deviceId };
  return constraints;
}

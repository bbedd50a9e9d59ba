// Motion wake on the standby screen: a plain frame-difference test on the
// shared camera picture. Once a second the whole frame is drawn onto a small
// 160 x 120 canvas and one pixel in eight is compared with the frame a second
// earlier; when more than 5 % of the samples changed, somebody moved in front
// of the kiosk and the standby screen's start action runs, as a tap would.

import { pixelsBlank } from '../camera/blankDraw';

export const MOTION_WIDTH = 160;
export const MOTION_HEIGHT = 120;
/** Byte distance between samples: every 8th RGBA pixel. */
export const MOTION_SAMPLE_STRIDE = 32;
/** A sample changed when |dR| + |dG| + |dB| exceeds this. */
export const MOTION_PIXEL_THRESHOLD = 90;
/** Share of changed samples above which the kiosk wakes. */
export const MOTION_WAKE_SHARE = 0.05;
export const MOTION_START_DELAY_MS = 1200;
export const MOTION_INTERVAL_MS = 1000;
export const MOTION_CAMERA_ATTEMPTS = 3;
export const MOTION_CAMERA_RETRY_MS = 1500;

/** Number of sampled pixels that changed between two RGBA frames of the same size. */
export function countChangedSamples(previous: ArrayLike<number>, current: ArrayLike<number>): number {
  let changed = 0;
  const length = Math.min(previous.length, current.length);
  for (let i = 0; i + 2 < length; i += MOTION_SAMPLE_STRIDE) {
    const diff =
      Math.abs(current[i] - previous[i]) +
      Math.abs(current[i + 1] - previous[i + 1]) +
      Math.abs(current[i + 2] - previous[i + 2]);
    if (diff > MOTION_PIXEL_THRESHOLD) changed++;
  }
  return changed;
}

/** Whether two frames differ enough to wake the kiosk: more than 5 % of the samples changed. */
export function isMotion(previous: ArrayLike<number>, current: ArrayLike<number>): boolean {
  const samples = Math.ceil(Math.min(previous.length, current.length) / MOTION_SAMPLE_STRIDE);
  return countChangedSamples(previous, current) > samples * MOTION_WAKE_SHARE;
}

export interface MotionWatcherDeps {
  /** The shared camera stream. */
  openStream(): Promise<MediaStream>;
  /** Gives the stream back when watching ends because wake turned off. */
  releaseStream(): void;
  /** Pixels of the video's current frame, stretched to 160 x 120 RGBA; null when the engine drew nothing. */
  readFrame(video: HTMLVideoElement): ArrayLike<number> | null;
  /** A hidden, muted video to play the stream in. */
  createVideo(): HTMLVideoElement;
  onWake(): void;
}

/**
 * One showing of the standby screen while wake is on. `stop(release)` ends it;
 * with `release` the shared camera is given back (wake turned off, kiosk
 * inactive), without it the stream stays open for the next screen.
 */
export function startMotionWatcher(deps: MotionWatcherDeps): { stop(release: boolean): void } {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let interval: ReturnType<typeof setInterval> | undefined;
  let video: HTMLVideoElement | null = null;
  let previous: Uint8ClampedArray | null = null; // one buffer, reused every tick
  let failures = 0;

  const tick = () => {
    if (!video || video.readyState < 2) return;
    let pixels: ArrayLike<number> | null;
    try {
      pixels = deps.readFrame(video);
    } catch (error) {
      console.warn('[StandbyMotion] Frame analysis error', error);
      return;
    }
    if (!pixels) return; // an empty draw is no picture: comparing it would look like movement
    if (previous && previous.length === pixels.length && isMotion(previous, pixels)) deps.onWake();
    if (!previous || previous.length !== pixels.length) previous = new Uint8ClampedArray(pixels.length);
    previous.set(pixels);
  };

  const attach = async () => {
    timer = undefined;
    let stream: MediaStream;
    try {
      stream = await deps.openStream();
    } catch (error) {
      if (stopped) return;
      failures++;
      if (failures >= MOTION_CAMERA_ATTEMPTS) {
        console.warn('[Standby] Camera access denied or failed. Motion detection disabled.', error);
        return;
      }
      timer = setTimeout(attach, MOTION_CAMERA_RETRY_MS);
      return;
    }
    if (stopped) return; // the stream is shared: whoever stopped us decides about releasing it
    video = deps.createVideo();
    video.muted = true;
    video.playsInline = true;
    video.srcObject = stream;
    video.play().catch((error: unknown) => console.warn('[StandbyMotion] Camera preview refused to play:', error));
    interval = setInterval(tick, MOTION_INTERVAL_MS);
  };

  timer = setTimeout(attach, MOTION_START_DELAY_MS);

  return {
    stop(release) {
      if (stopped) return;
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
      if (interval !== undefined) clearInterval(interval);
      previous = null;
      if (video) {
        video.pause();
        video.srcObject = null;
        video = null;
      }
      if (release) deps.releaseStream();
    },
  };
}

/** Reads a video frame stretched to 160 x 120, reusing one canvas; null when the draw left it empty. */
export function createMotionFrameReader(): (video: HTMLVideoElement) => Uint8ClampedArray | null {
  let context: CanvasRenderingContext2D | null = null;
  return (video) => {
    if (!context) {
      const canvas = document.createElement('canvas');
      canvas.width = MOTION_WIDTH;
      canvas.height = MOTION_HEIGHT;
      context = canvas.getContext('2d', { willReadFrequently: true });
      if (!context) throw new Error('no 2D drawing context');
    }
    context.clearRect(0, 0, MOTION_WIDTH, MOTION_HEIGHT);
    context.drawImage(video, 0, 0, MOTION_WIDTH, MOTION_HEIGHT);
    const pixels = context.getImageData(0, 0, MOTION_WIDTH, MOTION_HEIGHT).data;
    return pixelsBlank(pixels, MOTION_WIDTH, MOTION_HEIGHT) ? null : pixels;
  };
}

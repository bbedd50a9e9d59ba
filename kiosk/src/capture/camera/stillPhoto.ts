// A still photo from the live video, turned and mirrored exactly as the
// preview shows it and cut to the photo's aspect, encoded as JPEG.

import { drewNothing } from './blankDraw';
import { computeCaptureGeometry, type AspectRatio } from './geometry';
import type { Rotation } from './cameraSettings';

export interface CaptureResult {
  /** "data:image/jpeg;base64," followed by the file. */
  dataUrl: string;
  width: number;
  height: number;
  encodedBytes: number;
  /** Milliseconds from the start of the capture to the end of encoding, rounded. */
  encodeDurationMs: number;
}

export interface StillPhotoOptions {
  rotation: Rotation;
  isMirrored: boolean;
  aspectRatio: AspectRatio;
  highQuality: boolean;
}

export interface StillPhotoFacilities {
  createCanvas(): HTMLCanvasElement;
  now(): number;
  readAsDataUrl(blob: Blob): Promise<string>;
  /** Resolves when the video has a new frame to draw. */
  nextFrame(video: HTMLVideoElement): Promise<void>;
}

/** Draws of a video frame tried before the photo counts as failed (see blankDraw.ts). */
export const STILL_DRAW_ATTEMPTS = 4;

export const JPEG_QUALITY_HIGH = 1.0;
export const JPEG_QUALITY_STANDARD = 0.95;

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('Unreadable photo')));
    reader.onerror = () => reject(reader.error ?? new Error('Unreadable photo'));
    reader.readAsDataURL(blob);
  });
}

function nextFrame(video: HTMLVideoElement): Promise<void> {
  return new Promise((resolve) => {
    // Whichever comes first: the next decoded frame, or a frame's time at 25 per second.
    const timer = setTimeout(resolve, 40);
    if (typeof video.requestVideoFrameCallback === 'function') {
      video.requestVideoFrameCallback(() => {
        clearTimeout(timer);
        resolve();
      });
    }
  });
}

const browserFacilities: StillPhotoFacilities = {
  createCanvas: () => document.createElement('canvas'),
  now: () => performance.now(),
  readAsDataUrl,
  nextFrame,
};

const encodeJpeg = (canvas: HTMLCanvasElement, quality: number) =>
  new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));

/** The photo, or null when there is no video, no 2D context, or encoding fails. */
export async function takeStillPhoto(
  video: HTMLVideoElement | null,
  options: StillPhotoOptions,
  facilities: StillPhotoFacilities = browserFacilities,
): Promise<CaptureResult | null> {
  const started = facilities.now();
  if (!video) return null;
  const geometry = computeCaptureGeometry(video.videoWidth, video.videoHeight, options.rotation, options.aspectRatio);
  const canvas = facilities.createCanvas();
  canvas.width = geometry.canvasWidth;
  canvas.height = geometry.canvasHeight;
  const context = canvas.getContext('2d');
  if (!context) return null;

  context.translate(geometry.canvasWidth / 2, geometry.canvasHeight / 2);
  if (options.isMirrored) context.scale(-1, 1);
  context.rotate((options.rotation * Math.PI) / 180);
  const { cropX, cropY, cropWidth, cropHeight, drawWidth, drawHeight } = geometry;
  for (let attempt = 1; ; attempt++) {
    context.drawImage(video, cropX, cropY, cropWidth, cropHeight, -drawWidth / 2, -drawHeight / 2, drawWidth, drawHeight);
    if (!drewNothing(context, geometry.canvasWidth, geometry.canvasHeight)) break;
    if (attempt === STILL_DRAW_ATTEMPTS) {
      console.warn(`[OpenCamera] The camera frame drew as nothing ${attempt} times; no photo`);
      releaseCanvas(canvas);
      return null;
    }
    await facilities.nextFrame(video);
  }

  try {
    const blob = await encodeJpeg(canvas, options.highQuality ? JPEG_QUALITY_HIGH : JPEG_QUALITY_STANDARD);
    if (!blob) return null;
    const dataUrl = await facilities.readAsDataUrl(blob);
    return {
      dataUrl,
      width: geometry.canvasWidth,
      height: geometry.canvasHeight,
      encodedBytes: blob.size,
      encodeDurationMs: Math.round(facilities.now() - started),
    };
  } catch (error) {
    console.warn('[OpenCamera] Could not encode the photo:', error);
    return null;
  } finally {
    releaseCanvas(canvas);
  }
}

/**
 * Gives up the canvas's pixels at once: a full-size photo canvas holds tens of
 * megabytes, which the desktop engine otherwise keeps until it collects the
 * element, long after the photo is encoded.
 */
function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

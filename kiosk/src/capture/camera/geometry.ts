// How a landscape camera frame becomes the upright picture: the size of a
// still photo and the turn and mirror shared by the preview and the photo.

import type { CSSProperties } from 'react';
import type { Rotation } from './cameraSettings';

export type AspectRatio = '9:16' | '3:4';

export interface CaptureGeometry {
  /** The part of the frame that is drawn: always the whole frame. */
  cropX: number;
  cropY: number;
  cropWidth: number;
  cropHeight: number;
  /** The photo's size. */
  canvasWidth: number;
  canvasHeight: number;
  /** The size at which the frame is drawn before it is turned. */
  drawWidth: number;
  drawHeight: number;
}

const WIDTH_PER_HEIGHT: Record<AspectRatio, number> = { '9:16': 9 / 16, '3:4': 3 / 4 };
/** Height assumed for a frame that reports none yet. */
const FALLBACK_HEIGHT: Record<AspectRatio, number> = { '9:16': 1280, '3:4': 960 };
const FALLBACK_WIDTH = 720;

export const isQuarterTurn = (rotation: number) => rotation === 90 || rotation === 270;


export function computeCaptureGeometry(
  frameWidth: number,
  frameHeight: number,
  rotation: number,
  aspectRatio: AspectRatio = '9:16',
): CaptureGeometry {
  const quarter = isQuarterTurn(rotation);
  const w = frameWidth || FALLBACK_WIDTH;
  const h = frameHeight || FALLBACK_HEIGHT[aspectRatio];
  const canvasHeight = quarter ? w : h;
  // 9/16 and 3/4 are exact binary fractions, so the product is exact and Math.round takes halves up.
  const canvasWidth = Math.round(canvasHeight * WIDTH_PER_HEIGHT[aspectRatio]);
  const drawHeight = quarter ? canvasWidth : canvasHeight;
  const drawWidth = (drawHeight / h) * w;
  return { cropX: 0, cropY: 0, cropWidth: w, cropHeight: h, canvasWidth, canvasHeight, drawWidth, drawHeight };
}

/** The preview's turn, then mirror: the same transform the still photo is drawn with. */
export function previewTransform(rotation: Rotation, isMirrored: boolean): string {
  return `translate(-50%, -50%)${isMirrored ? ' scaleX(-1)' : ''} rotate(${rotation}deg)`;
}

/**
 * The video element's box, centred in a container of the given size before
 * it is turned: with `fill` it covers the turned container; otherwise one
 * side matches the container's height and the other follows the frame.
 */
export function previewStyle(
  container: { width: number; height: number },
  rotation: Rotation,
  isMirrored: boolean,
  fill: boolean,
): CSSProperties {
  const quarter = isQuarterTurn(rotation);
  const base: CSSProperties = {
    position: 'absolute',
    left: '50%',
    top: '50%',
    maxWidth: 'none',
    maxHeight: 'none',
    transform: previewTransform(rotation, isMirrored),
  };
  if (fill) {
    const [width, height] = quarter ? [container.height, container.width] : [container.width, container.height];
    return { ...base, width, height, objectFit: 'cover' };
  }
  return quarter ? { ...base, width: container.height, height: 'auto' } : { ...base, height: container.height, width: 'auto' };
}

// Turns the live camera picture into one detection frame: the picture turned
// and mirrored as on screen and cut to a W x 320 canvas, then the detection
// zone of that canvas stretched over a second W x 320 canvas.

import type { Rotation } from '../camera/cameraSettings';
import { drawVideoCover } from './handWorker';
import type { DetectionFrame } from './protocol';
import { zoneRect, type DetectionZone } from './zone';

export const DETECTION_HEIGHT = 320;
export const detectionWidth = (isGarment: boolean) => (isGarment ? 240 : 180);

export interface FrameOrientation {
  rotation: Rotation;
  isMirrored: boolean;
}

type Context = CanvasRenderingContext2D;

function canvasContext(width: number, height: number, readBack: boolean): Context {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', readBack ? { willReadFrequently: true } : undefined);
  if (!context) throw new Error('no 2D drawing context');
  return context;
}

/** A reader that reuses its two canvases for as long as the frame width stays the same. */
export function createDetectionFrameReader(zone: DetectionZone) {
  let oriented: Context | null = null;
  let zoned: Context | null = null;

  return (video: HTMLVideoElement, width: number, { rotation, isMirrored }: FrameOrientation): DetectionFrame => {
    const height = DETECTION_HEIGHT;
    if (!oriented || !zoned || oriented.canvas.width !== width) {
      oriented = canvasContext(width, height, false);
      zoned = canvasContext(width, height, true);
    }

    oriented.setTransform(1, 0, 0, 1, 0, 0);
    oriented.clearRect(0, 0, width, height);
    oriented.translate(width / 2, height / 2);
    if (isMirrored) oriented.scale(-1, 1);
    oriented.rotate((rotation * Math.PI) / 180);
    // At a quarter turn the picture is drawn lying down, so that it stands up once turned.
    const quarter = rotation % 180 !== 0;
    const drawWidth = quarter ? height : width;
    const drawHeight = quarter ? width : height;
    drawVideoCover(oriented, video, { x: -drawWidth / 2, y: -drawHeight / 2, width: drawWidth, height: drawHeight });
    oriented.setTransform(1, 0, 0, 1, 0, 0);

    const rect = zoneRect(zone, width, height);
    zoned.clearRect(0, 0, width, height);
    zoned.drawImage(oriented.canvas, rect.x, rect.y, rect.width, rect.height, 0, 0, width, height);
    const image = zoned.getImageData(0, 0, width, height);
    return { width: image.width, height: image.height, data: image.data };
  };
}

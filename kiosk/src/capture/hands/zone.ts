// The detection zone: the part of the oriented camera picture, as fractions
// x, y, width, height, in which a raised hand is looked for. It comes from the
// build-time setting HAND_DETECTION_ZONE ("x,y,width,height").

export interface DetectionZone {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const DEFAULT_DETECTION_ZONE: Readonly<DetectionZone> = Object.freeze({ x: 0.2, y: 0.3, width: 0.6, height: 0.4 });

const DEFAULT_TEXT = '0.2,0.3,0.6,0.4';

/**
 * Reads "x,y,width,height". Anything else than four numbers that describe a
 * non-empty rectangle inside the picture (0 <= x, x + width <= 1, the same for
 * y and height) is refused with a console warning, and the default is used.
 */
export function parseDetectionZone(text: string | undefined): DetectionZone {
  const parts = String(text ?? '').split(',').map((part) => part.trim());
  const values = parts.map((part) => (part === '' ? NaN : Number(part)));
  if (values.length === 4 && values.every(Number.isFinite)) {
    const [x, y, width, height] = values;
    const fits = (start: number, size: number) => start >= 0 && size > 0 && start + size <= 1 + 1e-9;
    if (fits(x, width) && fits(y, height)) return { x, y, width, height };
  }
  console.warn(
    `[HandDetection] HAND_DETECTION_ZONE "${text}" is not four numbers x,y,width,height inside 0..1; using the default ${DEFAULT_TEXT}`,
  );
  return { ...DEFAULT_DETECTION_ZONE };
}

/** The pixel rectangle of the zone on a canvas of the given size. */
export function zoneRect(zone: DetectionZone, width: number, height: number) {
  return {
    x: Math.round(width * zone.x),
    y: Math.round(height * zone.y),
    width: Math.round(width * zone.width),
    height: Math.round(height * zone.height),
  };
}

let configured: DetectionZone | undefined;

/** The zone this build was made with (read once). */
export function detectionZone(): DetectionZone {
  configured ??= parseDetectionZone(import.meta.env.HAND_DETECTION_ZONE as string | undefined);
  return configured;
}

// The skeleton drawn over the measured photo: where each line and dot of the
// keypoints lands in the photo box, and the drawing itself.
//
// The photo is shown cropped to fill the box from its top edge, so the
// keypoints (pixels of the measured image) are scaled the same way: by the
// box's width when the box is wider relative to its height than the image,
// else by its height with the overflow split between left and right.

export const OVERLAY_PINK = '#FF84CD';
const DOT_WHITE = 'rgba(255, 255, 255, 0.95)';
const INNER_DOT_SHARE = 0.55;

export interface OverlayPoint {
  x: number;
  y: number;
}

export interface OverlayGeometry {
  /** Canvas size: the photo box's. */
  width: number;
  height: number;
  lineWidth: number;
  /** Radius of the white disc; the pink disc inside is `innerRadius`. */
  dotRadius: number;
  innerRadius: number;
  /** Open polylines, each drawn as one stroke. */
  lines: OverlayPoint[][];
  dots: OverlayPoint[];
}

type Point = [number, number];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function asPoint(value: unknown): Point | null {
  if (!Array.isArray(value) || value.length < 2) return null;
  const [x, y] = value;
  return typeof x === 'number' && typeof y === 'number' && Number.isFinite(x) && Number.isFinite(y) ? [x, y] : null;
}

function asChain(value: unknown): Point[] | null {
  if (!Array.isArray(value) || value.length === 0) return null;
  const points = value.map(asPoint);
  return points.every((p): p is Point => p !== null) ? points : null;
}

/** A pair with the smaller x first, or null when either point is unusable. */
function orderedPair(pair: unknown): [Point, Point] | null {
  if (!isRecord(pair)) return null;
  const a = asPoint(pair.left);
  const b = asPoint(pair.right);
  if (!a || !b) return null;
  return a[0] <= b[0] ? [a, b] : [b, a];
}

const meanX = (chain: Point[]) => chain.reduce((sum, [x]) => sum + x, 0) / chain.length;

/** Two chains with the smaller mean x first; a missing chain stays null in its place. */
function orderedChains(pair: unknown): [Point[] | null, Point[] | null] {
  if (!isRecord(pair)) return [null, null];
  const a = asChain(pair.left);
  const b = asChain(pair.right);
  if (a && b) return meanX(a) <= meanX(b) ? [a, b] : [b, a];
  return [a, b];
}

/** The keypoints and image size of stored raw results: of `measure`, or of `cm_result` for texts of that shape. */
export function readKeypoints(rawResults: string | null | undefined): { keypoints: Record<string, unknown>; width: number; height: number } | null {
  if (!rawResults) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(rawResults);
  } catch {
    return null;
  }
  if (!isRecord(parsed)) return null;
  const body = isRecord(parsed.measure) ? parsed.measure : isRecord(parsed.cm_result) ? parsed.cm_result : null;
  const keypoints = body?.keypoints_px;
  const size = body?.image_size_px;
  if (!isRecord(keypoints) || !isRecord(size)) return null;
  const width = size.image_width_px;
  const height = size.image_height_px;
  if (typeof width !== 'number' || typeof height !== 'number' || !(width > 0) || !(height > 0)) return null;
  return { keypoints, width, height };
}

/**
 * Where the skeleton of `rawResults` is drawn in a box of `box` design pixels;
 * null when there is nothing to draw (no keypoints or image size, a text that
 * does not parse, an empty box). Parts whose points are missing or unusable
 * are left out; the rest is drawn.
 */
export function keypointOverlay(rawResults: string | null | undefined, box: { width: number; height: number }): OverlayGeometry | null {
  const read = readKeypoints(rawResults);
  if (!read || !(box.width > 0) || !(box.height > 0)) return null;
  const { keypoints, width: imageWidth, height: imageHeight } = read;

  const boxIsWider = box.width / box.height > imageWidth / imageHeight;
  const scale = boxIsWider ? box.width / imageWidth : box.height / imageHeight;
  const offset = boxIsWider ? 0 : (box.width - imageWidth * scale) / 2;
  const place = ([x, y]: Point): OverlayPoint => ({ x: x * scale + offset, y: y * scale });

  const shoulder = orderedPair(keypoints.shoulder);
  const waist = orderedPair(keypoints.waist);
  const hip = orderedPair(keypoints.hip);
  const arms = orderedChains(keypoints.arm);
  const legs = orderedChains(keypoints.leg);

  const lines: Point[][] = [];
  const segment = (a: Point | undefined, b: Point | undefined) => {
    if (a && b) lines.push([a, b]);
  };
  segment(shoulder?.[0], shoulder?.[1]);
  for (const side of [0, 1] as const) {
    segment(shoulder?.[side], waist?.[side]);
    segment(waist?.[side], hip?.[side]);
  }
  segment(hip?.[0], hip?.[1]);

  const dots: Point[] = [];
  // A limb is drawn from its joint on the body down its own chain, whose first point that joint replaces.
  const limb = (joint: Point | undefined, chain: Point[] | null) => {
    if (!chain) return;
    const rest = chain.slice(1);
    dots.push(...rest);
    const line = joint ? [joint, ...rest] : rest;
    if (line.length >= 2) lines.push(line);
  };
  for (const side of [0, 1] as const) limb(shoulder?.[side], arms[side]);
  for (const side of [0, 1] as const) limb(hip?.[side], legs[side]);
  for (const pair of [shoulder, waist, hip]) if (pair) dots.push(...pair);

  const dotRadius = Math.max(6, box.width / 65);
  return {
    width: box.width,
    height: box.height,
    lineWidth: Math.max(3, box.width / 120),
    dotRadius,
    innerRadius: dotRadius * INNER_DOT_SHARE,
    lines: lines.map((line) => line.map(place)),
    dots: dots.map(place),
  };
}

/** Draws the skeleton on a canvas of the geometry's size (cleared first). */
export function drawKeypointOverlay(context: CanvasRenderingContext2D, geometry: OverlayGeometry): void {
  context.clearRect(0, 0, geometry.width, geometry.height);
  context.strokeStyle = OVERLAY_PINK;
  context.lineWidth = geometry.lineWidth;
  context.lineCap = 'round';
  context.lineJoin = 'round';
  for (const line of geometry.lines) {
    context.beginPath();
    line.forEach(({ x, y }, i) => (i === 0 ? context.moveTo(x, y) : context.lineTo(x, y)));
    context.stroke();
  }
  const disc = (point: OverlayPoint, radius: number, colour: string) => {
    context.fillStyle = colour;
    context.beginPath();
    context.arc(point.x, point.y, radius, 0, Math.PI * 2);
    context.fill();
  };
  for (const dot of geometry.dots) {
    disc(dot, geometry.dotRadius, DOT_WHITE);
    disc(dot, geometry.innerRadius, OVERLAY_PINK);
  }
}

// Reference body measurement: a deterministic stand-in for a pose and body
// measurement model.
//
// How it decides:
//   - Centimetres are fixed proportions of the given height H, each moved by up
//     to ±4 % by a jitter taken from the SHA-256 of the picture's bytes (one byte
//     per measure), so one picture always measures the same:
//       shoulder 0.245 H, chest 0.53 H, waist 0.45 H, hip 0.55 H,
//       arm 0.36 H, leg 0.47 H, torso 0.30 H; height is H itself.
//     Values are rounded to one decimal.
//   - Keypoints assume one person standing upright, centred, from 6 % to 94 % of
//     the picture's height; pixels per centimetre = that span / H. Heights below
//     the top of the head: shoulder and scapula 0.18 H and 0.21 H, waist 0.40 H,
//     hip 0.50 H. Half widths: shoulder/2, scapula 0.8 × shoulder/2, waist
//     circumference / 6.4, hip circumference / 6.2, each held inside the picture.
//   - Arm and leg chains have three points each: shoulder → elbow → wrist and
//     hip → knee → ankle, the elbow and knee half-way down the limb's length.
//   - "left" is always the point (or chain) with the smaller x.
// Only the picture's size is read from its header; its pixels are not analysed.
import crypto from 'node:crypto';
import sharp from 'sharp';

export type Point = [number, number];

export interface BodyMeasure {
  height_cm: number;
  shoulder_length_cm: number;
  chest_circ_cm: number;
  waist_circ_cm: number;
  hip_circ_cm: number;
  arm_length_cm: number;
  leg_length_cm: number;
  torso_height_cm: number;
  image_size_px: { image_width_px: number; image_height_px: number };
  keypoints_px: {
    shoulder: { left: Point; right: Point };
    scapula: { left: Point; right: Point };
    waist: { left: Point; right: Point };
    hip: { left: Point; right: Point };
    arm: { left: Point[]; right: Point[] };
    leg: { left: Point[]; right: Point[] };
  };
}

export const MIN_HEIGHT_CM = 100;
export const MAX_HEIGHT_CM = 250;

const PROPORTIONS = {
  shoulder: 0.245,
  chest: 0.53,
  waist: 0.45,
  hip: 0.55,
  arm: 0.36,
  leg: 0.47,
  torso: 0.3,
} as const;

const round1 = (n: number) => Math.round(n * 10) / 10;

/** Measures from the picture's size and the given height; throws when the picture cannot be read. */
export async function measureBody(picture: Buffer, heightCm: number): Promise<BodyMeasure> {
  const meta = await sharp(picture).metadata();
  // Upright size: EXIF orientations 5-8 swap width and height.
  const swap = (meta.orientation ?? 1) >= 5;
  const width = (swap ? meta.height : meta.width) ?? 0;
  const height = (swap ? meta.width : meta.height) ?? 0;
  if (!(width > 0 && height > 0)) throw new Error('the picture has no size');

  const digest = crypto.createHash('sha256').update(picture).digest();
  const names = Object.keys(PROPORTIONS) as (keyof typeof PROPORTIONS)[];
  const cm = {} as Record<keyof typeof PROPORTIONS, number>;
  names.forEach((name, i) => {
    const jitter = (digest[i]! / 255) * 2 - 1; // -1 … 1
    cm[name] = round1(heightCm * PROPORTIONS[name] * (1 + 0.04 * jitter));
  });

  const top = 0.06 * height;
  const scale = (0.88 * height) / heightCm;
  const cx = width / 2;
  const clampX = (x: number) => Math.min(width - 1, Math.max(0, Math.round(x)));
  const clampY = (y: number) => Math.min(height - 1, Math.max(0, Math.round(y)));
  const pair = (halfWidthPx: number, yCm: number): { left: Point; right: Point } => {
    const y = clampY(top + yCm * scale);
    return { left: [clampX(cx - halfWidthPx), y], right: [clampX(cx + halfWidthPx), y] };
  };

  const shoulderHalf = (cm.shoulder / 2) * scale;
  const shoulder = pair(shoulderHalf, 0.18 * heightCm);
  const scapula = pair(0.8 * shoulderHalf, 0.21 * heightCm);
  const waist = pair((cm.waist / 6.4) * scale, 0.4 * heightCm);
  const hip = pair((cm.hip / 6.2) * scale, 0.5 * heightCm);

  const armPx = cm.arm * scale;
  const arm = (from: Point, side: -1 | 1): Point[] => [
    from,
    [clampX(from[0] + side * 0.05 * armPx), clampY(from[1] + 0.5 * armPx)],
    [clampX(from[0] + side * 0.08 * armPx), clampY(from[1] + armPx)],
  ];
  const legPx = cm.leg * scale;
  const legStart = (p: Point): Point => [clampX(cx + (p[0] - cx) * 0.55), p[1]];
  const leg = (from: Point): Point[] => [from, [from[0], clampY(from[1] + 0.5 * legPx)], [from[0], clampY(from[1] + legPx)]];

  return {
    height_cm: round1(heightCm),
    shoulder_length_cm: cm.shoulder,
    chest_circ_cm: cm.chest,
    waist_circ_cm: cm.waist,
    hip_circ_cm: cm.hip,
    arm_length_cm: cm.arm,
    leg_length_cm: cm.leg,
    torso_height_cm: cm.torso,
    image_size_px: { image_width_px: width, image_height_px: height },
    keypoints_px: {
      shoulder,
      scapula,
      waist,
      hip,
      arm: { left: arm(shoulder.left, -1), right: arm(shoulder.right, 1) },
      leg: { left: leg(legStart(hip.left)), right: leg(legStart(hip.right)) },
    },
  };
}

// Reference body measurement: the body found by a pose model (see vision.ts),
// scaled by the height the shopper entered.
//
// With a person in the picture (a confident body with both shoulders and both
// hips):
//   - Scale. The eyes (or nose, or ears: the highest of those found) sit
//     HEAD_ALLOWANCE × H below the top of the head and the ankles ANKLE_HEIGHT
//     × H above the floor, so pixels per centimetre = (ankle y − eye y) /
//     ((1 − HEAD_ALLOWANCE − ANKLE_HEIGHT) × H). Without a confident ankle the
//     span from the eyes to the hip joints, EYE_TO_HIP × H, is used instead.
//   - Centimetres from the keypoints (distances in pixels / pixels per cm):
//       shoulder length = SHOULDER_SPAN × shoulder-to-shoulder distance
//       chest = CHEST_PER_SHOULDER × shoulder length
//       hip = HIP_CIRC_PER_JOINTS × hip-joint-to-hip-joint distance
//       waist = WAIST_PER_CHEST_HIP × (chest + hip) / 2
//       arm = ARM_SPAN × (shoulder → elbow → wrist)
//       leg = hip → knee → ankle (the inside leg: the hip joint lies about as
//             far above the crotch as the ankle above the floor)
//     each the longer of the two sides found whole (a bent or foreshortened
//     limb only looks shorter)
//       torso = vertical distance from the shoulders' middle to the hips' middle
//     A measure whose keypoints are missing takes its fixed proportion of H
//     (below), and every measure is held within ±30 % of that proportion, so
//     an odd pose cannot give an absurd size.
//   - Keypoints: shoulder and hip are the detected joints; scapula lies
//     SCAPULA_AT and waist WAIST_AT of the way from the shoulders down to the
//     hips, between the two sides, the scapula pulled 10 % towards the middle;
//     each arm is its shoulder, elbow and wrist and each leg its hip, knee and
//     ankle, the chain ending at the first joint that was not found.
// With no person in the picture it falls back to fixed proportions:
//   - Centimetres are fixed proportions of the given height H, each moved by up
//     to ±4 % by a jitter taken from the SHA-256 of the picture's bytes (one byte
//     per measure), so one picture always measures the same:
//       shoulder 0.245 H, chest 0.53 H, waist 0.45 H, hip 0.55 H,
//       arm 0.36 H, leg 0.47 H, torso 0.30 H; height is H itself.
//   - Keypoints assume one person standing upright, centred, from 6 % to 94 % of
//     the picture's height; pixels per centimetre = that span / H. Heights below
//     the top of the head: shoulder and scapula 0.18 H and 0.21 H, waist 0.40 H,
//     hip 0.50 H. Half widths: shoulder/2, scapula 0.8 × shoulder/2, waist
//     circumference / 6.4, hip circumference / 6.2, each held inside the picture.
//   - Arm and leg chains have three points each: shoulder → elbow → wrist and
//     hip → knee → ankle, the elbow and knee half-way down the limb's length.
// Either way "left" is the point (or chain) with the smaller x, values are
// rounded to one decimal and keypoints to whole pixels.
import crypto from 'node:crypto';
import { detect, type Detection, type Keypoint, type KeypointName } from './vision.ts';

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

/** Measures the person in the picture at the given height; throws when the picture cannot be read. */
export async function measureBody(picture: Buffer, heightCm: number): Promise<BodyMeasure> {
  const found = await detect(picture, { body: true, face: false });
  return measureDetected(found, heightCm) ?? proportionalMeasure(picture, found.width, found.height, heightCm);
}

/** The fixed-proportion measure of a picture in which no person was found. */
function proportionalMeasure(picture: Buffer, width: number, height: number, heightCm: number): BodyMeasure {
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

/** Body proportions used to turn keypoint distances into centimetres (see the top of this file). */
export const BODY = {
  HEAD_ALLOWANCE: 0.067,
  ANKLE_HEIGHT: 0.039,
  EYE_TO_HIP: 0.41,
  SHOULDER_SPAN: 1.15,
  CHEST_PER_SHOULDER: 2.2,
  HIP_CIRC_PER_JOINTS: 4.4,
  WAIST_PER_CHEST_HIP: 0.84,
  ARM_SPAN: 1.1,
  SCAPULA_AT: 0.15,
  WAIST_AT: 0.66,
  /** Each measure stays within this share of its fixed proportion of the height. */
  LIMIT: 0.3,
} as const;

type Keypoints = Partial<Record<KeypointName, Keypoint>>;

const distance = (a: Keypoint, b: Keypoint) => Math.hypot(a.x - b.x, a.y - b.y);

/** The length of a whole chain of keypoints, or null when one is missing. */
function chainLength(points: (Keypoint | undefined)[]): number | null {
  if (points.some((p) => !p)) return null;
  let total = 0;
  for (let i = 1; i < points.length; i++) total += distance(points[i - 1]!, points[i]!);
  return total;
}

/** Pixels per centimetre from the head to the ankles (or the hips), or null when the body gives no span. */
function pixelsPerCm(k: Keypoints, heightCm: number): number | null {
  const head = [k.leftEye, k.rightEye, k.nose, k.leftEar, k.rightEar].filter((p): p is Keypoint => !!p);
  if (!head.length) return null;
  const eyeY = Math.min(...head.map((p) => p.y));
  const ankles = [k.leftAnkle, k.rightAnkle].filter((p): p is Keypoint => !!p);
  const hips = [k.leftHip!, k.rightHip!];
  const [bottomY, share] = ankles.length
    ? [Math.max(...ankles.map((p) => p.y)), 1 - BODY.HEAD_ALLOWANCE - BODY.ANKLE_HEIGHT]
    : [(hips[0]!.y + hips[1]!.y) / 2, BODY.EYE_TO_HIP];
  const span = bottomY - eyeY;
  return span > 0 ? span / (share * heightCm) : null;
}

/** The measure of a detected person, or null when no person (with shoulders and hips) was found. */
export function measureDetected(found: Detection, heightCm: number): BodyMeasure | null {
  const k = found.body;
  if (!k || !k.leftShoulder || !k.rightShoulder || !k.leftHip || !k.rightHip) return null;
  const scale = pixelsPerCm(k, heightCm);
  if (!scale) return null;
  const cm = (px: number) => px / scale;
  const held = (name: keyof typeof PROPORTIONS, value: number | null) => {
    const base = heightCm * PROPORTIONS[name];
    if (value === null || !Number.isFinite(value)) return round1(base);
    return round1(Math.min(base * (1 + BODY.LIMIT), Math.max(base * (1 - BODY.LIMIT), value)));
  };

  const shoulderLength = held('shoulder', BODY.SHOULDER_SPAN * cm(distance(k.leftShoulder, k.rightShoulder)));
  const chest = held('chest', BODY.CHEST_PER_SHOULDER * shoulderLength);
  const hip = held('hip', BODY.HIP_CIRC_PER_JOINTS * cm(distance(k.leftHip, k.rightHip)));
  const waist = held('waist', (BODY.WAIST_PER_CHEST_HIP * (chest + hip)) / 2);
  const arms = [
    chainLength([k.leftShoulder, k.leftElbow, k.leftWrist]),
    chainLength([k.rightShoulder, k.rightElbow, k.rightWrist]),
  ].filter((v): v is number => v !== null);
  const arm = held('arm', arms.length ? BODY.ARM_SPAN * cm(Math.max(...arms)) : null);
  const legs = [
    chainLength([k.leftHip, k.leftKnee, k.leftAnkle]),
    chainLength([k.rightHip, k.rightKnee, k.rightAnkle]),
  ].filter((v): v is number => v !== null);
  const leg = held('leg', legs.length ? cm(Math.max(...legs)) : null);
  const shoulderY = (k.leftShoulder.y + k.rightShoulder.y) / 2;
  const hipY = (k.leftHip.y + k.rightHip.y) / 2;
  const torso = held('torso', cm(hipY - shoulderY));

  const px = (p: Keypoint): Point => [
    Math.min(found.width - 1, Math.max(0, Math.round(p.x))),
    Math.min(found.height - 1, Math.max(0, Math.round(p.y))),
  ];
  // The person's own sides, ordered so that "left" has the smaller x.
  const personLeftFirst = k.leftShoulder.x <= k.rightShoulder.x;
  const ordered = <T>(personLeft: T, personRight: T) => (personLeftFirst ? { left: personLeft, right: personRight } : { left: personRight, right: personLeft });
  const pairOf = (a: Keypoint, b: Keypoint) => {
    const [l, r] = a.x <= b.x ? [a, b] : [b, a];
    return { left: px(l), right: px(r) };
  };
  const between = (t: number, inward: number) => {
    const at = (top: Keypoint, bottom: Keypoint): Keypoint => ({
      x: top.x + (bottom.x - top.x) * t,
      y: top.y + (bottom.y - top.y) * t,
      score: 1,
    });
    const l = at(k.leftShoulder!, k.leftHip!);
    const r = at(k.rightShoulder!, k.rightHip!);
    const cx = (l.x + r.x) / 2;
    const pull = (p: Keypoint): Keypoint => ({ ...p, x: p.x + (cx - p.x) * inward });
    return pairOf(pull(l), pull(r));
  };
  const chain = (points: (Keypoint | undefined)[]): Point[] => {
    const out: Point[] = [];
    for (const p of points) {
      if (!p) break;
      out.push(px(p));
    }
    return out;
  };

  return {
    height_cm: round1(heightCm),
    shoulder_length_cm: shoulderLength,
    chest_circ_cm: chest,
    waist_circ_cm: waist,
    hip_circ_cm: hip,
    arm_length_cm: arm,
    leg_length_cm: leg,
    torso_height_cm: torso,
    image_size_px: { image_width_px: found.width, image_height_px: found.height },
    keypoints_px: {
      shoulder: pairOf(k.leftShoulder, k.rightShoulder),
      scapula: between(BODY.SCAPULA_AT, 0.1),
      waist: between(BODY.WAIST_AT, 0),
      hip: pairOf(k.leftHip, k.rightHip),
      arm: ordered(chain([k.leftShoulder, k.leftElbow, k.leftWrist]), chain([k.rightShoulder, k.rightElbow, k.rightWrist])),
      leg: ordered(chain([k.leftHip, k.leftKnee, k.leftAnkle]), chain([k.rightHip, k.rightKnee, k.rightAnkle])),
    },
  };
}

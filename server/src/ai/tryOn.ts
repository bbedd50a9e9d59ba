// Reference try-on: a deterministic stand-in for an AI try-on model.
//
// How it decides:
//   - The model picture (role POSE) is the canvas, turned upright (EXIF),
//     fitted inside 768 × 1024 pixels (1080 × 1440 with highQuality), never
//     enlarged, and laid on white where it is transparent.
//   - The person in it is found by the pose model of vision.ts (MoveNet). With
//     both shoulders and both hips found, each garment is laid on the body
//     (positions in pixels of the canvas; torso = shoulders' middle to hips' middle,
//     vertically; "span" = the distance between the two joints):
//       TOP        from TOP_ABOVE × torso above the shoulders to TOP_BELOW × torso
//                  below the hips, centred between the shoulders' and the hips'
//                  middles; its width follows the garment picture's proportions,
//                  held within TOP_WIDTH_MIN-MAX × the shoulder span
//       BOTTOM     from BOTTOM_ABOVE × torso above the hips, centred on the hips'
//                  middle, BOTTOM_WIDTH × the hip span wide (held within
//                  BOTTOM_WIDTH_MIN-MAX × the shoulder span); its height follows
//                  the picture's proportions (trousers reach the ankles, shorts
//                  and skirts stay above the knees) and stops FLOOR_BELOW × the
//                  hips-to-ankles length below the ankles (without ankles, the
//                  knees' distance below the knees; without knees, the canvas' foot)
//       ACCESSORY  at the place of its kind (the catalogue subcategory):
//                  Hat on the head, Glasses over the eyes, Earrings at an ear,
//                  Necklace at the neck, Watch and Bracelet at the wrist, Bag
//                  hanging from the other hand, Shoes at the ankles; an accessory
//                  of no known kind takes the first free place of the neck, the
//                  left wrist, the right wrist and the head
//     Garment pictures are first trimmed of their even border (transparent or of
//     one colour), so the garment itself spans its box.
//   - Without a person (or without shoulders or hips), and for an accessory whose
//     place was not found, the garment is fitted inside a box of the canvas given
//     by its role, as fractions of the canvas (left, top, width, height):
//       TOP        0.27, 0.17, 0.46, 0.36  (tucked: height 0.30)
//       BOTTOM     0.31, 0.47, 0.38, 0.43
//       ACCESSORY  a 0.16 × 0.16 box in the corners, in list order:
//                  top right, top left, bottom right, bottom left
//     centred in its box.
//   - With a body chest circumference and a top's flat chest width, the top is
//     widened or narrowed by (2 × chestFlatCm) / chest, held within 0.85-1.25,
//     so a larger size looks looser; a bottom likewise by (2 × hipFlatCm) / hip.
//   - Order: "tucked" lays the top first and the bottom over it; otherwise the
//     bottom goes first and the top over it; accessories last. Each is laid on
//     opaque, so nothing of the body shows through a garment; parts outside
//     the canvas are cut off.
//   - The result is a JPEG (quality 88).
// The same inputs always give the same picture.
import sharp, { type OverlayOptions } from 'sharp';
import { openPicture } from '../pictureLimit.ts';
import { detect, type Keypoint, type KeypointName } from './vision.ts';

export type GarmentRole = 'TOP' | 'BOTTOM' | 'ACCESSORY';

export interface TryOnInput {
  model: Buffer;
  /** `kind`: the catalogue subcategory (e.g. "Hat", "Watch"), when known. */
  garments: { role: GarmentRole; picture: Buffer; kind?: string | null }[];
  topStyle?: 'tucked' | 'untucked' | null;
  highQuality?: boolean;
  /** Body chest circumference, cm. */
  chestCm?: number | null;
  /** The top's chest width laid flat, cm. */
  topChestFlatCm?: number | null;
  /** Body hip circumference, cm. */
  hipCm?: number | null;
  /** The bottom's hip width laid flat, cm. */
  bottomHipFlatCm?: number | null;
}

/** Where each garment went, in pixels of the result, and whether the person was found. */
export interface TryOnLayout {
  width: number;
  height: number;
  personFound: boolean;
  placed: { role: GarmentRole; kind: string | null; box: Box; onBody: boolean }[];
}

export type Box = { left: number; top: number; width: number; height: number };

/** Proportions of the placement on the body (see the top of this file). */
export const ON_BODY = {
  TOP_ABOVE: 0.14,
  TOP_BELOW: 0.12,
  TOP_WIDTH_MIN: 1.5,
  TOP_WIDTH_MAX: 2.6,
  BOTTOM_ABOVE: 0.15,
  BOTTOM_WIDTH: 2.0,
  BOTTOM_WIDTH_MIN: 0.75,
  BOTTOM_WIDTH_MAX: 1.5,
  FLOOR_BELOW: 0.06,
} as const;

const LOOSENESS = { min: 0.85, max: 1.25 } as const;

const CORNERS: [number, number][] = [
  [0.8, 0.04],
  [0.04, 0.04],
  [0.8, 0.8],
  [0.04, 0.8],
];

type Body = Partial<Record<KeypointName, Keypoint>>;
type Point = { x: number; y: number };

/** A garment picture trimmed to the garment, with alpha. */
interface Piece {
  data: Buffer;
  width: number;
  height: number;
}

/** The share by which a garment is drawn looser or tighter than the body. */
function looseness(bodyCm: number | null | undefined, flatCm: number | null | undefined): number {
  if (!bodyCm || !flatCm || !(bodyCm > 0) || !(flatCm > 0)) return 1;
  return Math.min(LOOSENESS.max, Math.max(LOOSENESS.min, (2 * flatCm) / bodyCm));
}

/** The box a garment takes without a person: fixed fractions of the canvas. */
function fixedBox(role: GarmentRole, cornerIndex: number, input: TryOnInput, W: number, H: number): Box {
  const at = (left: number, top: number, width: number, height: number): Box => ({ left: left * W, top: top * H, width: width * W, height: height * H });
  if (role === 'TOP') {
    const width = 0.46 * looseness(input.chestCm, input.topChestFlatCm);
    return at(0.5 - width / 2, 0.17, width, input.topStyle === 'tucked' ? 0.3 : 0.36);
  }
  if (role === 'BOTTOM') {
    const width = 0.38 * looseness(input.hipCm, input.bottomHipFlatCm);
    return at(0.5 - width / 2, 0.47, width, 0.43);
  }
  const [left, top] = CORNERS[cornerIndex % CORNERS.length]!;
  return at(left, top, 0.16, 0.16);
}

const mid = (a: Point, b: Point): Point => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
const dist = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The person's joints in pixels of the canvas, with the measures the placement uses; null without shoulders and hips. */
function frameOf(body: Body | null, scale: number) {
  if (!body) return null;
  const k = (name: KeypointName): Point | undefined => {
    const p = body[name];
    return p ? { x: p.x * scale, y: p.y * scale } : undefined;
  };
  const ls = k('leftShoulder'), rs = k('rightShoulder'), lh = k('leftHip'), rh = k('rightHip');
  if (!ls || !rs || !lh || !rh) return null;
  const shoulders = mid(ls, rs);
  const hips = mid(lh, rh);
  const torso = hips.y - shoulders.y;
  const shoulderSpan = dist(ls, rs);
  if (!(torso > 0) || !(shoulderSpan > 0)) return null;
  const both = (a: Point | undefined, b: Point | undefined) => (a && b ? mid(a, b) : (a ?? b));
  const ankles = both(k('leftAnkle'), k('rightAnkle'));
  const knees = both(k('leftKnee'), k('rightKnee'));
  const head = [k('nose'), k('leftEye'), k('rightEye'), k('leftEar'), k('rightEar')].filter((p): p is Point => !!p);
  const eyes = both(k('leftEye'), k('rightEye'));
  const ears = [k('leftEar'), k('rightEar')].filter((p): p is Point => !!p);
  return {
    shoulders,
    hips,
    torso,
    shoulderSpan,
    hipSpan: Math.max(dist(lh, rh), 0.5 * shoulderSpan),
    ankles,
    knees,
    // The person's own left and right wrist (the watch goes on the left).
    wrists: { left: k('leftWrist'), right: k('rightWrist') },
    head: head.length ? { x: head.reduce((s, p) => s + p.x, 0) / head.length, y: Math.min(...head.map((p) => p.y)) } : undefined,
    eyes: eyes ?? k('nose'),
    ear: ears[0],
    /** Width of the head: the ears' distance, else a share of the shoulders. */
    headWidth: ears.length === 2 ? Math.max(dist(ears[0]!, ears[1]!), 0.35 * shoulderSpan) : 0.45 * shoulderSpan,
  };
}
type Frame = NonNullable<ReturnType<typeof frameOf>>;

/** A box of this width and height centred on x, with its top at y. */
const hanging = (x: number, top: number, width: number, height: number): Box => ({ left: x - width / 2, top, width, height });
/** A box of this width and height centred on a point. */
const around = (p: Point, width: number, height: number): Box => ({ left: p.x - width / 2, top: p.y - height / 2, width, height });

function topBox(f: Frame, piece: Piece, input: TryOnInput): Box {
  const top = f.shoulders.y - ON_BODY.TOP_ABOVE * f.torso;
  const height = f.hips.y + ON_BODY.TOP_BELOW * f.torso - top;
  const natural = (height * piece.width) / piece.height;
  const width = clamp(natural, ON_BODY.TOP_WIDTH_MIN * f.shoulderSpan, ON_BODY.TOP_WIDTH_MAX * f.shoulderSpan) * looseness(input.chestCm, input.topChestFlatCm);
  return hanging((f.shoulders.x + f.hips.x) / 2, top, width, height);
}

function bottomBox(f: Frame, piece: Piece, input: TryOnInput, H: number): Box {
  const top = f.hips.y - ON_BODY.BOTTOM_ABOVE * f.torso;
  const width = clamp(ON_BODY.BOTTOM_WIDTH * f.hipSpan, ON_BODY.BOTTOM_WIDTH_MIN * f.shoulderSpan, ON_BODY.BOTTOM_WIDTH_MAX * f.shoulderSpan);
  let floor = H;
  if (f.ankles) floor = f.ankles.y + ON_BODY.FLOOR_BELOW * (f.ankles.y - f.hips.y);
  else if (f.knees) floor = f.knees.y + (f.knees.y - f.hips.y);
  const height = Math.min((width * piece.height) / piece.width, Math.max(floor - top, 0.2 * f.torso));
  return hanging(f.hips.x, top, width * looseness(input.hipCm, input.bottomHipFlatCm), height);
}

type Place = 'head' | 'eyes' | 'ear' | 'neck' | 'leftWrist' | 'rightWrist' | 'hand' | 'feet';
const PLACE_OF_KIND: Record<string, Place> = {
  hat: 'head',
  glasses: 'eyes',
  earrings: 'ear',
  necklace: 'neck',
  watch: 'leftWrist',
  bracelet: 'leftWrist',
  bag: 'hand',
  shoes: 'feet',
};
/** Places tried in turn for an accessory of no known kind. */
const FREE_PLACES: Place[] = ['neck', 'leftWrist', 'rightWrist', 'head'];

/** The box of an accessory at a place on the body, or null when the body shows no such place. */
function placeBox(f: Frame, place: Place): Box | null {
  const s = f.shoulderSpan;
  switch (place) {
    case 'head':
      return f.head ? { left: f.head.x - 0.8 * f.headWidth, top: f.head.y - 1.1 * f.headWidth, width: 1.6 * f.headWidth, height: 1.2 * f.headWidth } : null;
    case 'eyes':
      return f.eyes ? around(f.eyes, 1.15 * f.headWidth, 0.5 * f.headWidth) : null;
    case 'ear':
      return f.ear ? around({ x: f.ear.x, y: f.ear.y + 0.25 * f.headWidth }, 0.3 * f.headWidth, 0.5 * f.headWidth) : null;
    case 'neck':
      return hanging(f.shoulders.x, f.shoulders.y - 0.12 * f.torso, 0.45 * s, 0.4 * f.torso);
    case 'leftWrist':
    case 'rightWrist': {
      const wrist = place === 'leftWrist' ? (f.wrists.left ?? f.wrists.right) : (f.wrists.right ?? f.wrists.left);
      return wrist ? around(wrist, 0.2 * s, 0.2 * s) : null;
    }
    case 'hand': {
      const hand = f.wrists.right ?? f.wrists.left;
      return hand ? hanging(hand.x, hand.y - 0.1 * s, 0.6 * s, 0.6 * s) : null;
    }
    case 'feet':
      return f.ankles ? hanging(f.ankles.x, f.ankles.y - 0.1 * f.torso, 1.3 * f.hipSpan + 0.3 * s, 0.35 * f.torso) : null;
  }
}

/** The garment picture upright, as raw RGBA pixels, cut to the garment (its even border removed). */
async function pieceOf(picture: Buffer): Promise<Piece> {
  const upright = await openPicture(picture).rotate().ensureAlpha().raw().toBuffer({ resolveWithObject: true });
  const raw = { width: upright.info.width, height: upright.info.height, channels: 4 as const };
  const trimmed = await sharp(upright.data, { raw })
    .trim({ threshold: 12 })
    .raw()
    .toBuffer({ resolveWithObject: true })
    // A picture of one colour throughout has nothing to trim to.
    .catch(() => ({ data: upright.data, info: raw }));
  return { data: trimmed.data, width: trimmed.info.width, height: trimmed.info.height };
}

/** The garment drawn into its box (filled, or fitted inside it keeping its proportions), cut to the canvas. */
async function layer(piece: Piece, box: Box, fill: boolean, W: number, H: number): Promise<OverlayOptions | null> {
  // A box is never more than twice the canvas: bounds the work for odd detections.
  const boxW = clamp(Math.round(box.width), 1, 2 * W);
  const boxH = clamp(Math.round(box.height), 1, 2 * H);
  const drawn = await sharp(piece.data, { raw: { width: piece.width, height: piece.height, channels: 4 } })
    .resize({ width: boxW, height: boxH, fit: fill ? 'fill' : 'inside' })
    .raw()
    .toBuffer({ resolveWithObject: true });
  const w = drawn.info.width, h = drawn.info.height;
  const left = Math.round(box.left + (box.width - w) / 2);
  const top = Math.round(box.top + (box.height - h) / 2);
  // The part inside the canvas.
  const x0 = Math.max(0, left), y0 = Math.max(0, top);
  const x1 = Math.min(W, left + w), y1 = Math.min(H, top + h);
  if (x1 <= x0 || y1 <= y0) return null;
  const whole = x0 === left && y0 === top && x1 - x0 === w && y1 - y0 === h;
  const visible = whole
    ? drawn.data
    : await sharp(drawn.data, { raw: { width: w, height: h, channels: 4 } })
      .extract({ left: x0 - left, top: y0 - top, width: x1 - x0, height: y1 - y0 })
      .raw()
      .toBuffer();
  return { input: visible, raw: { width: x1 - x0, height: y1 - y0, channels: 4 }, left: x0, top: y0 };
}

/** Lays the garments on the person; the picture and where each garment went. */
export async function tryOnWithLayout(input: TryOnInput): Promise<{ picture: Buffer; layout: TryOnLayout }> {
  const [maxW, maxH] = input.highQuality ? [1080, 1440] : [768, 1024];
  const canvas = await openPicture(input.model)
    .rotate()
    .resize({ width: maxW, height: maxH, fit: 'inside', withoutEnlargement: true })
    .flatten({ background: '#ffffff' })
    .raw()
    .toBuffer({ resolveWithObject: true });
  const W = canvas.info.width;
  const H = canvas.info.height;
  const found = await detect(input.model, { body: true, face: false });
  const frame = frameOf(found.body, W / found.width);

  const tops = input.garments.filter((g) => g.role === 'TOP');
  const bottoms = input.garments.filter((g) => g.role === 'BOTTOM');
  const accessories = input.garments.filter((g) => g.role === 'ACCESSORY');
  const ordered = [
    ...(input.topStyle === 'tucked' ? [...tops, ...bottoms] : [...bottoms, ...tops]),
    ...accessories,
  ];

  const layers: OverlayOptions[] = [];
  const placed: TryOnLayout['placed'] = [];
  const taken = new Set<Place>();
  let corner = 0;
  for (const garment of ordered) {
    const piece = await pieceOf(garment.picture);
    const kind = garment.kind ?? null;
    let box: Box | null = null;
    if (frame && garment.role === 'TOP') box = topBox(frame, piece, input);
    else if (frame && garment.role === 'BOTTOM') box = bottomBox(frame, piece, input, H);
    else if (frame) {
      const known = kind ? PLACE_OF_KIND[kind.toLowerCase()] : undefined;
      for (const place of known ? [known] : FREE_PLACES.filter((p) => !taken.has(p))) {
        box = placeBox(frame, place);
        if (box) {
          taken.add(place);
          break;
        }
      }
    }
    const onBody = box !== null;
    box ??= fixedBox(garment.role, garment.role === 'ACCESSORY' ? corner++ : 0, input, W, H);
    // On the body the top and bottom fill their boxes (held near the picture's own proportions above); the rest keep theirs.
    const fill = onBody && garment.role !== 'ACCESSORY';
    const overlay = await layer(piece, box, fill, W, H);
    if (overlay) layers.push(overlay);
    placed.push({ role: garment.role, kind, box, onBody });
  }
  const picture = await sharp(canvas.data, { raw: { width: W, height: H, channels: canvas.info.channels } }).composite(layers).jpeg({ quality: 88 }).toBuffer();
  return { picture, layout: { width: W, height: H, personFound: frame !== null, placed } };
}

/** Lays the garments on the person in the model picture; a JPEG. */
export async function tryOn(input: TryOnInput): Promise<Buffer> {
  return (await tryOnWithLayout(input)).picture;
}

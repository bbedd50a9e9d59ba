// The open-palm rule: decides from the 21 hand landmarks of one frame whether
// a shopper shows an open palm with the whole hand inside the frame. One frame
// decides; there is no hold time.

/** A landmark with x and y normalised to the detection frame (0 to 1). */
export interface Landmark {
  x: number;
  y: number;
}

export interface PalmVerdict {
  /** All four fingers (thumb excluded) are stretched. */
  palmOpen: boolean;
  /** The five fingertips and the middle knuckle lie inside the frame with a margin. */
  handInFocus: boolean;
  /** Both of the above: the palm starts a countdown. */
  palmDetected: boolean;
}

export const NO_PALM: Readonly<PalmVerdict> = Object.freeze({ palmOpen: false, handInFocus: false, palmDetected: false });

const LANDMARK_COUNT = 21;
const WRIST = 0;
/** A finger is stretched when its tip is this much farther from the wrist than its middle joint and its knuckle. */
const STRETCH_RATIO = 1.12;
const FOCUS_MIN = 0.05;
const FOCUS_MAX = 0.95;

/** [tip, middle joint, knuckle] of index, middle, ring and little finger. */
const FINGERS: ReadonlyArray<readonly [number, number, number]> = [
  [8, 6, 5],
  [12, 10, 9],
  [16, 14, 13],
  [20, 18, 17],
];
/** The five fingertips and the middle finger's knuckle. */
const FOCUS_POINTS = [4, 8, 12, 16, 20, 9];

// Plain distance in frame fractions: x and y are not corrected for the frame's aspect.
const distance = (a: Landmark, b: Landmark) => Math.hypot(a.x - b.x, a.y - b.y);

function isStretched(hand: readonly Landmark[], [tip, joint, knuckle]: readonly [number, number, number]): boolean {
  const wrist = hand[WRIST];
  const reach = distance(hand[tip], wrist);
  return reach > STRETCH_RATIO * distance(hand[joint], wrist) && reach > STRETCH_RATIO * distance(hand[knuckle], wrist);
}

const inside = (value: number) => value >= FOCUS_MIN && value <= FOCUS_MAX;

/** The verdict for the first hand found; `undefined` (no hand) gives all false. */
export function judgePalm(hand: readonly Landmark[] | undefined): PalmVerdict {
  if (!hand || hand.length < LANDMARK_COUNT) return { ...NO_PALM };
  const palmOpen = FINGERS.every((finger) => isStretched(hand, finger));
  const handInFocus = FOCUS_POINTS.every((i) => inside(hand[i].x) && inside(hand[i].y));
  return { palmOpen, handInFocus, palmDetected: palmOpen && handInFocus };
}

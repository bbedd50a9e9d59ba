import { describe, expect, it } from 'vitest';
import { judgePalm, type Landmark } from './palmRule';

// An upright open right hand: wrist low in the middle, four fingers straight up, thumb out to the left.
function openHand(): Landmark[] {
  const hand: Landmark[] = [{ x: 0.5, y: 0.85 }];
  hand.push({ x: 0.42, y: 0.8 }, { x: 0.36, y: 0.74 }, { x: 0.31, y: 0.68 }, { x: 0.26, y: 0.63 }); // thumb 1-4
  for (const x of [0.38, 0.46, 0.54, 0.62]) {
    hand.push({ x, y: 0.6 }, { x, y: 0.5 }, { x, y: 0.44 }, { x, y: 0.36 }); // knuckle, middle joint, upper joint, tip
  }
  return hand;
}

const wrist = openHand()[0];

/** Moves point `index` along the line from the wrist so that it lies `ratio` times as far as point `reference`. */
function placeAt(hand: Landmark[], index: number, reference: number, ratio: number): Landmark[] {
  const out = hand.map((p) => ({ ...p }));
  const dx = out[index].x - wrist.x;
  const dy = out[index].y - wrist.y;
  const want = ratio * Math.hypot(out[reference].x - wrist.x, out[reference].y - wrist.y);
  const scale = want / Math.hypot(dx, dy);
  out[index] = { x: wrist.x + dx * scale, y: wrist.y + dy * scale };
  return out;
}

function fist(): Landmark[] {
  // Every fingertip folded back to just above the knuckles: nearer the wrist than the middle joint.
  const hand = openHand();
  for (const [tip, knuckle] of [[8, 5], [12, 9], [16, 13], [20, 17]]) hand[tip] = { x: hand[knuckle].x, y: 0.66 };
  return hand;
}

const moved = (index: number, point: Landmark) => openHand().map((p, i) => (i === index ? point : p));

describe('the open-palm rule', () => {
  it.each([
    ['a clean open palm', openHand(), { palmOpen: true, handInFocus: true, palmDetected: true }],
    ['a fist', fist(), { palmOpen: false, handInFocus: true, palmDetected: false }],
    ['thumb tip at x 0.97', moved(4, { x: 0.97, y: 0.63 }), { palmOpen: true, handInFocus: false, palmDetected: false }],
    ['little finger tip above the top margin', moved(20, { x: 0.62, y: 0.04 }), { palmOpen: true, handInFocus: false, palmDetected: false }],
    ['ring tip 1.10 times the middle joint distance', placeAt(openHand(), 16, 14, 1.1), { palmOpen: false, handInFocus: true, palmDetected: false }],
    ['ring tip 1.13 times the middle joint distance', placeAt(openHand(), 16, 14, 1.13), { palmOpen: true, handInFocus: true, palmDetected: true }],
    ['index tip 1.10 times the knuckle distance', placeAt(openHand(), 8, 5, 1.1), { palmOpen: false, handInFocus: true, palmDetected: false }],
    ['a tip exactly on the 0.05 margin', moved(12, { x: 0.46, y: 0.05 }), { palmOpen: true, handInFocus: true, palmDetected: true }],
  ])('%s', (_name, hand, verdict) => {
    expect(judgePalm(hand)).toEqual(verdict);
  });

  it('finds nothing without a whole hand', () => {
    const none = { palmOpen: false, handInFocus: false, palmDetected: false };
    expect(judgePalm(undefined)).toEqual(none);
    expect(judgePalm(openHand().slice(0, 20))).toEqual(none);
  });

  it('measures in frame fractions without correcting for the aspect', () => {
    // Stretched sideways, the fingers lie along x: a fist with long horizontal fingers would still count by x alone.
    const sideways = openHand().map((p) => ({ x: 0.5 + (0.85 - p.y), y: 0.5 + (p.x - 0.5) * 0.2 }));
    expect(judgePalm(sideways).palmOpen).toBe(true);
  });
});

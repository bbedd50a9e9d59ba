// Size advice: from the shopper's body measurements and a garment's size
// table, the "fit" size (the size whose dimensions come closest to what a good
// fit needs) and the "loose" size one step up the ladder.

import type { BodyMeasurements } from '../../backend/documents';
import { accessoryList, type GarmentRef, type GarmentRecord } from '../../fitting/session/garmentRef';
import type { BottomDimensions, SizeRole, TopDimensions } from './sizeCharts';
import { isRecord, measureValue, readBottomEntry, readTopEntry, sizeTableFor } from './sizeTable';

/** Sizes for the loose step, smallest first; "FREE" is not on it. */
export const LOOSE_LADDER = ['XS', 'S', 'M', 'L', 'XL', '2XL'] as const;

/** A sleeve this long or shorter is a short sleeve (cm). */
export const SHORT_SLEEVE_MAX_CM = 28;
/** A bottom this long or shorter is a pair of shorts (cm). */
export const SHORTS_MAX_CM = 55;

/** Scores closer than this are equal; keeps float noise from overturning table order. */
const SCORE_EPSILON = 1e-9;

type Body = Partial<Record<keyof BodyMeasurements, number>>;

const TOP_BODY_FIELDS = ['upper_body_length', 'shoulder_width', 'chest_circumference', 'arm_length'] as const;
const BOTTOM_BODY_FIELDS = ['leg_length', 'waist_circumference', 'hip_circumference'] as const;

/** The body values a role uses, each present only when it is a positive number. */
function readBody(measurements: unknown, role: SizeRole): Body {
  if (!isRecord(measurements)) return {};
  const body: Body = {};
  for (const field of role === 'top' ? TOP_BODY_FIELDS : BOTTOM_BODY_FIELDS) {
    const value = measureValue(measurements[field]);
    if (value !== undefined) body[field] = value;
  }
  return body;
}

/** `weight × (garment − target)²`, or 0 when either side is missing. */
function term(weight: number, garment: number | undefined, target: (body: number) => number, body: number | undefined): number {
  if (garment === undefined || body === undefined) return 0;
  const d = garment - target(body);
  return weight * d * d;
}

/** Distance of a top's dimensions from a good fit on `body`; 0 when nothing can be compared. */
export function topScore(g: Partial<TopDimensions>, body: Body): number {
  const sleeve = g.sleeve_length;
  return (
    term(1, g.cloth_length, (torso) => torso + 4, body.upper_body_length) +
    term(2, g.shoulder_width, (shoulder) => shoulder + 1.5, body.shoulder_width) +
    // Compared as half circumferences: the garment's half chest 1.5 cm under the body's.
    term(2, g.chest_circumference === undefined ? undefined : g.chest_circumference / 2, (chest) => chest / 2 - 1.5, body.chest_circumference) +
    (sleeve !== undefined && sleeve <= SHORT_SLEEVE_MAX_CM
      ? term(0.5, sleeve, (arm) => 0.32 * arm - 0.2, body.arm_length)
      : term(0.5, sleeve, (arm) => arm + 1.75, body.arm_length))
  );
}

/** Distance of a bottom's dimensions from a good fit on `body`; 0 when nothing can be compared. */
export function bottomScore(g: Partial<BottomDimensions>, body: Body): number {
  const length = g.cloth_length;
  const half = (v: number | undefined) => (v === undefined ? undefined : v / 2);
  return (
    (length !== undefined && length <= SHORTS_MAX_CM
      ? term(1, length, (leg) => 0.52 * leg, body.leg_length)
      : term(1, length, (leg) => leg, body.leg_length)) +
    term(3, half(g.waist_circumference), (waist) => waist / 2 - 1.5, body.waist_circumference) +
    term(2, half(g.hip_circumference), (hip) => hip / 2 - 1.5, body.hip_circumference)
  );
}

/** Each scored size of the garment's table for `role`, in table order; empty when there is nothing to score. */
export function scoreSizes(role: SizeRole, garment: GarmentRecord, measurements: BodyMeasurements | null | undefined): Array<[string, number]> {
  const body = readBody(measurements, role);
  const table = sizeTableFor(role, garment);
  if (!table) return [];
  const scores: Array<[string, number]> = [];
  for (const [name, entry] of table) {
    if (name.trim().toUpperCase() === 'FREE') continue;
    if (role === 'top') {
      const dims = readTopEntry(entry);
      if (dims) scores.push([name, topScore(dims, body)]);
    } else {
      const dims = readBottomEntry(entry);
      if (dims) scores.push([name, bottomScore(dims, body)]);
    }
  }
  return scores;
}

/**
 * The fit size of `garment` for `role` and the measured body, or null: for
 * no garment, a bare picture, no measurement record (or one without any of
 * the role's body values, such as an answer of zeros), a size table that
 * cannot be read, or a table with no size to score (only "FREE", no entry
 * that is a record). The lowest score wins; the earlier size on a tie.
 */
export function recommendFitSize(
  role: SizeRole,
  garment: GarmentRef | null | undefined,
  measurements: BodyMeasurements | null | undefined,
): string | null {
  if (!garment || typeof garment === 'string') return null;
  if (Object.keys(readBody(measurements, role)).length === 0) return null;
  let best: [string, number] | null = null;
  for (const scored of scoreSizes(role, garment, measurements)) {
    if (!best || scored[1] < best[1] - SCORE_EPSILON) best = scored;
  }
  return best ? best[0] : null;
}

/** The size the back end recommended for this garment: a non-empty `recommendedSize`, trimmed. */
export function backEndSize(garment: GarmentRef | null | undefined): string | null {
  if (!garment || typeof garment === 'string') return null;
  const size = garment.recommendedSize;
  return typeof size === 'string' && size.trim() !== '' ? size.trim() : null;
}

/** The size to advise: the back end's own recommendation when the garment carries one, else the computed fit size. */
export function adviseSize(
  role: SizeRole,
  garment: GarmentRef | null | undefined,
  measurements: BodyMeasurements | null | undefined,
): string | null {
  return backEndSize(garment) ?? recommendFitSize(role, garment, measurements);
}

/** Role of an extra item: "bottom" when its subcategory is "bottom" in any case, else "top". */
export function extraItemRole(garment: GarmentRef | null | undefined): SizeRole {
  const subcategory = garment && typeof garment !== 'string' ? garment.subcategory : null;
  return typeof subcategory === 'string' && subcategory.toLowerCase() === 'bottom' ? 'bottom' : 'top';
}

/** The next size up the ladder; the fit size itself for "2XL" and for names not on the ladder. */
export function looseSize(fit: string): string {
  const index = (LOOSE_LADDER as readonly string[]).indexOf(fit.toUpperCase());
  return index >= 0 && index < LOOSE_LADDER.length - 1 ? LOOSE_LADDER[index + 1] : fit;
}

/** Which outfit slot an advice entry is for; `index` counts the extra items. */
export type AdviceSlot = { kind: 'top' } | { kind: 'bottom' } | { kind: 'item'; index: number };

export interface SizeAdviceEntry {
  slot: AdviceSlot;
  garment: GarmentRecord;
  role: SizeRole;
  fitSize: string;
  /** Equals `fitSize` when there is no larger size to offer. */
  looseSize: string;
}

export interface OutfitForAdvice {
  selectedTop: GarmentRef | null;
  selectedBottom: GarmentRef | null;
  selectedItem: GarmentRef | GarmentRef[] | null;
}

/** The advice for an outfit: top, bottom, then each extra item, each only when it yields a size. */
export function sizeAdviceEntries(outfit: OutfitForAdvice, measurements: BodyMeasurements | null | undefined): SizeAdviceEntry[] {
  const candidates: Array<[AdviceSlot, GarmentRef | null, SizeRole]> = [
    [{ kind: 'top' }, outfit.selectedTop, 'top'],
    [{ kind: 'bottom' }, outfit.selectedBottom, 'bottom'],
    ...accessoryList(outfit.selectedItem).map(
      (item, index): [AdviceSlot, GarmentRef, SizeRole] => [{ kind: 'item', index }, item, extraItemRole(item)],
    ),
  ];
  const entries: SizeAdviceEntry[] = [];
  for (const [slot, garment, role] of candidates) {
    if (!garment || typeof garment === 'string') continue;
    const fitSize = adviseSize(role, garment, measurements);
    if (fitSize) entries.push({ slot, garment, role, fitSize, looseSize: looseSize(fitSize) });
  }
  return entries;
}

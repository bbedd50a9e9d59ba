// Reading a garment's size table. Catalogue tables map a size name to an
// entry, and an entry may give a measure under either of two namings (the
// back end's snake-case circumferences or camel-case flat widths); the first
// name present wins. A value of 0, an absent value or one that is not a
// positive number counts as missing.

import type { JsonObject } from '../../backend/documents';
import type { GarmentRecord } from '../../fitting/session/garmentRef';
import {
  DEFAULT_BOTTOM_CHART,
  DEFAULT_TOP_CHART,
  type BottomDimensions,
  type SizeRole,
  type TopDimensions,
} from './sizeCharts';

export function isRecord(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A length in cm when `value` is a positive finite number (or the text of one), else undefined. */
export function measureValue(value: unknown): number | undefined {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) && n > 0 ? n : undefined;
}

/** The first present value among `names`. */
function firstOf(entry: JsonObject, names: readonly string[]): number | undefined {
  for (const name of names) {
    const value = measureValue(entry[name]);
    if (value !== undefined) return value;
  }
  return undefined;
}

/** A circumference given directly, else as twice its flat width. */
function circumference(entry: JsonObject, name: string, flatName: string): number | undefined {
  const direct = measureValue(entry[name]);
  if (direct !== undefined) return direct;
  const flat = measureValue(entry[flatName]);
  return flat === undefined ? undefined : flat * 2;
}

/** Drops the missing measures, so a reader can tell "absent" from a value. */
function present<T extends object>(measures: { [K in keyof T]: number | undefined }): Partial<T> {
  return Object.fromEntries(Object.entries(measures).filter(([, v]) => v !== undefined)) as Partial<T>;
}

/** The measures of a top's size-table entry; null when the entry is not a record. */
export function readTopEntry(entry: unknown): Partial<TopDimensions> | null {
  if (!isRecord(entry)) return null;
  return present<TopDimensions>({
    cloth_length: firstOf(entry, ['cloth_length', 'lengthCm']),
    shoulder_width: firstOf(entry, ['shoulder_width', 'shoulderCm']),
    chest_circumference: circumference(entry, 'chest_circumference', 'chestFlatCm'),
    sleeve_length: firstOf(entry, ['sleeve_length', 'sleeveCm']),
  });
}

/** The measures of a bottom's size-table entry; null when the entry is not a record. */
export function readBottomEntry(entry: unknown): Partial<BottomDimensions> | null {
  if (!isRecord(entry)) return null;
  return present<BottomDimensions>({
    cloth_length: firstOf(entry, ['cloth_length', 'pantLengthCm']),
    waist_circumference: circumference(entry, 'waist_circumference', 'waistFlatCm'),
    hip_circumference: circumference(entry, 'hip_circumference', 'hipFlatCm'),
  });
}

/** A size table as (size name, entry) pairs in table order: whole-number names first, ascending, then the rest as listed. */
export type SizeTableRows = Array<[string, unknown]>;

/**
 * The size table the advice for `role` works from: the garment's own
 * `detail.sizes` when it holds at least one size, else the role's default
 * chart. Null when `detail.sizes` is there but is not a table (a list, a
 * text, a number): nothing can be read from it, and the default chart would
 * describe some other garment.
 */
export function sizeTableFor(role: SizeRole, garment: GarmentRecord): SizeTableRows | null {
  const sizes = isRecord(garment.detail) ? garment.detail.sizes : undefined;
  if (sizes != null && !isRecord(sizes)) return null;
  // Object key order is the table order: integer-like keys ascending, then insertion order.
  if (isRecord(sizes) && Object.keys(sizes).length > 0) return Object.entries(sizes);
  return Object.entries(role === 'top' ? DEFAULT_TOP_CHART : DEFAULT_BOTTOM_CHART);
}

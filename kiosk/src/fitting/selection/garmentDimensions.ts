// What the garment and model cards list: the sizes a garment offers, its
// dimensions in the chosen size, and the shopper's measured body.

import type { BodyMeasurements } from '../../backend/documents';
import { defaultBottomRow, defaultTopRow, SIZE_NAMES, type SizeRole } from '../../analysis/size/sizeCharts';
import { isRecord, readBottomEntry, readTopEntry } from '../../analysis/size/sizeTable';
import type { GarmentRef } from '../session/garmentRef';

const sizeTable = (garment: GarmentRef | null): Record<string, unknown> | null => {
  if (!garment || typeof garment === 'string' || !isRecord(garment.detail)) return null;
  const sizes = garment.detail.sizes;
  return isRecord(sizes) ? sizes : null;
};

/** The standard sizes the garment's size table lists, in chart order; none without a table. */
export function listedSizes(garment: GarmentRef | null): string[] {
  const sizes = sizeTable(garment);
  return sizes ? SIZE_NAMES.filter((name) => Object.prototype.hasOwnProperty.call(sizes, name)) : [];
}

const TOP_ROWS = [
  ['CLOTH_LENGTH', 'cloth_length'],
  ['SHOULDER_WIDTH', 'shoulder_width'],
  ['CHEST_CIRCUMFERENCE', 'chest_circumference'],
  ['SLEEVE_LENGTH', 'sleeve_length'],
] as const;

const BOTTOM_ROWS = [
  ['CLOTH_LENGTH', 'cloth_length'],
  ['WAIST_CIRCUMFERENCE', 'waist_circumference'],
  ['HIP_CIRCUMFERENCE', 'hip_circumference'],
] as const;

/**
 * The dimension panel of a top or bottom in `size` as (message key, cm)
 * rows: the size table's entry for the size (else "S", else the first
 * readable entry), each missing value from the default chart's row for the
 * size (0 where that has none); without any readable entry, the default
 * chart's row for the size, else its "S" row.
 */
export function garmentDimensions(role: SizeRole, garment: GarmentRef | null, size: string): Array<[string, number]> {
  const rows: ReadonlyArray<readonly [string, string]> = role === 'top' ? TOP_ROWS : BOTTOM_ROWS;
  const read = role === 'top' ? readTopEntry : readBottomEntry;
  const chartRow = (name: string) => (role === 'top' ? defaultTopRow(name) : defaultBottomRow(name)) as Record<string, number> | undefined;
  const sizes = sizeTable(garment);
  const candidates = sizes ? [sizes[size], sizes.S, ...Object.values(sizes)] : [];
  const entry = candidates.map((candidate) => read(candidate) as Record<string, number> | null).find((e) => e !== null);
  if (!entry) {
    const fallback = chartRow(size) ?? chartRow('S')!;
    return rows.map(([key, field]) => [key, fallback[field]]);
  }
  const chart = chartRow(size);
  return rows.map(([key, field]) => [key, entry[field] ?? chart?.[field] ?? 0]);
}

const BODY_ROWS = [
  ['HEIGHT_COLON', 'height'],
  ['SHOULDER_WIDTH', 'shoulder_width'],
  ['CHEST_CIRCUMFERENCE', 'chest_circumference'],
  ['WAIST_CIRCUMFERENCE', 'waist_circumference'],
  ['HIP_CIRCUMFERENCE', 'hip_circumference'],
  ['ARM_LENGTH', 'arm_length'],
  ['LEG_LENGTH', 'leg_length'],
  ['TORSO_LENGTH', 'upper_body_length'],
] as const;

/** The measurement panel as (message key, "12.3 cm") rows, for each value that is a non-zero number. */
export function bodyRows(measurements: BodyMeasurements | null): Array<[string, string]> {
  if (!measurements) return [];
  return BODY_ROWS.flatMap(([key, field]) => {
    const value = measurements[field];
    return typeof value === 'number' && Number.isFinite(value) && value !== 0 ? [[key, `${value.toFixed(1)} cm`] as [string, string]] : [];
  });
}

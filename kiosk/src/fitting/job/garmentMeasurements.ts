// The garment measurements a fitting request carries: the chosen top's and
// bottom's dimensions in their chosen sizes (from the garment's own size
// table, else the default chart), and the one size label the try-on works to.

import type { BottomMeasurementsInput, TopMeasurementsInput } from '../../backend/documents';
import { defaultBottomRow, defaultTopRow, type BottomDimensions, type SizeRole, type TopDimensions } from '../../analysis/size/sizeCharts';
import { isRecord, readBottomEntry, readTopEntry } from '../../analysis/size/sizeTable';
import type { GarmentRef } from '../session/garmentRef';

/** Flat hem width sent for every bottom, in cm. */
export const BOTTOM_HEM_FLAT_CM = 18;
/** A thigh is taken as this share of the flat waist. */
const THIGH_SHARE_OF_WAIST = 0.6;
const DEFAULT_SIZE = 'S';

/** Size labels the try-on does not know, and the label it is given instead. */
const GARMENT_SIZE_ALIASES: Readonly<Record<string, string>> = { XS: 'S', '2XL': 'XL', XXL: 'XL', FREE: 'L' };

/**
 * The garment's dimensions in `size`: its size table's entry for the size,
 * else its "S" entry, each missing value from the default chart's row for the
 * size; without an entry, the chart's row for the size (else its "S" row).
 * A size the chart does not list takes the chart's "S" values, so every
 * dimension is a number.
 */
function dimensionsIn<D extends TopDimensions | BottomDimensions>(role: SizeRole, garment: GarmentRef, size: string): D {
  const row = (name: string) => (role === 'top' ? defaultTopRow(name) : defaultBottomRow(name)) as D | undefined;
  const chart = row(size) ?? row(DEFAULT_SIZE)!;
  const sizes = typeof garment === 'object' && isRecord(garment.detail) && isRecord(garment.detail.sizes) ? garment.detail.sizes : null;
  const read = role === 'top' ? readTopEntry : readBottomEntry;
  const entry = sizes ? (read(sizes[size]) ?? read(sizes[DEFAULT_SIZE])) : null;
  return { ...chart, ...entry } as D;
}

const sizeOrDefault = (size: string | null | undefined): string => size || DEFAULT_SIZE;

export function topMeasurements(top: GarmentRef, selectedSize: string | null | undefined): TopMeasurementsInput {
  const sizeLabel = sizeOrDefault(selectedSize);
  const d = dimensionsIn<TopDimensions>('top', top, sizeLabel);
  return {
    sizeLabel,
    lengthCm: d.cloth_length,
    shoulderCm: d.shoulder_width,
    chestFlatCm: d.chest_circumference / 2,
    sleeveCm: d.sleeve_length,
  };
}

export function bottomMeasurements(bottom: GarmentRef, selectedSize: string | null | undefined): BottomMeasurementsInput {
  const sizeLabel = sizeOrDefault(selectedSize);
  const d = dimensionsIn<BottomDimensions>('bottom', bottom, sizeLabel);
  const waistFlat = d.waist_circumference / 2;
  return {
    sizeLabel,
    pantLengthCm: d.cloth_length,
    waistFlatCm: waistFlat,
    hipFlatCm: d.hip_circumference / 2,
    thighFlatCm: Math.round(THIGH_SHARE_OF_WAIST * waistFlat * 10) / 10,
    hemFlatCm: BOTTOM_HEM_FLAT_CM,
  };
}

/** A size label as the try-on takes it: upper case, with the labels it does not know mapped to a near one. */
export function tryOnSizeLabel(size: string): string {
  const upper = size.toUpperCase();
  return GARMENT_SIZE_ALIASES[upper] ?? upper;
}

/** What the outfit adds to a fitting request. */
export interface GarmentSizing {
  topMeasurements?: TopMeasurementsInput;
  bottomMeasurements?: BottomMeasurementsInput;
  /** The top's size when a top is chosen, else the bottom's; absent without either. */
  garmentSize?: string;
}

export interface ChosenGarments {
  selectedTop: GarmentRef | null;
  selectedBottom: GarmentRef | null;
  selectedTopSize: string | null | undefined;
  selectedBottomSize: string | null | undefined;
}

export function garmentSizing(outfit: ChosenGarments): GarmentSizing {
  const top = outfit.selectedTop ? topMeasurements(outfit.selectedTop, outfit.selectedTopSize) : undefined;
  const bottom = outfit.selectedBottom ? bottomMeasurements(outfit.selectedBottom, outfit.selectedBottomSize) : undefined;
  const sizeLabel = top?.sizeLabel ?? bottom?.sizeLabel;
  return {
    ...(top ? { topMeasurements: top } : {}),
    ...(bottom ? { bottomMeasurements: bottom } : {}),
    ...(sizeLabel ? { garmentSize: tryOnSizeLabel(sizeLabel) } : {}),
  };
}

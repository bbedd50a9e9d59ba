// Default size charts: what a garment measures in each standard size when its
// catalogue record carries no size table of its own. They stand in for the
// size advice and fill missing garment dimensions on the garment card and in
// the fitting request.

/** The standard size names, in chart order. */
export const SIZE_NAMES = ['XS', 'S', 'M', 'L', 'XL', '2XL', 'FREE'] as const;
export type SizeName = (typeof SIZE_NAMES)[number];

/** Which kind of garment a size is judged for. */
export type SizeRole = 'top' | 'bottom';

/** Dimensions of a top in centimetres, under the back end's names. */
export interface TopDimensions {
  cloth_length: number;
  shoulder_width: number;
  chest_circumference: number;
  sleeve_length: number;
}

/** Dimensions of a bottom in centimetres, under the back end's names. */
export interface BottomDimensions {
  cloth_length: number;
  waist_circumference: number;
  hip_circumference: number;
}

const top = (cloth_length: number, shoulder_width: number, chest_circumference: number, sleeve_length: number): TopDimensions =>
  Object.freeze({ cloth_length, shoulder_width, chest_circumference, sleeve_length });

const bottom = (cloth_length: number, waist_circumference: number, hip_circumference: number): BottomDimensions =>
  Object.freeze({ cloth_length, waist_circumference, hip_circumference });

export const DEFAULT_TOP_CHART: Readonly<Record<SizeName, TopDimensions>> = Object.freeze({
  XS: top(64, 42, 90, 19),
  S: top(66, 44, 96, 20),
  M: top(68, 46, 102, 21),
  L: top(70, 48, 108, 22),
  XL: top(72, 50, 114, 23),
  '2XL': top(74, 52, 120, 24),
  FREE: top(70, 48, 108, 22),
});

export const DEFAULT_BOTTOM_CHART: Readonly<Record<SizeName, BottomDimensions>> = Object.freeze({
  XS: bottom(96, 68, 88),
  S: bottom(98, 72, 92),
  M: bottom(100, 76, 96),
  L: bottom(102, 80, 100),
  XL: bottom(104, 84, 104),
  '2XL': bottom(106, 88, 108),
  FREE: bottom(102, 80, 100),
});

export function isSizeName(name: unknown): name is SizeName {
  return typeof name === 'string' && (SIZE_NAMES as readonly string[]).includes(name);
}

/** The default top chart's row for `size`, or undefined for a name the chart does not list. */
export function defaultTopRow(size: string): TopDimensions | undefined {
  return isSizeName(size) ? DEFAULT_TOP_CHART[size] : undefined;
}

/** The default bottom chart's row for `size`, or undefined for a name the chart does not list. */
export function defaultBottomRow(size: string): BottomDimensions | undefined {
  return isSizeName(size) ? DEFAULT_BOTTOM_CHART[size] : undefined;
}

import { describe, expect, it } from 'vitest';
import type { BodyMeasurements } from '../../backend/documents';
import type { GarmentRecord } from '../../fitting/session/garmentRef';
import { adviseSize, extraItemRole, looseSize, recommendFitSize, scoreSizes, sizeAdviceEntries } from './recommendSize';
import { DEFAULT_BOTTOM_CHART, DEFAULT_TOP_CHART } from './sizeCharts';

const TOP_BODY: BodyMeasurements = { upper_body_length: 64, shoulder_width: 44.5, chest_circumference: 98, arm_length: 58 };
const BOTTOM_BODY: BodyMeasurements = { leg_length: 100, waist_circumference: 78, hip_circumference: 98 };
const BODY: BodyMeasurements = { ...TOP_BODY, ...BOTTOM_BODY, height: 172 };

const garment = (detail?: unknown, extra: Partial<GarmentRecord> = {}): GarmentRecord =>
  ({ url: 'https://img.example/g.jpg', detail, ...extra }) as GarmentRecord;

const rounded = (scores: Array<[string, number]>) => Object.fromEntries(scores.map(([n, s]) => [n, Number(s.toFixed(3))]));

describe('scoring against the default charts', () => {
  it('scores a top size by size and picks the closest', () => {
    const scores = rounded(scoreSizes('top', garment(), TOP_BODY));
    expect(scores).toMatchObject({ XS: 60.705, S: 13.845, M: 27.985, L: 103.125 });
    expect(Object.keys(scores)).toEqual(['XS', 'S', 'M', 'L', 'XL', '2XL']);
    expect(recommendFitSize('top', garment(), TOP_BODY)).toBe('S');
  });

  it('scores a bottom size by size and picks the closest', () => {
    expect(rounded(scoreSizes('bottom', garment(), BOTTOM_BODY))).toMatchObject({ S: 15.25, M: 1.25, L: 35.25 });
    expect(recommendFitSize('bottom', garment(), BOTTOM_BODY)).toBe('M');
  });

  it('uses the short-sleeve and shorts targets at 28 cm and 55 cm and below', () => {
    // Short sleeve 18.36 = 0.32 × 58 − 0.2 and long sleeve 59.75 = 58 + 1.75 are both perfect; 28 is still short.
    const sleeves = garment({ sizes: { SHORT: { sleeve_length: 18.36 }, AT28: { sleeve_length: 28 }, LONG: { sleeve_length: 59.75 } } });
    expect(rounded(scoreSizes('top', sleeves, { arm_length: 58 }))).toEqual({ SHORT: 0, AT28: 46.465, LONG: 0 });
    const legs = garment({ sizes: { SHORTS: { cloth_length: 52 }, AT55: { cloth_length: 55 }, LONG: { cloth_length: 100 } } });
    expect(rounded(scoreSizes('bottom', legs, { leg_length: 100 }))).toEqual({ SHORTS: 0, AT55: 9, LONG: 0 });
  });
});

describe('recommendFitSize', () => {
  const cases: Array<[string, 'top' | 'bottom', GarmentRecord | string | null, BodyMeasurements | null, string | null]> = [
    ['no garment', 'top', null, BODY, null],
    ['a bare picture', 'top', 'data:image/jpeg;base64,AAAA', BODY, null],
    ['no measurement record', 'top', garment(), null, null],
    ['a measurement answer of zeros', 'top', garment(), { upper_body_length: 0, shoulder_width: 0, chest_circumference: 0, arm_length: 0 }, null],
    ['a record without the role\'s values', 'bottom', garment(), TOP_BODY, null],
    ['a table of only FREE', 'top', garment({ sizes: { FREE: DEFAULT_TOP_CHART.FREE } }), BODY, null],
    ['a table of only 2XL', 'top', garment({ sizes: { '2XL': DEFAULT_TOP_CHART['2XL'] } }), BODY, '2XL'],
    ['entries that are not records', 'top', garment({ sizes: { S: 'small', M: null, L: [70] } }), BODY, null],
    ['sizes that are not a table', 'top', garment({ sizes: ['S', 'M'] }), BODY, null],
    ['sizes as a text', 'bottom', garment({ sizes: 'S,M,L' }), BODY, null],
    ['an empty table: the default chart', 'top', garment({ sizes: {} }), BODY, 'S'],
    ['a detail that is not an object: the default chart', 'bottom', garment('oversized'), BODY, 'M'],
    ['measures all missing: the first size', 'top', garment({ sizes: { L: { note: 'x' }, M: { cloth_length: 0 } } }), BODY, 'L'],
    ['whole-number names first, ascending', 'bottom', garment({ sizes: { XL: {}, '100': {}, '95': {} } }), BODY, '95'],
    ['a store\'s own names are scored', 'top', garment({ sizes: { A: DEFAULT_TOP_CHART.L, B: DEFAULT_TOP_CHART.S } }), BODY, 'B'],
    ['flat widths under the camel-case naming', 'bottom', garment({ sizes: { S: { pantLengthCm: 98, waistFlatCm: 36, hipFlatCm: 46 }, M: { pantLengthCm: 100, waistFlatCm: 38, hipFlatCm: 48 } } }), BODY, 'M'],
  ];
  it.each(cases)('%s', (_name, role, g, body, expected) => {
    expect(recommendFitSize(role, g, body)).toBe(expected);
  });

  it('keeps the earlier size on equal scores', () => {
    const tied = garment({ sizes: { L: DEFAULT_BOTTOM_CHART.M, M: DEFAULT_BOTTOM_CHART.M } });
    expect(recommendFitSize('bottom', tied, BOTTOM_BODY)).toBe('L');
  });
});

describe('adviseSize', () => {
  it('takes the back end\'s recommendedSize over the computed one, and without measurements', () => {
    expect(adviseSize('top', garment(undefined, { recommendedSize: ' XL ' }), TOP_BODY)).toBe('XL');
    expect(adviseSize('top', garment(undefined, { recommendedSize: 'XL' }), null)).toBe('XL');
  });

  it('computes the size when recommendedSize is blank or not a text', () => {
    expect(adviseSize('top', garment(undefined, { recommendedSize: '' }), TOP_BODY)).toBe('S');
    expect(adviseSize('top', garment(undefined, { recommendedSize: 7 as unknown as string }), TOP_BODY)).toBe('S');
    expect(adviseSize('top', garment(undefined, { recommendedSize: null }), null)).toBeNull();
  });
});

describe('looseSize', () => {
  it.each([
    ['XS', 'S'], ['S', 'M'], ['M', 'L'], ['L', 'XL'], ['XL', '2XL'],
    ['m', 'L'], ['2XL', '2XL'], ['FREE', 'FREE'], ['95', '95'], ['', ''],
  ])('%s → %s', (fit, loose) => {
    expect(looseSize(fit)).toBe(loose);
  });
});

describe('advice for an outfit', () => {
  it('gives an extra item the bottom role only for the subcategory "bottom"', () => {
    expect(extraItemRole(garment(undefined, { subcategory: 'Bottom' }))).toBe('bottom');
    expect(extraItemRole(garment(undefined, { subcategory: 'bag' }))).toBe('top');
    expect(extraItemRole(garment(undefined, { subcategory: null }))).toBe('top');
    expect(extraItemRole('https://img.example/cap.jpg')).toBe('top');
  });

  it('lists top, bottom, then each extra item that yields a size', () => {
    const entries = sizeAdviceEntries(
      {
        selectedTop: garment(),
        selectedBottom: 'data:image/jpeg;base64,AAAA',
        selectedItem: [
          garment({ sizes: { FREE: {} } }, { subcategory: 'hat' }),
          garment(undefined, { subcategory: 'BOTTOM' }),
          garment(undefined, { subcategory: 'scarf', recommendedSize: '2XL' }),
        ],
      },
      BODY,
    );
    expect(entries.map(({ slot, role, fitSize, looseSize: loose }) => ({ slot, role, fitSize, loose }))).toEqual([
      { slot: { kind: 'top' }, role: 'top', fitSize: 'S', loose: 'M' },
      { slot: { kind: 'item', index: 1 }, role: 'bottom', fitSize: 'M', loose: 'L' },
      { slot: { kind: 'item', index: 2 }, role: 'top', fitSize: '2XL', loose: '2XL' },
    ]);
  });

  it('gives nothing without measurements unless the back end chose the size', () => {
    const outfit = { selectedTop: garment(), selectedBottom: garment(), selectedItem: garment(undefined, { recommendedSize: 'M' }) };
    expect(sizeAdviceEntries(outfit, null).map((e) => e.slot)).toEqual([{ kind: 'item', index: 0 }]);
  });
});

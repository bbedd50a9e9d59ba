import { describe, expect, it } from 'vitest';
import { readBottomEntry, readTopEntry } from './sizeTable';
import { defaultBottomRow, defaultTopRow } from './sizeCharts';

describe('reading a size-table entry', () => {
  it.each([
    ['snake-case names', { cloth_length: 70, shoulder_width: 48, chest_circumference: 108, sleeve_length: 22 }, { cloth_length: 70, shoulder_width: 48, chest_circumference: 108, sleeve_length: 22 }],
    ['camel-case names, chest as twice its flat width', { lengthCm: 66, shoulderCm: 44, chestFlatCm: 51, sleeveCm: 20 }, { cloth_length: 66, shoulder_width: 44, chest_circumference: 102, sleeve_length: 20 }],
    ['the first name present wins', { cloth_length: 70, lengthCm: 60, chest_circumference: 100, chestFlatCm: 40 }, { cloth_length: 70, chest_circumference: 100 }],
    ['0 or unusable values fall through to the other name', { cloth_length: 0, lengthCm: 61, chest_circumference: null, chestFlatCm: '52', sleeve_length: 'long', shoulder_width: -3 }, { cloth_length: 61, chest_circumference: 104 }],
    ['nothing usable', { size: 'M' }, {}],
  ])('top: %s', (_name, entry, expected) => {
    expect(readTopEntry(entry)).toEqual(expected);
  });

  it.each([
    ['snake-case names', { cloth_length: 100, waist_circumference: 76, hip_circumference: 96 }, { cloth_length: 100, waist_circumference: 76, hip_circumference: 96 }],
    ['camel-case names, circumferences as twice the flat widths', { pantLengthCm: 40, waistFlatCm: 38, hipFlatCm: 48 }, { cloth_length: 40, waist_circumference: 76, hip_circumference: 96 }],
    ['a top\'s length name is not a bottom\'s', { lengthCm: 100 }, {}],
  ])('bottom: %s', (_name, entry, expected) => {
    expect(readBottomEntry(entry)).toEqual(expected);
  });

  it('reads nothing from an entry that is not a record', () => {
    for (const entry of [null, undefined, 'M', 42, [1, 2]]) {
      expect(readTopEntry(entry)).toBeNull();
      expect(readBottomEntry(entry)).toBeNull();
    }
  });
});

describe('default chart rows', () => {
  it('are found by exact size name', () => {
    expect(defaultTopRow('M')).toEqual({ cloth_length: 68, shoulder_width: 46, chest_circumference: 102, sleeve_length: 21 });
    expect(defaultBottomRow('FREE')).toEqual({ cloth_length: 102, waist_circumference: 80, hip_circumference: 100 });
    expect(defaultTopRow('3XL')).toBeUndefined();
    expect(defaultBottomRow('toString')).toBeUndefined();
  });
});

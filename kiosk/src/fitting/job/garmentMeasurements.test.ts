import { describe, expect, it } from 'vitest';
import { garmentSizing, tryOnSizeLabel, type ChosenGarments } from './garmentMeasurements';

const outfit = (over: Partial<ChosenGarments>): ChosenGarments => ({
  selectedTop: null,
  selectedBottom: null,
  selectedTopSize: 'S',
  selectedBottomSize: 'S',
  ...over,
});

describe('garment measurements of a fitting request', () => {
  it('takes a bottom without a size table from the default chart', () => {
    expect(garmentSizing(outfit({ selectedBottom: '/files/jeans.png', selectedBottomSize: 'M' }))).toEqual({
      bottomMeasurements: { sizeLabel: 'M', pantLengthCm: 100, waistFlatCm: 38, hipFlatCm: 48, thighFlatCm: 22.8, hemFlatCm: 18 },
      garmentSize: 'M',
    });
  });

  it('reads the size entry, then the "S" entry, filling gaps from the chart at the chosen size', () => {
    const top = { url: '/t.png', detail: { sizes: { L: { cloth_length: 75, chest_circumference: 110 }, S: { cloth_length: 60 } } } };
    expect(garmentSizing(outfit({ selectedTop: top, selectedTopSize: 'L' })).topMeasurements).toEqual({
      sizeLabel: 'L', lengthCm: 75, shoulderCm: 48, chestFlatCm: 55, sleeveCm: 22,
    });
    // No "XL" entry: the "S" entry stands in, the rest comes from the chart's XL row.
    expect(garmentSizing(outfit({ selectedTop: top, selectedTopSize: 'XL' })).topMeasurements).toEqual({
      sizeLabel: 'XL', lengthCm: 60, shoulderCm: 50, chestFlatCm: 57, sleeveCm: 23,
    });
    // A bare address has no table; an empty size is "S"; an unknown size falls back to the chart's "S" row.
    expect(garmentSizing(outfit({ selectedTop: '/t.png', selectedTopSize: '' })).topMeasurements).toEqual({
      sizeLabel: 'S', lengthCm: 66, shoulderCm: 44, chestFlatCm: 48, sleeveCm: 20,
    });
    expect(garmentSizing(outfit({ selectedTop: '/t.png', selectedTopSize: '95' })).topMeasurements?.lengthCm).toBe(66);
  });

  it.each([
    ['2XL', 'XL'],
    ['xxl', 'XL'],
    ['FREE', 'L'],
    ['XS', 'S'],
    ['m', 'M'],
    ['95', '95'],
  ])('sends top size %s as %s', (size, sent) => {
    expect(tryOnSizeLabel(size)).toBe(sent);
    expect(garmentSizing(outfit({ selectedTop: '/t.png', selectedTopSize: size })).garmentSize).toBe(sent);
  });

  it('follows the top when both are chosen, and sends nothing without garments', () => {
    const both = garmentSizing(outfit({ selectedTop: '/t.png', selectedTopSize: 'FREE', selectedBottom: '/b.png', selectedBottomSize: 'M' }));
    expect(both.garmentSize).toBe('L');
    expect(both.bottomMeasurements?.sizeLabel).toBe('M');
    expect(garmentSizing(outfit({}))).toEqual({});
  });
});

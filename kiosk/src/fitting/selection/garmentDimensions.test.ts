import { describe, expect, it } from 'vitest';
import { bodyRows, garmentDimensions, listedSizes } from './garmentDimensions';

const top = (sizes: unknown) => ({ url: '/t.png', detail: { sizes } });

describe('garment cards', () => {
  it.each([
    ['a table in its own order', top({ FREE: {}, L: {}, S: {}, XXL: {} }), ['S', 'L', 'FREE']],
    ['sizes that are not a record', top([{ S: 1 }]), []],
    ['no detail', { url: '/t.png', detail: 'x' }, []],
    ['a bare address', '/t.png', []],
  ])('lists the chips of %s', (_name, garment, sizes) => {
    expect(listedSizes(garment as never)).toEqual(sizes);
  });

  it.each([
    [
      'the entry of the size, missing values from the chart',
      top({ M: { lengthCm: 70, chestFlatCm: 50 } }), 'M',
      [['CLOTH_LENGTH', 70], ['SHOULDER_WIDTH', 46], ['CHEST_CIRCUMFERENCE', 100], ['SLEEVE_LENGTH', 21]],
    ],
    [
      'the S entry when the size has none',
      top({ S: { cloth_length: 61, shoulder_width: 40, chest_circumference: 90, sleeve_length: 55 } }), 'XL',
      [['CLOTH_LENGTH', 61], ['SHOULDER_WIDTH', 40], ['CHEST_CIRCUMFERENCE', 90], ['SLEEVE_LENGTH', 55]],
    ],
    [
      'the first readable entry; an odd size name has no chart row',
      top({ L: 'big', '95': { cloth_length: 65 } }), '95',
      [['CLOTH_LENGTH', 65], ['SHOULDER_WIDTH', 0], ['CHEST_CIRCUMFERENCE', 0], ['SLEEVE_LENGTH', 0]],
    ],
    [
      'the chart row of the S size when nothing is readable',
      top({ L: null }), 'XXXL',
      [['CLOTH_LENGTH', 66], ['SHOULDER_WIDTH', 44], ['CHEST_CIRCUMFERENCE', 96], ['SLEEVE_LENGTH', 20]],
    ],
  ])('a top shows %s', (_name, garment, size, rows) => {
    expect(garmentDimensions('top', garment as never, size)).toEqual(rows);
  });

  it('a bottom without a table shows the chart row of its size', () => {
    expect(garmentDimensions('bottom', '/b.png', 'L')).toEqual([['CLOTH_LENGTH', 102], ['WAIST_CIRCUMFERENCE', 80], ['HIP_CIRCUMFERENCE', 100]]);
  });

  it('lists the non-zero body values with one decimal', () => {
    expect(bodyRows({ height: 170, shoulder_width: 0, chest_circumference: 91.26, upper_body_length: 60 })).toEqual([
      ['HEIGHT_COLON', '170.0 cm'],
      ['CHEST_CIRCUMFERENCE', '91.3 cm'],
      ['TORSO_LENGTH', '60.0 cm'],
    ]);
    expect(bodyRows(null)).toEqual([]);
  });
});

import { describe, expect, it } from 'vitest';
import { backAddress, nextAddress, parseCaptureParams, withItemPhoto } from './captureTarget';

describe('capture address rules', () => {
  it.each([
    // query, target, side, slot, after use, back
    ['?target=user', 'user', false, 0, '/selection', '/home'],
    ['', 'user', false, 0, '/selection', '/home'],
    ['?target=personal-color', 'user', false, 0, '/selection', '/home'],
    ['?target=top&returnTo=%2Fselection', 'top', false, 0, '/selection', '/selection?target=top'],
    ['?target=item&slot=3&returnTo=%2Fselection&extra=1', 'item', false, 3, '/selection', '/selection?target=item'],
    ['?target=item&slot=-2', 'item', false, 0, '/selection', '/home'],
    [
      '?target=user&pose=front&returnTo=%2Fmeasure%3Ffrom%3Dresult',
      'user', false, 0, '/measure?from=result', '/measure?from=result&target=user',
    ],
    ['?target=user&pose=side&returnTo=%2Fmeasure', 'user', true, 0, '/measure', '/measure?target=user'],
    // A return address off this origin is not followed.
    ['?target=user&returnTo=https%3A%2F%2Fexample.com%2F', 'user', false, 0, '/selection', '/home'],
    ['?target=user&returnTo=%2F%2Fexample.com', 'user', false, 0, '/selection', '/home'],
  ])('%s', (query, target, side, slot, next, back) => {
    const params = parseCaptureParams(query);
    expect(params).toMatchObject({ target, isSidePose: side, slot });
    expect(nextAddress(params)).toBe(next);
    expect(backAddress(params)).toBe(back);
  });

  it.each([
    ['no items, no slot', null, 0, ['P']],
    ['a single held item becomes a list first', 'a', 0, ['P']],
    ['slot 3 with two held appends as the third', ['a', 'b'], 3, ['a', 'b', 'P']],
    ['slot 1 replaces the second', ['a', 'b', 'c'], 1, ['a', 'P', 'c']],
  ] as const)('item slot: %s', (_, held, slot, expected) => {
    expect(withItemPhoto(held as never, slot, 'P')).toEqual(expected);
  });
});

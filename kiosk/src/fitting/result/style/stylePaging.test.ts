import { describe, expect, it } from 'vitest';
import { pageThrottle, shownIndex, swipeStep, wrapIndex } from './stylePaging';

describe('paging through the looks', () => {
  it.each([
    [-41, 0, 1],
    [41, 10, -1],
    [-40, 0, 0], // not beyond 40 px
    [-80, 80, 0], // as much up or down as sideways
    [-80, -79, 1],
    [0, 200, 0],
  ])('a move of (%i, %i) steps by %i', (dx, dy, step) => {
    expect(swipeStep(dx, dy)).toBe(step);
  });

  it('wraps at both ends', () => {
    expect([wrapIndex(0, 1, 2), wrapIndex(1, 1, 2), wrapIndex(0, -1, 3), wrapIndex(0, 1, 1), wrapIndex(0, 1, 0)]).toEqual([1, 0, 2, 0, 0]);
  });

  it('finds the look on show, the first when it is not among them', () => {
    expect([shownIndex(['a', 'b'], 'b'), shownIndex(['a', 'b'], 'z'), shownIndex(['a'], null)]).toEqual([1, 0, 0]);
  });

  it('lets one step through per 250 ms', () => {
    let now = 1000;
    const may = pageThrottle(250, () => now);
    const steps = [0, 100, 249, 250, 260, 600].map((t) => ((now = 1000 + t), may()));
    expect(steps).toEqual([true, false, false, true, false, true]);
  });
});

import { describe, expect, it } from 'vitest';
import { pullDistance, releasesRefresh, spinnerTurn } from './pullToRefresh';

describe('pull to refresh', () => {
  it.each([
    [-40, 0, false],
    [60, 30, false],
    [100, 50, true],
    [400, 80, true],
  ])('a finger travel of %i px pulls %i px (refreshes on release: %s)', (travel, pull, refreshes) => {
    expect(pullDistance(travel)).toBe(pull);
    expect(releasesRefresh(pullDistance(travel), false)).toBe(refreshes);
  });

  it('turns the spinner 5.4° a pixel and never starts a second refresh', () => {
    expect(spinnerTurn(80)).toBeCloseTo(432);
    expect(releasesRefresh(80, true)).toBe(false);
  });
});

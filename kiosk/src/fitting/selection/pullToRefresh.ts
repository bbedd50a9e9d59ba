// Pull to refresh: a touch that begins with the grid scrolled to the top and
// moves down pulls the list by half the finger's travel, at most 80 px, over
// a spinner turning 5.4° per pixel; letting go at 50 px or more refreshes.

export const MAX_PULL_PX = 80;
export const REFRESH_PULL_PX = 50;
export const SPINNER_DEG_PER_PX = 5.4;

/** How far the list is pulled for a finger that has moved `travel` px down (negative: up). */
export function pullDistance(travel: number): number {
  return Math.min(Math.max(travel / 2, 0), MAX_PULL_PX);
}

export const spinnerTurn = (pull: number): number => pull * SPINNER_DEG_PER_PX;

export const releasesRefresh = (pull: number, refreshing: boolean): boolean => pull >= REFRESH_PULL_PX && !refreshing;

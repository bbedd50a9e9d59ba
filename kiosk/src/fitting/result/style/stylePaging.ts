// Paging through the style looks: which way a swipe goes, the wrap at both
// ends, and at most one step per 250 ms whatever asks for it.

/** A swipe must move further than this sideways. */
export const SWIPE_MIN_PX = 40;
export const PAGE_STEP_MIN_MS = 250;

/** +1 (next) for a swipe to the left, -1 (previous) to the right, 0 for anything that is not a sideways swipe. */
export function swipeStep(dx: number, dy: number): -1 | 0 | 1 {
  if (Math.abs(dx) <= SWIPE_MIN_PX || Math.abs(dx) <= Math.abs(dy)) return 0;
  return dx < 0 ? 1 : -1;
}

/** The index `step` away from `index` among `count`, wrapping at both ends. */
export function wrapIndex(index: number, step: number, count: number): number {
  if (count <= 0) return 0;
  return (((index + step) % count) + count) % count;
}

/** The index of the look on show: that of `current` among `pictures`, else the first. */
export function shownIndex(pictures: readonly string[], current: string | null): number {
  const index = current ? pictures.indexOf(current) : -1;
  return index < 0 ? 0 : index;
}

/** A gate that lets one step through per `minMs`; `now` gives the time in ms. */
export function pageThrottle(minMs = PAGE_STEP_MIN_MS, now: () => number = () => Date.now()): () => boolean {
  let last = -Infinity;
  return () => {
    const t = now();
    if (t - last < minMs) return false;
    last = t;
    return true;
  };
}

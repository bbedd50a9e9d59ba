// A waiting line shared by many callers, served in turn rather than in
// arrival order, so that one caller with many waiting items does not make
// another wait behind all of them.
//
// A caller is named by a path of keys, e.g. [account] or [account, device]:
// at every level the next item comes from the branch served least recently
// (one never served first, ties to the branch that started waiting first),
// and within a caller items leave in the order they came. A branch is
// remembered for a while after its last item left, so that a caller whose
// item was taken at once, and who then sends more, still counts as just
// served when another caller starts waiting.

interface Branch<T> {
  /** Items waiting here and below. */
  size: number;
  /** When this branch was last served (a counter of this queue); 0: never. */
  servedAt: number;
  /** Items of a caller at the end of its path. */
  items: T[];
  /** Sub-branches by key, in the order they were made; those with nothing waiting are remembered up to a bound. */
  children: Map<string, Branch<T>>;
  /** How many of `children` have nothing waiting. */
  empty: number;
}

/** Branches with nothing waiting kept per level, for their turn. */
const REMEMBERED = 64;

const branch = <T>(): Branch<T> => ({ size: 0, servedAt: 0, items: [], children: new Map(), empty: 0 });

export class FairQueue<T> {
  private readonly root = branch<T>();
  private served = 0;

  /** Items waiting in all. */
  get size(): number {
    return this.root.size;
  }

  /** Items waiting under this path (all of a caller, or of a group of callers). */
  count(path: readonly string[]): number {
    let at: Branch<T> | undefined = this.root;
    for (const key of path) at = at?.children.get(key);
    return at?.size ?? 0;
  }

  push(path: readonly string[], item: T): void {
    let at = this.root;
    at.size++;
    for (const key of path) {
      let next = at.children.get(key);
      if (!next) at.children.set(key, (next = branch<T>()));
      else if (next.size === 0) at.empty--;
      next.size++;
      at = next;
    }
    at.items.push(item);
  }

  /** Takes the next item in turn; undefined when nothing waits. */
  shift(): T | undefined {
    if (this.root.size === 0) return undefined;
    const stamp = ++this.served;
    let at = this.root;
    at.size--;
    // A caller's own items go before those of callers below it on the same path.
    while (at.items.length === 0) {
      let pick: Branch<T> | undefined;
      for (const child of at.children.values()) {
        if (child.size > 0 && (!pick || child.servedAt < pick.servedAt)) pick = child;
      }
      pick!.size--;
      pick!.servedAt = stamp;
      if (pick!.size === 0) {
        at.empty++;
        if (at.empty > REMEMBERED) forgetOldestEmpty(at);
      }
      at = pick!;
    }
    return at.items.shift();
  }
}

function forgetOldestEmpty<T>(at: Branch<T>): void {
  let oldest: [string, Branch<T>] | undefined;
  for (const entry of at.children) {
    if (entry[1].size === 0 && (!oldest || entry[1].servedAt < oldest[1].servedAt)) oldest = entry;
  }
  if (oldest) {
    at.children.delete(oldest[0]);
    at.empty--;
  }
}

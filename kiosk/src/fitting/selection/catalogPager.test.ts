import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CatalogFilter, CatalogPage } from './catalogClient';
import type { CatalogItem } from './catalogItem';
import { CatalogPager, catalogCacheKey, catalogPageCache, type CatalogSource } from './catalogPager';

const item = (id: string | number, category: CatalogItem['category'] = 'TOP'): CatalogItem => ({ id: String(id), url: `/files/${id}.png`, category });
const page = (from: number, count: number, received = count): CatalogPage => ({
  items: Array.from({ length: count }, (_, i) => item(from + i)),
  received,
});

interface Call {
  filter: CatalogFilter;
  offset: number;
  signal: AbortSignal;
  resolve(page: CatalogPage): void;
  reject(error: unknown): void;
}

/** A source whose page requests wait until the test answers them. */
function fakeSource(presetId: string | null = null) {
  const calls: Call[] = [];
  const subcategoryCalls: Array<{ filter: CatalogFilter; resolve(names: string[]): void; reject(e: unknown): void }> = [];
  const source: CatalogSource = {
    fetchPage: (filter, offset, signal) =>
      new Promise<CatalogPage>((resolve, reject) => {
        calls.push({ filter, offset, signal, resolve, reject });
        signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      }),
    fetchSubcategories: (filter) => new Promise<string[]>((resolve, reject) => subcategoryCalls.push({ filter, resolve, reject })),
    presetId: () => presetId,
  };
  return { source, calls, subcategoryCalls };
}

const settle = () => new Promise<void>((resolve) => queueMicrotask(resolve)).then(() => Promise.resolve());
async function flush() {
  for (let i = 0; i < 5; i++) await settle();
}

beforeEach(() => {
  catalogPageCache.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('cache key', () => {
  it.each([
    [{ category: 'TOP', subcategory: null, gender: 'FEMALE', occasion: 'DAILY', presetId: null }, 0, 'TOP:::FEMALE:DAILY:0:'],
    [{ category: 'ITEM', subcategory: 'Hat', gender: 'MALE', occasion: 'PARTY', presetId: '7' }, 30, 'ITEM:Hat::MALE:PARTY:30:7'],
  ] as const)('of %o at %i is %s', (filter, offset, key) => {
    expect(catalogCacheKey(filter, offset)).toBe(key);
  });
});

describe('catalogue pages', () => {
  it('asks for the first page on opening, then further pages as asked, and serves a reopened picker from the cache', async () => {
    const { source, calls } = fakeSource('3');
    const pager = new CatalogPager('TOP', source);
    void pager.start();
    expect(pager.getState().loading).toBe(true);
    expect(calls[0].filter).toEqual({ category: 'TOP', subcategory: null, gender: 'FEMALE', occasion: 'DAILY', presetId: '3' });
    calls[0].resolve(page(0, 15));
    await flush();
    expect(pager.getState()).toMatchObject({ loading: false, hasMore: true, offset: 0 });
    expect(pager.getState().items).toHaveLength(15);

    pager.loadMore();
    expect(calls[1].offset).toBe(15);
    pager.loadMore(); // refused while the page is in flight
    expect(calls).toHaveLength(2);
    calls[1].resolve({ items: [item(14), ...page(15, 3).items], received: 4 }); // one already held
    await flush();
    expect(pager.getState().items.map((i) => i.id)).toEqual(Array.from({ length: 18 }, (_, i) => String(i)));
    expect(pager.getState().hasMore).toBe(false);
    pager.loadMore(); // nothing more to ask for
    expect(calls).toHaveLength(2);

    pager.close();
    expect(pager.getState().items).toEqual([]);
    const again = new CatalogPager('TOP', source);
    void again.start();
    expect(calls).toHaveLength(2); // the cached first page, no request
    expect(again.getState()).toMatchObject({ loading: false, hasMore: true });
    expect(again.getState().items).toHaveLength(15);
  });

  it('counts a full page before unreadable items were left out', async () => {
    const { source, calls } = fakeSource();
    const pager = new CatalogPager('ITEM', source);
    void pager.start();
    calls[0].resolve(page(0, 12, 15));
    await flush();
    expect(pager.getState().hasMore).toBe(true);
    pager.loadMore();
    expect(calls[1].offset).toBe(15);
  });

  it('aborts the load in flight for a newer one and drops a late answer', async () => {
    const { source, calls } = fakeSource();
    const pager = new CatalogPager('TOP', source);
    void pager.start();
    pager.setGender('MALE');
    expect(calls[0].signal.aborted).toBe(true);
    expect(calls[1].filter.gender).toBe('MALE');
    calls[0].resolve(page(100, 15)); // too late: the abort came first
    calls[1].resolve(page(0, 2));
    await flush();
    expect(pager.getState().items.map((i) => i.id)).toEqual(['0', '1']);
    expect(pager.getState().loading).toBe(false);
  });

  it('drops an answer that a transport delivers although its request was aborted', async () => {
    let answerLate!: (p: CatalogPage) => void;
    const source: CatalogSource = {
      fetchPage: vi.fn(
        (_f, offset) =>
          new Promise<CatalogPage>((resolve) => {
            if (offset === 0 && !answerLate) answerLate = resolve; // ignores its signal
            else resolve(page(50, 1));
          }),
      ),
      fetchSubcategories: async () => [],
      presetId: () => null,
    };
    const pager = new CatalogPager('BOTTOM', source);
    void pager.start();
    pager.setOccasion('SPORT');
    await flush();
    answerLate(page(0, 15));
    await flush();
    expect(pager.getState().items.map((i) => i.id)).toEqual(['50']);
    expect(catalogPageCache.has(catalogCacheKey({ category: 'BOTTOM', subcategory: null, gender: 'FEMALE', occasion: 'DAILY', presetId: null }, 0))).toBe(false);
  });

  it('tries five times, 1.5 s apart, then gives up with no more pages; closing during the wait ends quietly', async () => {
    vi.useFakeTimers();
    const { source, calls } = fakeSource();
    const pager = new CatalogPager('TOP', source);
    void pager.start();
    for (let attempt = 1; attempt <= 5; attempt++) {
      expect(calls).toHaveLength(attempt);
      calls[attempt - 1].reject(new Error('AUTH_REQUIRED'));
      await flush();
      expect(console.error).toHaveBeenLastCalledWith(`Failed to fetch catalog items (attempt ${attempt}/5):`, expect.any(Error));
      await vi.advanceTimersByTimeAsync(1499);
      expect(calls).toHaveLength(attempt);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(calls).toHaveLength(5);
    expect(pager.getState()).toMatchObject({ loading: false, hasMore: false, items: [] });

    const other = new CatalogPager('TOP', source);
    void other.start();
    calls[5].reject(new Error('offline'));
    await flush();
    other.close();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(6);
    expect(other.getState()).toMatchObject({ loading: false, hasMore: true, items: [] });
  });

  it('keeps 50 pages, the oldest going first', async () => {
    const { source, calls } = fakeSource();
    const pager = new CatalogPager('TOP', source);
    void pager.start();
    for (let n = 0; n <= 50; n++) {
      calls[n].resolve(page(n * 15, 15));
      await flush();
      pager.loadMore();
    }
    expect(catalogPageCache.size).toBe(50);
    const key = (offset: number) => catalogCacheKey({ category: 'TOP', subcategory: null, gender: 'FEMALE', occasion: 'DAILY', presetId: null }, offset);
    expect(catalogPageCache.has(key(0))).toBe(false);
    expect(catalogPageCache.has(key(15))).toBe(true);
    expect(catalogPageCache.has(key(750))).toBe(true);
  });

  it('refreshes from offset 0 past the emptied cache, one refresh at a time', async () => {
    const { source, calls } = fakeSource();
    const pager = new CatalogPager('TOP', source);
    void pager.start();
    calls[0].resolve(page(0, 15));
    await flush();
    pager.loadMore();
    calls[1].resolve(page(15, 15));
    await flush();
    const done = pager.refresh();
    void pager.refresh();
    expect(catalogPageCache.size).toBe(0);
    expect(calls.map((c) => c.offset)).toEqual([0, 15, 0]);
    expect(pager.getState()).toMatchObject({ refreshing: true, offset: 0 });
    calls[2].resolve(page(200, 3));
    await done;
    expect(pager.getState()).toMatchObject({ refreshing: false, hasMore: false });
    expect(pager.getState().items.map((i) => i.id)).toEqual(['200', '201', '202']);
  });
});

describe('filters', () => {
  it('a change of gender or occasion clears the subcategory and reloads from 0; the same value changes nothing', async () => {
    const { source, calls, subcategoryCalls } = fakeSource();
    const pager = new CatalogPager('TOP', source);
    void pager.start();
    subcategoryCalls[0].resolve(['T-Shirt', 'Knit']);
    calls[0].resolve(page(0, 15));
    await flush();
    pager.setSubcategory('Knit');
    expect(calls[1].filter.subcategory).toBe('Knit');
    calls[1].resolve(page(0, 4));
    await flush();

    pager.setGender('FEMALE');
    pager.setOccasion('DAILY');
    pager.setSubcategory('Knit');
    expect(calls).toHaveLength(2);
    expect(subcategoryCalls).toHaveLength(1);

    pager.setOccasion('WORK');
    expect(pager.getState()).toMatchObject({ subcategory: null, occasion: 'WORK' });
    expect(calls[2]).toMatchObject({ offset: 0, filter: { subcategory: null, occasion: 'WORK', gender: 'FEMALE' } });
    expect(subcategoryCalls[1].filter).toMatchObject({ occasion: 'WORK' });
  });

  it('keeps the chosen subcategory only when the new list holds it; a failed list is empty', async () => {
    const { source, calls, subcategoryCalls } = fakeSource();
    const pager = new CatalogPager('ITEM', source);
    void pager.start();
    subcategoryCalls[0].resolve(['Hat', 'Bag']);
    calls[0].resolve(page(0, 15));
    await flush();
    pager.setSubcategory('Hat');
    calls[1].resolve(page(0, 2));
    await flush();

    pager.presetChanged();
    subcategoryCalls[1].resolve(['Hat']);
    await flush();
    expect(pager.getState()).toMatchObject({ subcategory: 'Hat', subcategories: ['Hat'] });

    pager.presetChanged();
    subcategoryCalls[2].reject(new Error('offline'));
    await flush();
    expect(console.error).toHaveBeenCalledWith('Failed to fetch catalog subcategories:', expect.any(Error));
    expect(pager.getState()).toMatchObject({ subcategory: null, subcategories: [] });
    expect(pager.getState().items).toHaveLength(15); // the unfiltered first page again, from the cache
  });

  it('the model picker asks for no subcategories', async () => {
    const { source, subcategoryCalls } = fakeSource();
    const pager = new CatalogPager('POSE', source);
    void pager.start();
    await flush();
    expect(subcategoryCalls).toHaveLength(0);
    expect(pager.getState().subcategories).toEqual([]);
  });
});

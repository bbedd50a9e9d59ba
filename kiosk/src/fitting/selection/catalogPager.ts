// The list behind one open catalogue picker: its pages, filters and
// subcategories.
//
// Pages are 15 items, asked for on demand and kept in a page cache shared by
// every picker for as long as the interface runs (50 pages, the oldest going
// first). At most one page request is in flight: a newer load aborts it, and
// an answer that arrives after a newer load has begun is dropped. A failed
// request is tried again, five attempts 1.5 s apart. The screen draws from
// `getState()` and hears of changes through `subscribe`.

import type { CatalogGender, CatalogOccasion } from '../../backend/documents';
import { isAbortError } from '../../backend/transport';
import {
  CATALOG_PAGE_SIZE,
  fetchCatalogPage,
  fetchSubcategories,
  currentPresetId,
  type CatalogFilter,
  type CatalogPage,
} from './catalogClient';
import type { CatalogItem, KioskCategory } from './catalogItem';

export const CATALOG_CACHE_LIMIT = 50;
export const CATALOG_ATTEMPTS = 5;
export const CATALOG_RETRY_MS = 1500;
export const DEFAULT_GENDER: CatalogGender = 'FEMALE';
export const DEFAULT_OCCASION: CatalogOccasion = 'DAILY';

interface CachedPage {
  items: CatalogItem[];
  hasMore: boolean;
}

const pageCache = new Map<string, CachedPage>();

/** The shared page cache (read-only use outside this file and its tests). */
export const catalogPageCache: ReadonlyMap<string, CachedPage> & { clear(): void } = pageCache;

function cachePage(key: string, page: CachedPage): void {
  pageCache.delete(key);
  pageCache.set(key, page);
  while (pageCache.size > CATALOG_CACHE_LIMIT) pageCache.delete(pageCache.keys().next().value as string);
}

/** Cache key: category, subcategory, search text (never any here), gender, occasion, offset and preset, joined by ":". */
export function catalogCacheKey(filter: CatalogFilter, offset: number): string {
  return [filter.category, filter.subcategory ?? '', '', filter.gender, filter.occasion, offset, filter.presetId ?? ''].join(':');
}

/** What the pager asks the back end through; the screen passes the real requests, tests a fake. */
export interface CatalogSource {
  fetchPage(filter: CatalogFilter, offset: number, signal: AbortSignal): Promise<CatalogPage>;
  fetchSubcategories(filter: CatalogFilter, signal: AbortSignal): Promise<string[]>;
  presetId(): string | null;
}

export const backendCatalogSource: CatalogSource = {
  fetchPage: (filter, offset, signal) => fetchCatalogPage(filter, offset, signal),
  fetchSubcategories: (filter, signal) => fetchSubcategories(filter, signal),
  presetId: currentPresetId,
};

export interface CatalogPagerState {
  items: CatalogItem[];
  loading: boolean;
  hasMore: boolean;
  offset: number;
  subcategory: string | null;
  gender: CatalogGender;
  occasion: CatalogOccasion;
  /** Subcategory names offered (none in the model picker). */
  subcategories: string[];
  refreshing: boolean;
}

const initialState = (): CatalogPagerState => ({
  items: [],
  loading: false,
  hasMore: true,
  offset: 0,
  subcategory: null,
  gender: DEFAULT_GENDER,
  occasion: DEFAULT_OCCASION,
  subcategories: [],
  refreshing: false,
});

/** Waits `ms`; settles early, with false, when `signal` aborts. */
function pause(ms: number, signal: AbortSignal): Promise<boolean> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve(false);
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', stop);
      resolve(true);
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      resolve(false);
    };
    signal.addEventListener('abort', stop, { once: true });
  });
}

/** `list` extended by the items of `more` whose id it does not hold yet. */
function appendNew(list: CatalogItem[], more: CatalogItem[]): CatalogItem[] {
  const held = new Set(list.map((item) => item.id));
  return [...list, ...more.filter((item) => !held.has(item.id))];
}

export class CatalogPager {
  private state = initialState();
  private readonly listeners = new Set<() => void>();
  /** Grows with every load begun and with closing; an answer for an older number is dropped. */
  private loadNumber = 0;
  private inFlight: AbortController | null = null;
  private subcategoryRequest: AbortController | null = null;
  private open = false;

  constructor(
    readonly category: KioskCategory,
    private readonly source: CatalogSource = backendCatalogSource,
  ) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  getState = (): CatalogPagerState => this.state;

  private update(change: Partial<CatalogPagerState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }

  private filter(): CatalogFilter {
    const { subcategory, gender, occasion } = this.state;
    return { category: this.category, subcategory, gender, occasion, presetId: this.source.presetId() };
  }

  /** Starts the picker: the first page and the subcategory list. */
  start(): Promise<void> {
    this.open = true;
    void this.loadSubcategories();
    return this.load(0, { replace: true });
  }

  /**
   * Loads the page at `offset`. A load that only extends the list is refused
   * while another is in flight; unless `bypass`, a cached page is used with no
   * request. Settles when the load has ended (answered, failed, dropped or aborted).
   */
  async load(offset: number, { replace = false, bypass = false }: { replace?: boolean; bypass?: boolean } = {}): Promise<void> {
    if (!this.open || (!replace && this.inFlight)) return;
    const filter = this.filter();
    const key = catalogCacheKey(filter, offset);
    this.inFlight?.abort();
    this.inFlight = null;
    const number = ++this.loadNumber;
    const put = (items: CatalogItem[], hasMore: boolean) =>
      this.update({ items: replace ? items : appendNew(this.state.items, items), hasMore, offset, loading: false });

    const cached = bypass ? undefined : pageCache.get(key);
    if (cached) return put(cached.items, cached.hasMore);

    const controller = new AbortController();
    this.inFlight = controller;
    this.update({ loading: true, offset });
    const isCurrent = () => number === this.loadNumber;
    try {
      for (let attempt = 1; attempt <= CATALOG_ATTEMPTS; attempt++) {
        let page: CatalogPage;
        try {
          page = await this.source.fetchPage(filter, offset, controller.signal);
        } catch (error) {
          if (controller.signal.aborted || isAbortError(error)) return;
          console.error(`Failed to fetch catalog items (attempt ${attempt}/${CATALOG_ATTEMPTS}):`, error);
          if (attempt === CATALOG_ATTEMPTS) {
            if (isCurrent()) this.update({ hasMore: false, loading: false });
            return;
          }
          if (!(await pause(CATALOG_RETRY_MS, controller.signal))) return;
          continue;
        }
        if (!isCurrent()) return;
        // A full answer promises more, even when some of its items could not be shown.
        const entry = { items: page.items, hasMore: page.received === CATALOG_PAGE_SIZE };
        cachePage(key, entry);
        put(entry.items, entry.hasMore);
        return;
      }
    } finally {
      if (this.inFlight === controller) this.inFlight = null;
    }
  }

  /** The next page, appended, while more are available and nothing is loading. */
  loadMore(): void {
    const { hasMore, loading, offset } = this.state;
    if (!hasMore || loading || this.inFlight) return;
    void this.load(offset + CATALOG_PAGE_SIZE);
  }

  /** Empties the page cache and loads the first page afresh; one refresh at a time. */
  async refresh(): Promise<void> {
    if (this.state.refreshing || !this.open) return;
    pageCache.clear();
    this.update({ refreshing: true, offset: 0, hasMore: true });
    try {
      await this.load(0, { replace: true, bypass: true });
    } finally {
      if (this.open) this.update({ refreshing: false });
    }
  }

  setSubcategory(subcategory: string | null): void {
    if (subcategory === this.state.subcategory) return;
    this.update({ subcategory });
    void this.load(0, { replace: true });
  }

  setGender(gender: CatalogGender): void {
    if (gender === this.state.gender) return;
    this.update({ gender, subcategory: null });
    this.filtersChanged();
  }

  setOccasion(occasion: CatalogOccasion): void {
    if (occasion === this.state.occasion) return;
    this.update({ occasion, subcategory: null });
    this.filtersChanged();
  }

  /** The device's preset changed while the picker is open. */
  presetChanged(): void {
    this.filtersChanged();
  }

  private filtersChanged(): void {
    if (!this.open) return;
    void this.loadSubcategories();
    void this.load(0, { replace: true });
  }

  /** Asks for the subcategory list (none for models); the chosen one stays only when the new list holds it. */
  private async loadSubcategories(): Promise<void> {
    this.subcategoryRequest?.abort();
    this.subcategoryRequest = null;
    let names: string[] = [];
    if (this.category !== 'POSE') {
      const controller = new AbortController();
      this.subcategoryRequest = controller;
      try {
        names = await this.source.fetchSubcategories(this.filter(), controller.signal);
      } catch (error) {
        if (controller.signal.aborted || isAbortError(error)) return;
        console.error('Failed to fetch catalog subcategories:', error);
      }
      if (this.subcategoryRequest !== controller) return;
      this.subcategoryRequest = null;
    }
    if (!this.open) return;
    const { subcategory } = this.state;
    const keeps = subcategory === null || names.includes(subcategory);
    this.update({ subcategories: names, ...(keeps ? {} : { subcategory: null }) });
    if (!keeps) void this.load(0, { replace: true });
  }

  /** Closes the picker: aborts what is in flight and forgets the list and the filters. */
  close(): void {
    this.open = false;
    this.loadNumber++;
    this.inFlight?.abort();
    this.inFlight = null;
    this.subcategoryRequest?.abort();
    this.subcategoryRequest = null;
    this.update(initialState());
  }
}

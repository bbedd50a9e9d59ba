// The picker's grid: three columns, the first row laid out as it is and every
// further row in a virtualised list; an end-of-list marker that asks for the
// next page as it nears the visible area; and pull to refresh at the top.

import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useEffect, useLayoutEffect, useRef, useState, type ReactNode, type TouchEvent } from 'react';
import { useTranslate } from '../../frame/stores/languageStore';
import type { CatalogItem } from './catalogItem';
import { pullDistance, releasesRefresh, REFRESH_PULL_PX, spinnerTurn } from './pullToRefresh';
import styles from './CatalogPicker.module.css';

const COLUMNS = 3;

export interface CatalogGridProps {
  items: CatalogItem[];
  hasMore: boolean;
  loading: boolean;
  refreshing: boolean;
  /** Model pictures: 9:16 tiles cropped from the top, taller rows. */
  isModel: boolean;
  /** The first tile of the garment pickers. */
  captureTile: ReactNode;
  highlighted: ReadonlySet<string>;
  onTap(item: CatalogItem): void;
  onLoadMore(): void;
  onRefresh(): void;
}

/**
 * Pictures already drawn once in a tile. A row scrolled away and back is
 * built anew; its tiles show such a picture at once, without the placeholder
 * and the fade, as it is still in the engine's memory.
 */
const shownPictures = new Set<string>();

interface CatalogTileProps {
  item: CatalogItem;
  isModel: boolean;
  chosen: boolean;
  onTap(item: CatalogItem): void;
}

// Drawn again only when its own item or highlight changes, not on every
// scroll step of the grid.
const CatalogTile = memo(function CatalogTile({ item, isModel, chosen, onTap }: CatalogTileProps) {
  const [loaded, setLoaded] = useState(() => shownPictures.has(item.url));
  const [fade] = useState(!loaded);
  return (
    <button
      type="button"
      className={`${styles.tile} ${isModel ? styles.modelTile : ''} ${chosen ? styles.chosen : ''}`}
      data-testid="catalog-tile"
      data-id={item.id}
      data-catalogue-id={item.closetId ?? item.id}
      aria-pressed={chosen}
      onClick={() => onTap(item)}
    >
      {!loaded && <span className={styles.placeholder} aria-hidden="true" />}
      <img
        className={`${styles.tileImage} ${fade ? styles.fading : ''} ${loaded ? styles.shown : ''}`}
        src={item.url}
        alt={item.closetName ?? ''}
        draggable={false}
        decoding="async"
        onLoad={() => {
          shownPictures.add(item.url);
          setLoaded(true);
        }}
      />
    </button>
  );
});

export function CatalogGrid(props: CatalogGridProps) {
  const { items, hasMore, loading, refreshing, isModel, captureTile, highlighted, onTap, onLoadMore, onRefresh } = props;
  const t = useTranslate();
  const scrollRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const markerRef = useRef<HTMLDivElement>(null);
  const firstCount = captureTile ? COLUMNS - 1 : COLUMNS;
  const rest = items.slice(firstCount);
  const [scrollMargin, setScrollMargin] = useState(0);

  // Where the virtual rows begin: below the first row, whose height changes
  // only with the grid's width or its first pictures. Read when it changes,
  // not on every scroll step, which would lay the page out again each time.
  useLayoutEffect(() => {
    const list = listRef.current;
    const first = list?.previousElementSibling;
    if (!list || !first) return;
    const place = () => setScrollMargin(list.offsetTop);
    place();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(place);
    observer.observe(first);
    return () => observer.disconnect();
  }, []);

  const virtualizer = useVirtualizer({
    count: Math.ceil(rest.length / COLUMNS),
    getScrollElement: () => scrollRef.current,
    estimateSize: () => (isModel ? 500 : 380),
    overscan: 3,
    scrollMargin,
  });

  // The marker is watched afresh after every page, so a marker still in view asks again.
  useEffect(() => {
    const marker = markerRef.current;
    if (!marker || !hasMore || loading || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) onLoadMore();
      },
      { root: scrollRef.current, rootMargin: '0px 0px 200px 0px', threshold: 0.1 },
    );
    observer.observe(marker);
    return () => observer.disconnect();
  }, [hasMore, loading, items.length, onLoadMore]);

  const [pull, setPull] = useState(0);
  const touchStart = useRef<number | null>(null);
  const onTouchStart = (event: TouchEvent) => {
    touchStart.current = (scrollRef.current?.scrollTop ?? 0) <= 0 ? event.touches[0].clientY : null;
  };
  const onTouchMove = (event: TouchEvent) => {
    if (touchStart.current !== null) setPull(pullDistance(event.touches[0].clientY - touchStart.current));
  };
  const onTouchEnd = () => {
    if (touchStart.current !== null && releasesRefresh(pull, refreshing)) onRefresh();
    touchStart.current = null;
    setPull(0);
  };
  const shownPull = refreshing ? Math.max(pull, REFRESH_PULL_PX) : pull;

  const tile = (item: CatalogItem) => (
    <CatalogTile key={item.id} item={item} isModel={isModel} chosen={highlighted.has(item.url)} onTap={onTap} />
  );

  return (
    <div
      ref={scrollRef}
      className={styles.scroll}
      data-testid="catalog-grid"
      onTouchStart={onTouchStart}
      onTouchMove={onTouchMove}
      onTouchEnd={onTouchEnd}
      onTouchCancel={onTouchEnd}
    >
      <div className={styles.pullSpinner} style={{ opacity: shownPull > 0 ? 1 : 0 }} aria-hidden="true">
        <span className={refreshing ? styles.spinning : undefined} style={refreshing ? undefined : { transform: `rotate(${spinnerTurn(pull)}deg)` }} />
      </div>
      <div className={styles.pulled} style={{ transform: `translateY(${shownPull}px)`, transition: touchStart.current === null ? 'transform 200ms ease-out' : 'none' }}>
        <div className={styles.row}>
          {captureTile}
          {items.slice(0, firstCount).map(tile)}
        </div>
        <div ref={listRef} className={styles.virtualList} style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((row) => (
            <div
              key={row.key}
              ref={virtualizer.measureElement}
              data-index={row.index}
              className={`${styles.row} ${styles.virtualRow}`}
              style={{ transform: `translateY(${row.start - scrollMargin}px)` }}
            >
              {rest.slice(row.index * COLUMNS, row.index * COLUMNS + COLUMNS).map(tile)}
            </div>
          ))}
        </div>
        {hasMore && <div ref={markerRef} className={styles.endMarker} data-testid="catalog-end" />}
        {loading && (
          <div className={styles.loading} data-testid="catalog-loading">
            <span className={styles.spinning} aria-hidden="true" />
            Loading...
          </div>
        )}
        {!loading && items.length === 0 && (
          <p className={styles.empty} data-testid="catalog-empty">
            {t('NO_PRODUCT')}
          </p>
        )}
      </div>
    </div>
  );
}

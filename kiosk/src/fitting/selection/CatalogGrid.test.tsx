import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CatalogItem } from './catalogItem';
import { CatalogGrid, type CatalogGridProps } from './CatalogGrid';

const item = (id: string): CatalogItem => ({ id, url: `http://127.0.0.1:4000/files/catalogue/${id}.svg`, category: 'TOP' });

function grid(items: CatalogItem[], over: Partial<CatalogGridProps> = {}) {
  const props: CatalogGridProps = {
    items,
    hasMore: false,
    loading: false,
    refreshing: false,
    isModel: false,
    captureTile: null,
    highlighted: new Set(),
    onTap: vi.fn(),
    onLoadMore: vi.fn(),
    onRefresh: vi.fn(),
    ...over,
  };
  return { props, ...render(<CatalogGrid {...props} />) };
}

const placeholders = (tile: HTMLElement) => tile.querySelectorAll('[aria-hidden=true]').length;

afterEach(cleanup);

describe('catalogue tiles', () => {
  it('pulse until their picture loads; a tile built again later shows that picture at once', () => {
    const { unmount } = grid([item('grid-a'), item('grid-b'), item('grid-c')]);
    const [a, b] = screen.getAllByTestId('catalog-tile');
    expect([placeholders(a), placeholders(b)]).toEqual([1, 1]);
    fireEvent.load(a.querySelector('img')!);
    expect([placeholders(a), placeholders(b)]).toEqual([0, 1]);
    unmount();

    // A row scrolled away and back, or the picker opened again.
    grid([item('grid-a'), item('grid-b'), item('grid-c')]);
    const [again, other] = screen.getAllByTestId('catalog-tile');
    expect([placeholders(again), placeholders(other)]).toEqual([0, 1]);
  });

  it('hand the tapped item to the picker and show the pending choice', () => {
    const items = [item('tap-a'), item('tap-b'), item('tap-c')];
    const { props, rerender } = grid(items);
    fireEvent.click(screen.getAllByTestId('catalog-tile')[1]);
    expect(props.onTap).toHaveBeenCalledWith(items[1]);

    rerender(<CatalogGrid {...props} highlighted={new Set([items[2].url])} />);
    expect(screen.getAllByTestId('catalog-tile').map((t) => t.getAttribute('aria-pressed'))).toEqual(['false', 'false', 'true']);
  });
});

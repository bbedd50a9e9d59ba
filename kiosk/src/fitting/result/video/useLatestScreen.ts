import { useCallback, useRef } from 'react';
import { useResultScreen, type ResultScreenState } from '../resultScreenContext';

/**
 * The result screen's state as an accessor that always gives its latest
 * render, for work that ends after the render that started it.
 */
export function useLatestScreen(): { screen: ResultScreenState; latest: () => ResultScreenState } {
  const screen = useResultScreen();
  const ref = useRef(screen);
  ref.current = screen;
  const latest = useCallback(() => ref.current, []);
  return { screen, latest };
}

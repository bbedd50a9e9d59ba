import { useRef, type PointerEvent } from 'react';
import { RefreshIcon } from '../../../frame/layout/icons';
import { useTranslate } from '../../../frame/stores/languageStore';
import { useFittingSession } from '../../session/fittingSession';
import { useLatestScreen } from '../video/useLatestScreen';
import { pageThrottle, shownIndex, swipeStep, wrapIndex } from './stylePaging';
import { generateStyleLooks } from './styleSuggestion';
import styles from './RecommendControls.module.css';

const ChevronGlyph = ({ left }: { left: boolean }) => (
  <svg width={48} height={48} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2.4} strokeLinecap="round" aria-hidden="true">
    <path d={left ? 'm15 5-7 7 7 7' : 'm9 5 7 7-7 7'} />
  </svg>
);

/** One step per 250 ms across the stage and the full-screen view together. */
const mayStep = pageThrottle();

/**
 * Browsing the style looks in mode "recommend": dots, previous and next at
 * the edges and swiping, wrapping at both ends; on the stage also RETRY,
 * which makes the looks anew.
 */
export function RecommendControls({ fullScreen }: { fullScreen: boolean }) {
  const t = useTranslate();
  const { latest } = useLatestScreen();
  const pictures = useFittingSession((s) => s.styleSuggestionUrls);
  const current = useFittingSession((s) => s.styleSuggestionUrl);
  const index = shownIndex(pictures, current);
  const start = useRef<{ id: number; x: number; y: number } | null>(null);

  const step = (by: number) => {
    if (pictures.length < 2 || by === 0 || !mayStep()) return;
    const picture = pictures[wrapIndex(index, by, pictures.length)]!;
    useFittingSession.getState().setStyleSuggestionUrl(picture);
    latest().setAddressParams({ styleSuggestionUrl: picture });
  };
  const down = (e: PointerEvent) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    start.current = { id: e.pointerId, x: e.clientX, y: e.clientY };
  };
  const up = (e: PointerEvent) => {
    const from = start.current;
    start.current = null;
    if (from && from.id === e.pointerId) step(swipeStep(e.clientX - from.x, e.clientY - from.y));
  };

  const paged = pictures.length > 1;
  return (
    <div
      className={`${styles.controls} ${fullScreen ? styles.fullScreen : ''}`}
      data-testid={fullScreen ? 'recommend-controls-fullscreen' : 'recommend-controls'}
      data-index={index}
      onPointerDown={down}
      onPointerUp={up}
      onPointerCancel={() => (start.current = null)}
    >
      {paged && (
        <>
          <div className={styles.dots} data-testid="recommend-dots">
            {pictures.map((picture, i) => (
              <span key={picture} className={i === index ? styles.currentDot : styles.dot} />
            ))}
          </div>
          <button type="button" className={`${styles.edge} ${styles.previous}`} title="Previous recommendation" aria-label="Previous recommendation" data-testid="recommend-previous" onClick={() => step(-1)}>
            <ChevronGlyph left />
          </button>
          <button type="button" className={`${styles.edge} ${styles.next}`} title="Next recommendation" aria-label="Next recommendation" data-testid="recommend-next" onClick={() => step(1)}>
            <ChevronGlyph left={false} />
          </button>
        </>
      )}
      {!fullScreen && (
        <button type="button" className={styles.retry} data-testid="recommend-retry" onClick={() => void generateStyleLooks(latest)}>
          <RefreshIcon size={34} />
          {t('RETRY')}
        </button>
      )}
    </div>
  );
}

import { useEffect, useRef, useState } from 'react';
import { useLocation } from 'wouter';
import { BrandFooter } from '../../frame/layout/BrandFooter';
import { openSettingsPanel, useSettingsPanel } from '../../frame/settingsPanel';
import { useRepeatingVoice } from '../../frame/sound/useRepeatingVoice';
import { useTranslate } from '../../frame/stores/languageStore';
import { TOP_STYLES, useFittingSession, type TopStyle } from '../session/fittingSession';
import { accessoryList } from '../session/garmentRef';
import { CatalogPicker } from './CatalogPicker';
import { isOptionalOpen, isSelectionReady, primarySlot, type SlotKind } from './pendingChoice';
import { AccessoryCard, GarmentCard, ModelCard } from './SlotCards';
import { useSelectionSync } from './useSelectionSync';
import { useStartFittingPrompt } from './useStartFittingPrompt';
import styles from './SelectionScreen.module.css';

const STYLE_LABELS: Record<TopStyle, string> = { auto: 'DEFAULT', tucked: 'TUCKED', untucked: 'UNTUCKED' };
const TARGETS: Readonly<Record<string, SlotKind>> = { model: 'model', user: 'model', top: 'top', bottom: 'bottom', item: 'item' };

interface OpenPicker {
  kind: SlotKind;
  cell: number;
  /** Each opening is a picker of its own, with its own pending choice. */
  opening: number;
}

/**
 * The selection screen ("/selection"): the shopper puts an outfit together
 * from a model picture, a top, a bottom and up to four accessories, with
 * sizes and a tuck style, and starts the fitting.
 */
export function SelectionScreen() {
  const t = useTranslate();
  const [, navigate] = useLocation();
  const sync = useSelectionSync((address) => navigate(address, { replace: true }));

  const userImage = useFittingSession((s) => s.userImage);
  const frontUserImage = useFittingSession((s) => s.frontUserImage);
  const top = useFittingSession((s) => s.selectedTop);
  const bottom = useFittingSession((s) => s.selectedBottom);
  const selectedItem = useFittingSession((s) => s.selectedItem);
  const topStyle = useFittingSession((s) => s.topStyle);
  const panelOpen = useSettingsPanel((s) => s.isOpen);

  const outfit = { top, bottom, items: accessoryList(selectedItem) };
  const [toggled, setToggled] = useState<boolean | null>(null);
  const optionalOpen = isOptionalOpen(toggled, outfit);
  const primary = primarySlot(outfit, optionalOpen);
  const ready = isSelectionReady(userImage, outfit);
  const anything = userImage !== null || frontUserImage !== null || top !== null || bottom !== null || outfit.items.length > 0;

  const [picker, setPicker] = useState<OpenPicker | null>(null);
  const openings = useRef(0);
  const openPicker = (kind: SlotKind, cell = 0) => setPicker({ kind, cell, opening: ++openings.current });

  // An address naming a slot opens its picker once the outfit is restored; the parameter then goes.
  const target = useRef(new URLSearchParams(window.location.search).get('target'));
  useEffect(() => {
    if (!sync.restored || target.current === null) return;
    const kind = TARGETS[target.current];
    target.current = null;
    if (kind) openPicker(kind);
  }, [sync.restored]);

  useRepeatingVoice('selection_choose_outfit', true, 800, 0, 1);
  useStartFittingPrompt(ready && picker === null && !panelOpen);

  const leave = (address: string, reset: boolean) => {
    sync.stop();
    if (reset) useFittingSession.getState().resetAll();
    navigate(address);
  };
  const resetHere = () => {
    sync.quietly(() => useFittingSession.getState().resetAll());
    setToggled(null);
    navigate('/selection', { replace: true });
  };
  const capture = (kind: Exclude<SlotKind, 'model'>, cell: number) =>
    leave(`/camera?returnTo=/selection&target=${kind}&slot=${cell}`, false);
  const startFitting = () => {
    if (!ready) return;
    const session = useFittingSession.getState();
    try {
      session.setStyleSuggestionUrl(null);
      session.setStyleSuggestionUrls([]);
      session.ensureFittingTrace();
      session.recordFittingTraceEvent('SELECTION_SUBMITTED');
    } catch (error) {
      console.error('[Selection] The fitting cannot start:', error);
      return;
    }
    leave('/fitting', false);
  };

  const slotCard = (slot: 'top' | 'bottom' | 'item', compact: boolean) =>
    slot === 'item' ? (
      <AccessoryCard key="item" compact={compact} onOpen={(cell) => openPicker('item', cell)} />
    ) : (
      <GarmentCard key={slot} slot={slot} compact={compact} onOpen={() => openPicker(slot)} />
    );
  const others = (['top', 'bottom', 'item'] as const).filter((slot) => slot !== primary);

  return (
    <div className={styles.screen} data-testid="selection-screen" data-restored={sync.restored}>
      <header className={styles.header}>
        <button type="button" className={styles.iconButton} aria-label="Back" data-testid="selection-back" onClick={() => leave('/camera', true)}>
          <img src="/images/shared/icons/back-pink.png" alt="" draggable={false} />
        </button>
        <img className={styles.logo} src="/images/brand/group-logo-pink.png" alt="VestOra AI" draggable={false} />
        <div className={styles.headerButtons}>
          <button type="button" className={`${styles.iconButton} ${styles.pinkButton}`} aria-label="Home" data-testid="selection-home" onClick={() => leave('/', true)}>
            <img src="/images/shared/icons/home-white.png" alt="" draggable={false} />
          </button>
          <button type="button" className={`${styles.iconButton} ${styles.pinkButton}`} aria-label="Settings" data-testid="settings-button" onClick={openSettingsPanel}>
            <img src="/images/shared/icons/settings-white.png" alt="" draggable={false} />
          </button>
        </div>
      </header>

      <div className={styles.titleRow}>
        <h1 className={styles.title}>{t('FITTING_TITLE')}</h1>
        <button type="button" className={styles.reset} aria-label="Reset" data-testid="selection-reset" disabled={!anything} onClick={resetHere}>
          <img src="/images/shared/icons/reset-pink.png" alt="" draggable={false} />
        </button>
      </div>

      <main className={styles.body}>
        <div className={styles.grid}>
          <div className={styles.column}>
            <ModelCard onOpen={() => openPicker('model')} onMeasure={() => leave('/measure', false)} />
            <div className={styles.buttonRow}>
              <button type="button" className={styles.smallButton} data-testid="sample-model" onClick={() => openPicker('model')}>
                {t('SAMPLE_MODEL')}
              </button>
              <button type="button" className={styles.smallButton} data-testid="measure-size" onClick={() => leave('/measure', false)}>
                {t('MEASURE_SIZE')}
              </button>
            </div>
          </div>
          <div className={styles.column}>
            {slotCard(primary, false)}
            {primary === 'top' && (
              <div className={`${styles.styleSwitch} ${top ? '' : styles.inert}`} role="radiogroup" aria-disabled={!top} data-testid="top-style">
                {TOP_STYLES.map((style) => (
                  <button
                    key={style}
                    type="button"
                    role="radio"
                    aria-checked={topStyle === style}
                    className={topStyle === style ? styles.styleOn : undefined}
                    disabled={!top}
                    data-testid={`top-style-${style}`}
                    onClick={() => useFittingSession.getState().setTopStyle(style)}
                  >
                    {t(STYLE_LABELS[style])}
                  </button>
                ))}
              </div>
            )}
          </div>
          {optionalOpen && others.map((slot) => <div key={slot} className={styles.column}>{slotCard(slot, true)}</div>)}
        </div>

        <button
          type="button"
          className={styles.toggle}
          aria-expanded={optionalOpen}
          data-testid="optional-toggle"
          onClick={() => setToggled(!optionalOpen)}
        >
          {t(optionalOpen ? 'CLOSE_OPTIONAL_ITEMS' : 'STYLE_WITH_OTHER_ITEMS')}
          <svg className={optionalOpen ? styles.chevronUp : undefined} width="36" height="36" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2.5" aria-hidden="true">
            <path d="m6 9 6 6 6-6" />
          </svg>
        </button>
      </main>

      <div className={styles.startArea}>
        <button type="button" className={styles.start} disabled={!ready} data-testid="start-fitting" onClick={startFitting}>
          {t('START_VIRTUAL_FITTING')}
        </button>
      </div>
      <BrandFooter />

      {picker && (
        <CatalogPicker
          key={picker.opening}
          kind={picker.kind}
          cell={picker.cell}
          onClose={() => setPicker(null)}
          onCapture={capture}
        />
      )}
    </div>
  );
}

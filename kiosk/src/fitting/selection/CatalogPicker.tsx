// A catalogue picker: a full-screen sheet over the selection screen with the
// filters of its slot, the grid of catalogue tiles (after the capture tile
// for garments) and NEXT, which applies the pending choice to the outfit.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { CatalogGender, CatalogOccasion } from '../../backend/documents';
import { OpenCamera } from '../../capture/camera';
import { translateSubcategory } from '../../frame/i18n';
import { useLanguageStore, useTranslate } from '../../frame/stores/languageStore';
import { useAuthStore } from '../../frame/stores/authStore';
import { useFittingSession } from '../session/fittingSession';
import { accessoryList } from '../session/garmentRef';
import { CatalogGrid } from './CatalogGrid';
import type { CatalogItem, KioskCategory } from './catalogItem';
import { CatalogPager } from './catalogPager';
import {
  confirmAccessories,
  confirmGarment,
  confirmModel,
  pendingAddresses,
  placeAccessory,
  type Choice,
  type SlotKind,
} from './pendingChoice';
import styles from './CatalogPicker.module.css';

const CATEGORY: Record<SlotKind, KioskCategory> = { model: 'POSE', top: 'TOP', bottom: 'BOTTOM', item: 'ITEM' };
const TITLE: Record<SlotKind, string> = { model: 'SELECT_MODEL', top: 'SELECT_TOP', bottom: 'SELECT_BOTTOM', item: 'SELECT_ITEM' };
const CAPTURE: Record<Exclude<SlotKind, 'model'>, { label: string; guide: string }> = {
  top: { label: 'CAPTURE_TOP', guide: '/images/camera/sample-top.webp' },
  bottom: { label: 'CAPTURE_BOTTOM', guide: '/images/camera/sample-bottom.webp' },
  item: { label: 'CAPTURE_ITEM', guide: '/images/camera/sample-item.webp' },
};
const GENDERS: ReadonlyArray<[CatalogGender, string]> = [['FEMALE', 'WOMEN'], ['MALE', 'MEN']];
const OCCASIONS: ReadonlyArray<[CatalogOccasion, string]> = [
  ['DAILY', 'OCCASION_DAILY'],
  ['DATE', 'OCCASION_DATE'],
  ['FORMAL', 'OCCASION_FORMAL'],
  ['SPORT', 'OCCASION_SPORT'],
  ['WORK', 'OCCASION_WORK'],
  ['PARTY', 'OCCASION_PARTY'],
];

/** The slot's value when the picker opens: where a single-slot pending choice starts. */
function currentValue(kind: Exclude<SlotKind, 'item'>): Choice | null {
  const session = useFittingSession.getState();
  return kind === 'model' ? session.userImage : kind === 'top' ? session.selectedTop : session.selectedBottom;
}

export interface CatalogPickerProps {
  kind: SlotKind;
  /** The accessory cell the picker was opened for. */
  cell: number;
  onClose(): void;
  /** The capture tile: photograph a garment of the shopper's own for this slot. */
  onCapture(kind: Exclude<SlotKind, 'model'>, cell: number): void;
}

export function CatalogPicker({ kind, cell, onClose, onCapture }: CatalogPickerProps) {
  const t = useTranslate();
  const language = useLanguageStore((s) => s.language);
  const pager = useMemo(() => new CatalogPager(CATEGORY[kind]), [kind]);
  const state = useSyncExternalStore(pager.subscribe, pager.getState);
  useEffect(() => {
    void pager.start();
    return () => pager.close();
  }, [pager]);

  const presetId = useAuthStore((s) => s.device?.presetId ?? null);
  const presetAtOpening = useRef(presetId);
  useEffect(() => {
    if (presetId === presetAtOpening.current) return;
    presetAtOpening.current = presetId;
    pager.presetChanged();
  }, [presetId, pager]);

  // The pending choice belongs to this opening alone.
  const [pending, setPending] = useState<Choice | null>(() => (kind === 'item' ? null : currentValue(kind)));
  const [pendingList, setPendingList] = useState<Choice[]>(() => accessoryList(useFittingSession.getState().selectedItem));
  const [listTouched, setListTouched] = useState(false);
  const isItem = kind === 'item';

  const onTap = useCallback(
    (item: CatalogItem) => {
      if (isItem) {
        setPendingList((list) => placeAccessory(list, cell, item));
        setListTouched(true);
      } else setPending(item);
    },
    [isItem, cell],
  );
  const canConfirm = isItem ? pendingList.length > 0 || listTouched : pending !== null;
  const confirm = () => {
    const session = useFittingSession.getState();
    if (isItem) confirmAccessories(session, pendingList);
    else if (pending !== null) {
      if (kind === 'model') confirmModel(session, pending);
      else confirmGarment(session, kind, pending);
    }
    onClose();
  };

  const highlighted = useMemo(() => pendingAddresses(isItem ? pendingList : pending), [isItem, pendingList, pending]);
  const loadMore = useCallback(() => pager.loadMore(), [pager]);
  const refresh = useCallback(() => void pager.refresh(), [pager]);
  const wearer = kind === 'top' || kind === 'bottom';

  const captureTile =
    kind === 'model' ? null : (
      <button type="button" className={`${styles.tile} ${styles.captureTile}`} data-testid="capture-tile" onClick={() => onCapture(kind, cell)}>
        <OpenCamera aspectRatio="9:16" fill className={styles.captureCamera} />
        <img className={styles.captureGuide} src={CAPTURE[kind].guide} alt="" draggable={false} />
        <span className={styles.captureLabel}>{t(CAPTURE[kind].label)}</span>
      </button>
    );

  return (
    <div className={styles.backdrop} data-testid="catalog-picker" data-kind={kind}>
      <section className={styles.sheet} role="dialog" aria-label={t(TITLE[kind])}>
        <header className={styles.sheetHeader}>
          <h2 className={styles.title}>{t(TITLE[kind])}</h2>
          <button type="button" className={styles.close} aria-label="Close" data-testid="picker-close" onClick={onClose}>
            ×
          </button>
        </header>
        {wearer && (
          <div className={styles.filters}>
            <p className={styles.guide}>{t('SELECT_CLOTHES_GUIDE')}</p>
            <div className={styles.chipRow}>
              {GENDERS.map(([gender, label]) => (
                <button
                  key={gender}
                  type="button"
                  className={`${styles.chip} ${styles.genderChip} ${state.gender === gender ? styles.chipOn : ''}`}
                  aria-pressed={state.gender === gender}
                  data-testid={`gender-${gender}`}
                  onClick={() => pager.setGender(gender)}
                >
                  {label}
                </button>
              ))}
            </div>
            <div className={styles.chipRow}>
              {OCCASIONS.map(([occasion, label]) => (
                <button
                  key={occasion}
                  type="button"
                  className={`${styles.chip} ${state.occasion === occasion ? styles.chipOn : ''}`}
                  aria-pressed={state.occasion === occasion}
                  data-testid={`occasion-${occasion}`}
                  onClick={() => pager.setOccasion(occasion)}
                >
                  {t(label)}
                </button>
              ))}
            </div>
          </div>
        )}
        {isItem && state.subcategories.length > 0 && (
          <div className={`${styles.chipRow} ${styles.subcategories}`}>
            <button
              type="button"
              className={`${styles.chip} ${state.subcategory === null ? styles.chipOn : ''}`}
              aria-pressed={state.subcategory === null}
              onClick={() => pager.setSubcategory(null)}
            >
              {t('ALL')}
            </button>
            {state.subcategories.map((name) => (
              <button
                key={name}
                type="button"
                className={`${styles.chip} ${state.subcategory === name ? styles.chipOn : ''}`}
                aria-pressed={state.subcategory === name}
                data-testid={`subcategory-${name}`}
                onClick={() => pager.setSubcategory(name)}
              >
                {translateSubcategory(name, language)}
              </button>
            ))}
          </div>
        )}
        <CatalogGrid
          items={state.items}
          hasMore={state.hasMore}
          loading={state.loading}
          refreshing={state.refreshing}
          isModel={kind === 'model'}
          captureTile={captureTile}
          highlighted={highlighted}
          onTap={onTap}
          onLoadMore={loadMore}
          onRefresh={refresh}
        />
        <footer className={styles.sheetFooter}>
          <button type="button" className={styles.next} disabled={!canConfirm} data-testid="picker-next" onClick={confirm}>
            {t('NEXT')}
          </button>
        </footer>
      </section>
    </div>
  );
}

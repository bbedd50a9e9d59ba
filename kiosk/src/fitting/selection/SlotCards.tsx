// The outfit's slot cards on the selection screen: the model card, the top
// and bottom cards with their size chips and dimension panel, and the
// accessory card with its four cells. Tapping a card opens its picker.

import { useEffect, useState, type MouseEvent } from 'react';
import { useTranslate } from '../../frame/stores/languageStore';
import { useFittingSession } from '../session/fittingSession';
import { accessoryList, garmentAddress, type GarmentRef } from '../session/garmentRef';
import { bodyRows, garmentDimensions, listedSizes } from './garmentDimensions';
import { MAX_ACCESSORIES } from './pendingChoice';
import styles from './SelectionScreen.module.css';

const TITLES = { model: 'MODEL', top: 'TOP', bottom: 'BOTTOM', item: 'ITEM' } as const;

function EmptyCard({ slot, compact, warning, onOpen }: { slot: keyof typeof TITLES; compact?: boolean; warning?: boolean; onOpen(): void }) {
  const t = useTranslate();
  return (
    <button
      type="button"
      className={`${styles.card} ${styles.emptyCard} ${compact ? styles.compact : ''}`}
      data-testid={`card-${slot}`}
      data-filled="false"
      onClick={onOpen}
    >
      {warning && (
        <span className={styles.warning} aria-hidden="true">
          !
        </span>
      )}
      <span className={styles.plus} aria-hidden="true">
        +
      </span>
      <span className={styles.cardTitle}>{t(TITLES[slot])}</span>
      <span className={styles.cardHint}>{t('CLICK_TO_UPLOAD')}</span>
    </button>
  );
}

/** A round "×" on a card that acts alone (the card's own tap does not follow). */
function RemoveButton({ onRemove, testId }: { onRemove(): void; testId: string }) {
  return (
    <button
      type="button"
      className={styles.remove}
      aria-label="Remove"
      data-testid={testId}
      onClick={(event) => {
        event.stopPropagation();
        onRemove();
      }}
    >
      ×
    </button>
  );
}

export function ModelCard({ onOpen, onMeasure }: { onOpen(): void; onMeasure(): void }) {
  const t = useTranslate();
  const picture = useFittingSession((s) => s.frontUserImage ?? s.userImage);
  const measurements = useFittingSession((s) => s.measurements);
  const [panelOpen, setPanelOpen] = useState(false);
  if (!picture) return <EmptyCard slot="model" onOpen={onOpen} />;
  const rows = bodyRows(measurements);
  const onBody = (event: MouseEvent) => {
    event.stopPropagation();
    if (measurements) setPanelOpen((open) => !open);
    else onMeasure();
  };
  return (
    <div className={`${styles.card} ${styles.filled}`} data-testid="card-model" data-filled="true">
      <button type="button" className={styles.cardPicture} aria-label={t('MODEL')} onClick={onOpen}>
        <img src={garmentAddress(picture)} alt="" draggable={false} />
      </button>
      <button type="button" className={styles.bodyIcon} aria-label={t('MEASURE_SIZE')} data-testid="body-icon" onClick={onBody}>
        <BodyGlyph />
      </button>
      {panelOpen && measurements && (
        <button type="button" className={styles.panel} data-testid="measurement-panel" onClick={() => setPanelOpen(false)}>
          {rows.map(([key, value]) => (
            <span key={key} className={styles.panelRow}>
              <span>{t(key)}</span>
              <b>{value}</b>
            </span>
          ))}
        </button>
      )}
    </div>
  );
}

function BodyGlyph() {
  return (
    <svg width="40" height="40" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <circle cx="12" cy="4.5" r="2.2" />
      <path d="M6 9h12M12 9v6M12 15l-3.5 6M12 15l3.5 6" />
    </svg>
  );
}

interface GarmentCardProps {
  slot: 'top' | 'bottom';
  compact?: boolean;
  onOpen(): void;
}

export function GarmentCard({ slot, compact, onOpen }: GarmentCardProps) {
  const t = useTranslate();
  const garment = useFittingSession((s) => (slot === 'top' ? s.selectedTop : s.selectedBottom));
  const size = useFittingSession((s) => (slot === 'top' ? s.selectedTopSize : s.selectedBottomSize));
  const [panelOpen, setPanelOpen] = useState(false);
  const sizes = listedSizes(garment);

  // A size the garment does not offer gives way to its first listed size.
  useEffect(() => {
    if (sizes.length === 0 || sizes.includes(size)) return;
    const session = useFittingSession.getState();
    if (slot === 'top') session.setSelectedTopSize(sizes[0]);
    else session.setSelectedBottomSize(sizes[0]);
  }, [sizes.join(','), size, slot]);

  const address = garmentAddress(garment);
  useEffect(() => setPanelOpen(false), [address]);

  if (!garment) return <EmptyCard slot={slot} compact={compact} warning={slot === 'top'} onOpen={onOpen} />;

  // The garment carries the size too, so that the snapshot brings it back after a reload.
  const setSize = (next: string) => {
    const session = useFittingSession.getState();
    const sized = typeof garment === 'string' ? { url: garment, size: next } : { ...garment, size: next };
    if (slot === 'top') {
      session.setSelectedTopSize(next);
      session.setSelectedTop(sized);
    } else {
      session.setSelectedBottomSize(next);
      session.setSelectedBottom(sized);
    }
  };
  const onChip = (event: MouseEvent, chip: string) => {
    event.stopPropagation();
    if (chip === size) setPanelOpen((open) => !open);
    else {
      setSize(chip);
      setPanelOpen(true);
    }
  };
  const remove = () => {
    const session = useFittingSession.getState();
    if (slot === 'top') session.setSelectedTop(null);
    else session.setSelectedBottom(null);
  };

  return (
    <div
      className={`${styles.card} ${styles.filled} ${compact ? styles.compact : ''}`}
      data-testid={`card-${slot}`}
      data-filled="true"
      data-size={size}
      role="button"
      tabIndex={0}
      onClick={() => (panelOpen ? setPanelOpen(false) : onOpen())}
    >
      <img className={styles.garmentPicture} src={garmentAddress(garment)} alt={typeof garment === 'object' ? (garment.closetName ?? '') : ''} draggable={false} />
      <RemoveButton onRemove={remove} testId={`remove-${slot}`} />
      {sizes.length > 0 && (
        <div className={styles.sizeChips}>
          {sizes.map((chip) => (
            <button
              key={chip}
              type="button"
              className={`${styles.sizeChip} ${chip === size ? styles.sizeChipOn : ''}`}
              aria-pressed={chip === size}
              data-testid={`size-${slot}-${chip}`}
              onClick={(event) => onChip(event, chip)}
            >
              {chip}
            </button>
          ))}
        </div>
      )}
      {panelOpen && (
        <div className={styles.panel} data-testid={`dimensions-${slot}`}>
          {garmentDimensions(slot, garment, size).map(([key, value]) => (
            <span key={key} className={styles.panelRow}>
              <span>{t(key)}</span>
              <b>{`${value} cm`}</b>
            </span>
          ))}
        </div>
      )}
    </div>
  );
}

export function AccessoryCard({ compact, onOpen }: { compact?: boolean; onOpen(cell: number): void }) {
  const selectedItem = useFittingSession((s) => s.selectedItem);
  const items = accessoryList(selectedItem).slice(0, MAX_ACCESSORIES);
  if (items.length === 0) return <EmptyCard slot="item" compact={compact} onOpen={() => onOpen(0)} />;
  const remove = (index: number) => {
    const rest = items.filter((_, i) => i !== index);
    useFittingSession.getState().setSelectedItem(rest.length > 0 ? rest : null);
  };
  return (
    <div className={`${styles.card} ${styles.accessoryCard} ${compact ? styles.compact : ''}`} data-testid="card-item" data-filled="true">
      {Array.from({ length: MAX_ACCESSORIES }, (_, index) => {
        const item: GarmentRef | undefined = items[index];
        return item ? (
          <div key={index} className={styles.cell} role="button" tabIndex={0} data-testid={`item-cell-${index}`} onClick={() => onOpen(index)}>
            <img src={garmentAddress(item)} alt="" draggable={false} />
            <RemoveButton onRemove={() => remove(index)} testId={`remove-item-${index}`} />
          </div>
        ) : (
          <button key={index} type="button" className={`${styles.cell} ${styles.emptyCell}`} data-testid={`item-cell-${index}`} onClick={() => onOpen(index)}>
            +
          </button>
        );
      })}
    </div>
  );
}

import type { ReactNode } from 'react';
import type { SizeAdviceEntry } from '../../analysis/size/recommendSize';
import { SizeAdviceText } from '../../analysis/size/SizeAdviceText';
import { CaretIcon } from '../../frame/layout/icons';
import { useTranslate } from '../../frame/stores/languageStore';
import type { GarmentRecord } from '../session/garmentRef';
import { productDetailRows } from './productDetails';
import styles from './FootPanel.module.css';

interface FoldingPanelProps {
  title: string;
  testId: string;
  open: boolean;
  onToggle(open: boolean): void;
  children: ReactNode;
}

/** Closed, a pill at the foot of the picture; open, a white panel across it whose heading closes it. */
function FoldingPanel({ title, testId, open, onToggle, children }: FoldingPanelProps) {
  if (!open) {
    return (
      <button type="button" className={styles.pill} data-testid={testId} data-open="false" onClick={() => onToggle(true)}>
        <CaretIcon size={32} className={styles.up} />
        {title}
      </button>
    );
  }
  return (
    <section className={styles.panel} data-testid={testId} data-open="true">
      <button type="button" className={styles.heading} onClick={() => onToggle(false)}>
        {title}
        <CaretIcon size={32} />
      </button>
      <hr className={styles.rule} />
      <div className={styles.body}>{children}</div>
    </section>
  );
}

const ADVICE_LABELS = { top: 'TOP', bottom: 'BOTTOM', item: 'ITEM' } as const;

/** The size advice for the outfit: one entry per garment that yields a size, labelled when there are several. */
export function SizeAdvicePanel({ entries, open, onToggle }: { entries: SizeAdviceEntry[]; open: boolean; onToggle(open: boolean): void }) {
  const t = useTranslate();
  return (
    <FoldingPanel title={t('SIZE_RECOMMENDATION')} testId="size-advice" open={open} onToggle={onToggle}>
      {entries.map((entry, index) => (
        <div key={index} className={styles.entry} data-testid="size-advice-entry">
          {entries.length > 1 && <span className={styles.chip}>{t(ADVICE_LABELS[entry.slot.kind])}</span>}
          <SizeAdviceText fitSize={entry.fitSize} className={styles.sentences} />
        </div>
      ))}
    </FoldingPanel>
  );
}

export interface ProductPanelProps {
  garment: GarmentRecord;
  size: string;
  /** The size advised for this garment, when it yields one. */
  advisedSize: string | null;
  open: boolean;
  onToggle(open: boolean): void;
}

/** The product details of the garment on show, with its size advice under them. */
export function ProductPanel({ garment, size, advisedSize, open, onToggle }: ProductPanelProps) {
  const t = useTranslate();
  return (
    <FoldingPanel title={t('PRODUCT_INFO')} testId="product-info" open={open} onToggle={onToggle}>
      <dl className={styles.details}>
        {productDetailRows(garment, size, (key) => t(key)).map((row) => (
          <div key={row.label} className={styles.row}>
            <dt>{t(row.label)}</dt>
            <dd data-testid={`detail-${row.label}`}>{row.value}</dd>
          </div>
        ))}
      </dl>
      {advisedSize && (
        <div className={styles.advice} data-testid="product-size-advice">
          <span className={styles.sizeIcon} aria-hidden="true">
            {advisedSize}
          </span>
          <SizeAdviceText fitSize={advisedSize} className={styles.sentences} />
        </div>
      )}
    </FoldingPanel>
  );
}

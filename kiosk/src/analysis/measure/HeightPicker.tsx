import { useLayoutEffect, useRef, useState } from 'react';
import { CaretIcon } from '../../frame/layout/icons';
import { HEIGHT_CHOICES } from './measureVisit';
import styles from './MeasurePageView.module.css';

/** The height in whole centimetres: a button that opens the list of 140 to 200 cm, the current one in the middle. */
export function HeightPicker({ height, onChange }: { height: number; onChange: (height: number) => void }) {
  const [open, setOpen] = useState(false);
  const listRef = useRef<HTMLUListElement>(null);

  useLayoutEffect(() => {
    const list = listRef.current;
    const current = list?.querySelector<HTMLElement>('[aria-selected=true]');
    if (!open || !list || !current) return;
    list.scrollTop = current.offsetTop - (list.clientHeight - current.offsetHeight) / 2;
  }, [open]);

  return (
    <div className={styles.heightPicker}>
      <button type="button" className={styles.heightButton} aria-expanded={open} data-testid="height-button" onClick={() => setOpen(!open)}>
        <span>{height}</span>
        <span className={styles.unit}>cm</span>
        <CaretIcon size={32} className={open ? styles.caretOpen : undefined} />
      </button>
      {open && (
        <ul ref={listRef} className={styles.heightList} role="listbox" data-testid="height-list">
          {HEIGHT_CHOICES.map((choice) => (
            <li key={choice} role="option" aria-selected={choice === height}>
              <button
                type="button"
                className={choice === height ? styles.heightChosen : undefined}
                data-testid={`height-${choice}`}
                onClick={() => {
                  onChange(choice);
                  setOpen(false);
                }}
              >
                {choice} cm
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

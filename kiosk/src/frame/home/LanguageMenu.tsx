import { useState } from 'react';
import { findLanguage } from '../i18n';
import { CaretIcon, GlobeIcon } from '../layout/icons';
import { LanguageList, useCloseOutside } from '../layout/LanguageList';
import { useLanguageStore } from '../stores/languageStore';
import styles from './LanguageMenu.module.css';

/** The home screen's language choice: the current language's own name, opening a list of all seven. */
export function LanguageMenu() {
  const language = useLanguageStore((s) => s.language);
  const [open, setOpen] = useState(false);
  const root = useCloseOutside(open, () => setOpen(false));

  return (
    <div className={styles.menu} ref={root}>
      <button
        type="button"
        className={styles.trigger}
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="language-menu"
        onClick={() => setOpen((o) => !o)}
      >
        <GlobeIcon size={36} />
        <span className={styles.name}>{findLanguage(language).name.toLocaleUpperCase()}</span>
        <CaretIcon size={28} className={open ? `${styles.caret} ${styles.caretOpen}` : styles.caret} />
      </button>
      {open && (
        <LanguageList
          classes={{ list: styles.list, row: styles.row, current: styles.current, check: styles.check }}
          checkSize={30}
          onChosen={() => setOpen(false)}
        />
      )}
    </div>
  );
}

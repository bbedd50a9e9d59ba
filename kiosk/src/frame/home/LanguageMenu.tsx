import { useEffect, useRef, useState } from 'react';
import { findLanguage, LANGUAGES } from '../i18n';
import { CaretIcon, CheckIcon, GlobeIcon } from '../layout/icons';
import { useSoundStore } from '../sound/soundStore';
import { useLanguageStore } from '../stores/languageStore';
import styles from './LanguageMenu.module.css';

/** The home screen's language choice: the current language's own name, opening a list of all seven. */
export function LanguageMenu() {
  const language = useLanguageStore((s) => s.language);
  const setLanguage = useLanguageStore((s) => s.setLanguage);
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', closeOutside);
    return () => document.removeEventListener('pointerdown', closeOutside);
  }, [open]);

  const choose = (code: string) => {
    useSoundStore.getState().playClick(); // menu rows are not buttons, so they click for themselves
    setLanguage(code);
    setOpen(false);
  };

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
        <ul className={styles.list} role="menu">
          {LANGUAGES.map((entry) => {
            const current = entry.code === language;
            return (
              <li
                key={entry.code}
                role="menuitemradio"
                aria-checked={current}
                tabIndex={0}
                lang={entry.code}
                className={current ? `${styles.row} ${styles.current}` : styles.row}
                onClick={() => choose(entry.code)}
                onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && choose(entry.code)}
              >
                <span>{entry.name}</span>
                {current && <CheckIcon size={30} className={styles.check} />}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

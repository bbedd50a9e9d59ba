// The list of the seven languages shared by the home screen's language menu
// and the settings panel's language row: each row names a language in its own
// words, the current one checked. Rows are menu entries rather than buttons,
// so choosing one plays the click sound itself.

import { useEffect, useRef } from 'react';
import { LANGUAGES } from '../i18n';
import { useSoundStore } from '../sound/soundStore';
import { useLanguageStore } from '../stores/languageStore';
import { CheckIcon } from './icons';

export interface LanguageListClasses {
  list: string;
  row: string;
  current: string;
  check?: string;
}

/** Makes `code` the interface language, with the click of a chosen menu entry. */
export function chooseLanguage(code: string): void {
  useSoundStore.getState().playClick();
  useLanguageStore.getState().setLanguage(code);
}

export function LanguageList({
  classes,
  checkSize,
  onChosen,
}: {
  classes: LanguageListClasses;
  checkSize: number;
  onChosen: () => void;
}) {
  const language = useLanguageStore((s) => s.language);
  const choose = (code: string) => {
    chooseLanguage(code);
    onChosen();
  };
  return (
    <ul className={classes.list} role="menu">
      {LANGUAGES.map((entry) => {
        const current = entry.code === language;
        return (
          <li
            key={entry.code}
            role="menuitemradio"
            aria-checked={current}
            tabIndex={0}
            lang={entry.code}
            className={current ? `${classes.row} ${classes.current}` : classes.row}
            onClick={() => choose(entry.code)}
            onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && choose(entry.code)}
          >
            <span>{entry.name}</span>
            {current && <CheckIcon size={checkSize} className={classes.check} />}
          </li>
        );
      })}
    </ul>
  );
}

/** Closes a pop-up on a press outside the element it returns a ref for. */
export function useCloseOutside<T extends HTMLElement = HTMLDivElement>(open: boolean, close: () => void) {
  const root = useRef<T>(null);
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) closeRef.current();
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
  }, [open]);
  return root;
}

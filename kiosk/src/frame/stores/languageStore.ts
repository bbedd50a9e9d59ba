// Interface language, persisted under "vestora-language". Any text is stored;
// `translate` and the language menus decide how an unknown code is shown.

import { create } from 'zustand';
import { DEFAULT_LANGUAGE, translate, type TranslateParams } from '../i18n';
import { persisted } from './persisted';

export interface LanguageStore {
  language: string;
  setLanguage(code: string): void;
}

export const LANGUAGE_STORAGE_KEY = 'vestora-language';

export const useLanguageStore = create<LanguageStore>()(
  persisted(
    (set) => ({
      language: DEFAULT_LANGUAGE,
      setLanguage: (language) => set({ language }),
    }),
    { name: LANGUAGE_STORAGE_KEY },
  ),
);

/** `translate` bound to the current language; components using it redraw when the language changes. */
export function useTranslate(): (key: string, params?: TranslateParams) => string {
  const language = useLanguageStore((s) => s.language);
  return (key, params) => translate(key, language, params);
}

/** `translate` in the current language, for code outside components. */
export function t(key: string, params?: TranslateParams): string {
  return translate(key, useLanguageStore.getState().language, params);
}

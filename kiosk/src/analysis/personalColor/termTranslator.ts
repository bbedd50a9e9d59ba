// Shows the service's Korean texts in the shopper's language. Korean, and a
// language without a table, show the text as it comes. Otherwise a text that
// is exactly a known term becomes its translation; any other text has every
// known term in it replaced, longer terms first, and keeps the words that
// have no translation.

import { useLanguageStore } from '../../frame/stores/languageStore';
import { TERM_LANGUAGES, TERM_TABLES, type TermLanguage } from './termTables';

const isTermLanguage = (language: string): language is TermLanguage => (TERM_LANGUAGES as readonly string[]).includes(language);

// Longest first; terms of equal length keep their table order.
const TERMS_LONGEST_FIRST: readonly string[] = [...TERM_TABLES.en.keys()].sort((a, b) => b.length - a.length);

// A replaced term is held as a marker of private-use characters until every
// term has been looked for, so that no translation is searched again.
const OPEN = '\uE000';
const CLOSE = '\uE001';
const MARKER = /\uE000(\d+)\uE001/g;

export function translateTerms(text: string, language: string): string {
  if (!isTermLanguage(language) || text === '') return text;
  const table = TERM_TABLES[language];
  const exact = table.get(text);
  if (exact !== undefined) return exact;
  let marked = text;
  TERMS_LONGEST_FIRST.forEach((term, index) => {
    if (marked.includes(term)) marked = marked.split(term).join(`${OPEN}${index}${CLOSE}`);
  });
  return marked.replace(MARKER, (_whole, index: string) => table.get(TERMS_LONGEST_FIRST[Number(index)])!);
}

/** `translateTerms` in the current language; components using it redraw when the language changes. */
export function useTermTranslator(): (text: string) => string {
  const language = useLanguageStore((s) => s.language);
  return (text) => translateTerms(text, language);
}

import { DICTIONARY } from './dictionary';
import { DEFAULT_LANGUAGE, isLanguageCode } from './languages';

export type TranslateParams = Readonly<Record<string, string | number>>;

const has = (table: Readonly<Record<string, string>>, key: string): boolean =>
  Object.prototype.hasOwnProperty.call(table, key);

/**
 * Text of `key` in `language`.
 *
 * Lookup order: the language's table (Korean's when the code is not a
 * supported one), then the Korean table, then the key itself, so a lookup
 * never comes back empty-handed. With `params`, every `{name}` placeholder
 * whose name is given is replaced by its value; without them the text is
 * returned as stored (callers such as the size advice fill `{size}` themselves).
 */
export function translate(key: string, language: string | null | undefined, params?: TranslateParams): string {
  const table = DICTIONARY[isLanguageCode(language) ? language : DEFAULT_LANGUAGE];
  const korean = DICTIONARY[DEFAULT_LANGUAGE];
  let text: string;
  if (has(table, key)) text = table[key];
  else if (has(korean, key)) text = korean[key];
  else return key;
  return params ? fillPlaceholders(text, params) : text;
}

/** Replaces `{name}` with `params[name]`; unknown placeholders stay as they are. */
export function fillPlaceholders(text: string, params: TranslateParams): string {
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

/**
 * Message key of a catalogue subcategory: "SUBCATEGORY_" and the name with
 * every run of characters other than ASCII letters and digits turned into
 * one "_", upper-cased ("t-shirt" → "SUBCATEGORY_T_SHIRT").
 */
export function subcategoryKey(name: string): string {
  return `SUBCATEGORY_${name.replace(/[^A-Za-z0-9]+/g, '_').toUpperCase()}`;
}

/** Label of a catalogue subcategory; the raw name when the dictionary has none. */
export function translateSubcategory(name: string, language: string | null | undefined): string {
  const key = subcategoryKey(name);
  const text = translate(key, language);
  return text === key ? name : text;
}

/**
 * Marks a text as a message key, for tables that map codes to keys; the key
 * check of the dictionary tests finds keys written this way.
 */
export function msgKey<K extends string>(key: K): K {
  return key;
}

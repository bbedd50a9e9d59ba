export { LANGUAGES, DEFAULT_LANGUAGE, findLanguage, isLanguageCode } from './languages';
export type { Language, LanguageCode } from './languages';
export { DICTIONARY } from './dictionary';
export type { MessageKey, MessageTable } from './dictionary';
export { translate, fillPlaceholders, subcategoryKey, translateSubcategory, msgKey } from './translate';
export type { TranslateParams } from './translate';

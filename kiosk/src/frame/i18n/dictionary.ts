import { en } from './en';
import { ja } from './ja';
import { ko } from './ko';
import type { LanguageCode } from './languages';
import { th } from './th';
import { vi } from './vi';
import { zhCN } from './zh-CN';
import { zhTW } from './zh-TW';

export type { MessageKey, MessageTable } from './en';

/** One text table per supported language. */
export const DICTIONARY: Readonly<Record<LanguageCode, Readonly<Record<string, string>>>> = {
  ko,
  en,
  ja,
  'zh-CN': zhCN,
  'zh-TW': zhTW,
  vi,
  th,
};

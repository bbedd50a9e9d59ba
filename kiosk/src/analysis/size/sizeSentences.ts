// The two sentences of the size advice. The size is set apart from the text
// around it so a view can emphasise it.

import { msgKey } from '../../frame/i18n';
import { looseSize } from './recommendSize';

/** A sentence split around its size; `size` is null when the text has no "{size}" and is shown unchanged. */
export interface SizeSentence {
  key: string;
  before: string;
  size: string | null;
  after: string;
}

const PLACEHOLDER = '{size}';

/** Splits `text` at its first "{size}" and puts `size` between the pieces. */
export function splitSentence(key: string, text: string, size: string): SizeSentence {
  const at = text.indexOf(PLACEHOLDER);
  if (at < 0) return { key, before: text, size: null, after: '' };
  return { key, before: text.slice(0, at), size, after: text.slice(at + PLACEHOLDER.length) };
}

/**
 * The advice for a fit size: the fit sentence, and the loose sentence when
 * the loose size differs. `lookup` gives a message's text in the shown
 * language, without filling its placeholders.
 */
export function sizeSentences(fitSize: string, lookup: (key: string) => string): SizeSentence[] {
  const fitKey = msgKey('RECOMMEND_FIT_SIZE');
  const sentences = [splitSentence(fitKey, lookup(fitKey), fitSize)];
  const loose = looseSize(fitSize);
  if (loose !== fitSize) {
    const looseKey = msgKey('RECOMMEND_LOOSE_SIZE');
    sentences.push(splitSentence(looseKey, lookup(looseKey), loose));
  }
  return sentences;
}

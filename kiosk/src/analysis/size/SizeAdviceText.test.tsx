import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useLanguageStore } from '../../frame/stores/languageStore';
import { SizeAdviceText } from './SizeAdviceText';
import { sizeSentences, splitSentence } from './sizeSentences';

afterEach(cleanup);

const EN: Record<string, string> = {
  RECOMMEND_FIT_SIZE: 'If you want a comfortable yet well-fitting fit, we recommend size {size}.',
  RECOMMEND_LOOSE_SIZE: 'If you want a slightly more relaxed and loose fit, we recommend size {size}.',
};
const lookup = (key: string) => EN[key] ?? key;

describe('size sentences', () => {
  it.each([
    ['M', [['RECOMMEND_FIT_SIZE', 'M'], ['RECOMMEND_LOOSE_SIZE', 'L']]],
    ['XL', [['RECOMMEND_FIT_SIZE', 'XL'], ['RECOMMEND_LOOSE_SIZE', '2XL']]],
    ['2XL', [['RECOMMEND_FIT_SIZE', '2XL']]],
    ['FREE', [['RECOMMEND_FIT_SIZE', 'FREE']]],
    ['100', [['RECOMMEND_FIT_SIZE', '100']]],
  ])('fit %s', (fit, expected) => {
    expect(sizeSentences(fit, lookup).map((s) => [s.key, s.size])).toEqual(expected);
  });

  it('splits at the placeholder, and leaves a text without one unchanged and without a size', () => {
    expect(splitSentence('K', 'we recommend size {size}.', 'S')).toEqual({ key: 'K', before: 'we recommend size ', size: 'S', after: '.' });
    expect(splitSentence('K', '{size} fits', 'S')).toEqual({ key: 'K', before: '', size: 'S', after: ' fits' });
    expect(splitSentence('K', 'No size here.', 'S')).toEqual({ key: 'K', before: 'No size here.', size: null, after: '' });
  });

  it('shows the sizes in bold in the shown language', () => {
    useLanguageStore.setState({ language: 'en' });
    const { container } = render(<SizeAdviceText fitSize="S" />);
    const sentences = [...container.querySelectorAll('p')];
    expect(sentences.map((p) => p.textContent)).toEqual([
      'If you want a comfortable yet well-fitting fit, we recommend size S.',
      'If you want a slightly more relaxed and loose fit, we recommend size M.',
    ]);
    expect(sentences.map((p) => p.querySelector('strong')?.textContent)).toEqual(['S', 'M']);
  });
});

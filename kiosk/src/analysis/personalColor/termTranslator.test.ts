import { describe, expect, it } from 'vitest';
import { recommendations } from './analysisResult';
import { TERM_LANGUAGES, TERM_TABLES } from './termTables';
import { translateTerms } from './termTranslator';
import { ANALYSIS } from './testing';

const HANGUL = /[\u3131-\u318E\uAC00-\uD7A3]/;

describe('term translator', () => {
  it.each([
    // language, text, shown
    ['en', '가을 웜 딥', 'Autumn Warm Deep'],
    ['en', '가을 웜톤 뮤트 스타일', 'Autumn Warm Mute 스타일'],
    ['en', '브라운 톨토이즈 아세테이트', 'Brown Tortoise Acetate'],
    ['en', '브라이트', 'Bright'],
    ['en', '매트 골드 메탈, 로즈골드', 'Matte Gold Metal, Rose Gold'],
    ['en', '새들 브라운 또는 다크 브라운 컬러의 스웨이드 부츠', 'Saddle Brown or dark brown colored Suede boots'],
    ['ja', '가을 웜 딥', 'オータムウォーム(Deep)'],
    ['ja', '가을 웜톤 뮤트 스타일', 'オータムウォーム ミュート 스타일'],
    ['zh-CN', '겨울 쿨 브라이트', '冬季冷色(Bright)'],
    ['zh-CN', '실버, 화이트 골드', '银色, 白K金'],
    ['zh-TW', '여름 쿨 뮤트', '夏季冷色(Mute)'],
    ['zh-TW', '무광 실버 메탈', '霧面銀 金屬'],
    ['vi', '봄 웜 라이트', 'Xuân ấm (Light)'],
    ['vi', '코튼, 린넨, 실크', 'Cotton, Vải lanh, Lụa'],
    ['th', '가을 웜 딥', 'ออทัมน์วอร์ม (Deep)'],
    ['th', '블랙 아세테이트', 'ดำ อะซิเตท'],
    ['ko', '가을 웜 딥', '가을 웜 딥'],
    ['fr', '가을 웜 딥', '가을 웜 딥'],
  ])('%s: %s → %s', (language, text, shown) => {
    expect(translateTerms(text, language)).toBe(shown);
  });

  it('leaves text with no known term, and empty text, as it is', () => {
    expect(translateTerms('톤온톤 스타일', 'en')).toBe('톤온톤 스타일');
    expect(translateTerms('', 'en')).toBe('');
  });

  it('has a text for every term in every language', () => {
    const terms = [...TERM_TABLES.en.keys()];
    for (const language of TERM_LANGUAGES) {
      expect([...TERM_TABLES[language].keys()]).toEqual(terms);
      expect([...TERM_TABLES[language].values()].filter((text) => text.trim() === '')).toEqual([]);
    }
  });

  it.each(TERM_LANGUAGES)('leaves no Korean in a result of the service (%s)', (language) => {
    const texts = [
      ANALYSIS.result_name,
      ANALYSIS.pccs_tone,
      ANALYSIS.base_tone,
      ...[...ANALYSIS.best_colors, ...ANALYSIS.basic_colors, ...ANALYSIS.worst_colors].map((c) => c.name),
      ...recommendations(ANALYSIS).map((r) => r.text),
    ];
    expect(texts.map((text) => translateTerms(text, language)).filter((text) => HANGUL.test(text))).toEqual([]);
  });
});

import { describe, expect, it } from 'vitest';
import { colourPanels, isAnalysisRecord, readAnalysis, recommendations, seasonTagKey } from './analysisResult';
import { ANALYSIS } from './testing';

describe('reading a result', () => {
  it('keeps a complete result as it is', () => {
    expect(readAnalysis(ANALYSIS)).toEqual(ANALYSIS);
    expect(isAnalysisRecord(ANALYSIS)).toBe(true);
  });

  it('fills missing texts and lists, drops malformed swatches and list items, refuses a non-record', () => {
    const read = readAnalysis({ result_name: 7, best_colors: [{ hex: '#000', name: '블랙' }, 'x', null], worst_colors: 'no', glasses_frames: ['a', 3] });
    expect(read).toEqual({
      result_name: '',
      season: '',
      pccs_tone: '',
      base_tone: '',
      best_colors: [{ hex: '#000', name: '블랙' }],
      basic_colors: [],
      worst_colors: [],
      glasses_frames: ['a'],
    });
    expect(readAnalysis(null)).toBeNull();
    expect(readAnalysis([])).toBeNull();
    expect(isAnalysisRecord({ result_name: 'x' })).toBe(false);
  });
});

describe('season tag', () => {
  it.each([
    ['spring', 'SPRING_WARM'],
    ['Early SPRING', 'SPRING_WARM'],
    ['봄', 'SPRING_WARM'],
    ['summer', 'SUMMER_COOL'],
    ['여름', 'SUMMER_COOL'],
    ['Autumn', 'AUTUMN_WARM'],
    ['deep FALL', 'AUTUMN_WARM'],
    ['가을', 'AUTUMN_WARM'],
    ['가을 웜톤', 'WINTER_COOL'],
    ['', 'WINTER_COOL'],
    ['winter', 'WINTER_COOL'],
  ])('%j gives %s', (season, key) => {
    expect(seasonTagKey(season)).toBe(key);
  });
});

describe('panels and recommended items', () => {
  it('shows six of eight best colours and three of each other list', () => {
    const panels = colourPanels({ ...ANALYSIS, basic_colors: [...ANALYSIS.basic_colors, ...ANALYSIS.basic_colors] });
    expect(panels.best.map((c) => c.name)).toEqual(ANALYSIS.best_colors.slice(0, 6).map((c) => c.name));
    expect(panels.basic).toHaveLength(3);
    expect(panels.worst).toHaveLength(3);
  });

  it('joins the suggestions, or gives the Korean stand-ins when there are none', () => {
    expect(recommendations(ANALYSIS)).toEqual([
      { key: 'RECOMMEND_EYEWEAR', text: '브라운 톨토이즈, 매트 골드', isStandIn: false },
      { key: 'RECOMMEND_TIE_COLOR', text: '매트 골드, 브라운', isStandIn: false },
      { key: 'RECOMMEND_MATERIAL', text: '스웨이드, 울, 캐시미어', isStandIn: false },
      { key: 'RECOMMEND_FOOTWEAR', text: '새들 브라운 또는 다크 브라운 컬러의 스웨이드 부츠', isStandIn: false },
    ]);
    const bare = readAnalysis({ glasses_frames: [] })!;
    expect(recommendations(bare).map((r) => [r.text, r.isStandIn])).toEqual([
      ['내추럴 그레이 프레임', true],
      ['실버, 로즈골드 계열', true],
      ['실크, 코튼, 울', true],
      ['가을 웜톤 뮤트 톤온톤 스타일', true],
    ]);
  });
});

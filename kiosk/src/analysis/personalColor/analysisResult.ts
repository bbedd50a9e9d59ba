// The analysis result as the screens use it: read from whatever the service
// (or storage) holds into a complete record, and the few derived values the
// result page and the card show.

import type { ColorSwatch, PersonalColorAnalysis } from '../../backend/personalColorApi';

export type { ColorSwatch, PersonalColorAnalysis };

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

const textsOf = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string' && item !== '') : [];

const swatchesOf = (value: unknown): ColorSwatch[] =>
  Array.isArray(value)
    ? value.filter(isRecord).map((swatch) => ({ hex: textOf(swatch.hex), name: textOf(swatch.name) }))
    : [];

/**
 * A result as a complete record: missing texts become empty, missing lists
 * empty, swatches keep their hex and name; null when the value is not a record
 * at all. Suggestion lists stay absent when the service gave none, so that the
 * page can show its stand-in texts.
 */
export function readAnalysis(value: unknown): PersonalColorAnalysis | null {
  if (!isRecord(value)) return null;
  const analysis: PersonalColorAnalysis = {
    result_name: textOf(value.result_name),
    season: textOf(value.season),
    pccs_tone: textOf(value.pccs_tone),
    base_tone: textOf(value.base_tone),
    best_colors: swatchesOf(value.best_colors),
    basic_colors: swatchesOf(value.basic_colors),
    worst_colors: swatchesOf(value.worst_colors),
  };
  for (const field of ['glasses_frames', 'jewelry_colors', 'fabric_textures'] as const) {
    if (Array.isArray(value[field])) analysis[field] = textsOf(value[field]);
  }
  const shoes = isRecord(value.style_curation) && isRecord(value.style_curation.shoes) ? value.style_curation.shoes : null;
  if (shoes && typeof shoes.name === 'string') analysis.style_curation = { shoes: { name: shoes.name } };
  return analysis;
}

/** Whether a stored value is a result as `readAnalysis` writes it. */
export function isAnalysisRecord(value: unknown): value is PersonalColorAnalysis {
  if (!isRecord(value)) return false;
  const read = readAnalysis(value);
  return JSON.stringify(read) === JSON.stringify(value);
}

export type SeasonTagKey = 'SPRING_WARM' | 'SUMMER_COOL' | 'AUTUMN_WARM' | 'WINTER_COOL';

/** The message key of the season tag, from `season` in any letter case. */
export function seasonTagKey(season: string): SeasonTagKey {
  const value = season.toLowerCase();
  if (value.includes('spring') || value === '봄') return 'SPRING_WARM';
  if (value.includes('summer') || value === '여름') return 'SUMMER_COOL';
  if (value.includes('autumn') || value.includes('fall') || value === '가을') return 'AUTUMN_WARM';
  return 'WINTER_COOL';
}

/** How many swatches each colour panel shows. */
export const SWATCH_LIMITS = { best: 6, basic: 3, worst: 3 } as const;

export function colourPanels(analysis: PersonalColorAnalysis) {
  return {
    best: analysis.best_colors.slice(0, SWATCH_LIMITS.best),
    basic: analysis.basic_colors.slice(0, SWATCH_LIMITS.basic),
    worst: analysis.worst_colors.slice(0, SWATCH_LIMITS.worst),
  };
}

export type RecommendationKey = 'RECOMMEND_EYEWEAR' | 'RECOMMEND_TIE_COLOR' | 'RECOMMEND_MATERIAL' | 'RECOMMEND_FOOTWEAR';

export interface Recommendation {
  key: RecommendationKey;
  /** The service's text (Korean, to be translated), or the stand-in. */
  text: string;
  /** The Korean stand-in shown when the service gave nothing; it is not translated. */
  isStandIn: boolean;
}

/** Texts shown when the service gives no suggestion of a kind. */
export const RECOMMENDATION_STAND_INS: Record<RecommendationKey, string> = {
  RECOMMEND_EYEWEAR: '내추럴 그레이 프레임',
  RECOMMEND_TIE_COLOR: '실버, 로즈골드 계열',
  RECOMMEND_MATERIAL: '실크, 코튼, 울',
  RECOMMEND_FOOTWEAR: '가을 웜톤 뮤트 톤온톤 스타일',
};

/** The four recommended items, in the page's order. */
export function recommendations(analysis: PersonalColorAnalysis): Recommendation[] {
  const joined = (list: string[] | undefined) => (list && list.length > 0 ? list.join(', ') : '');
  const given: Record<RecommendationKey, string> = {
    RECOMMEND_EYEWEAR: joined(analysis.glasses_frames),
    RECOMMEND_TIE_COLOR: joined(analysis.jewelry_colors),
    RECOMMEND_MATERIAL: joined(analysis.fabric_textures),
    RECOMMEND_FOOTWEAR: analysis.style_curation?.shoes?.name ?? '',
  };
  return (Object.keys(RECOMMENDATION_STAND_INS) as RecommendationKey[]).map((key) =>
    given[key] !== '' ? { key, text: given[key], isStandIn: false } : { key, text: RECOMMENDATION_STAND_INS[key], isStandIn: true },
  );
}

import { useTranslate } from '../../../frame/stores/languageStore';
import { RoundButton } from '../ButtonColumn';
import { useLatestScreen } from '../video/useLatestScreen';
import { pressRecommend, recommendEnabled } from './styleSuggestion';

const SparkleGlyph = () => (
  <svg width={44} height={44} viewBox="0 0 24 24" aria-hidden="true">
    <path d="M10 3.5l1.7 4.8 4.8 1.7-4.8 1.7L10 16.5l-1.7-4.8L3.5 10l4.8-1.7z" fill="currentColor" />
    <path d="M18 13.5l.9 2.6 2.6.9-2.6.9-.9 2.6-.9-2.6-2.6-.9 2.6-.9z" fill="currentColor" />
  </svg>
);

/** The AI recommend button of the stage's button column. */
export function RecommendButton() {
  const t = useTranslate();
  const { screen, latest } = useLatestScreen();
  return (
    <RoundButton title={t('AI_RECOMMEND')} testId="button-recommend" disabled={!recommendEnabled(screen)} onClick={() => pressRecommend(latest)}>
      <SparkleGlyph />
    </RoundButton>
  );
}

import { useTranslate } from '../../../frame/stores/languageStore';
import { RoundButton } from '../ButtonColumn';
import { pressVideoButton, videoButtonEnabled, videoButtonFace } from './fittingVideo';
import { useLatestScreen } from './useLatestScreen';
import styles from './VideoButton.module.css';

const PlayGlyph = () => (
  <svg width={44} height={44} viewBox="0 0 24 24" aria-hidden="true">
    <path d="M8 5.5v13l10.5-6.5z" fill="currentColor" />
  </svg>
);

const PauseGlyph = () => (
  <svg width={44} height={44} viewBox="0 0 24 24" aria-hidden="true">
    <rect x="6.5" y="5" width="4" height="14" rx="1" fill="currentColor" />
    <rect x="13.5" y="5" width="4" height="14" rx="1" fill="currentColor" />
  </svg>
);

/** The video button of the stage's button column: makes the video, then pauses and resumes it. */
export function VideoButton() {
  const t = useTranslate();
  const { screen, latest } = useLatestScreen();
  const input = {
    resultImage: screen.outfit.resultImage,
    jobCode: screen.jobCode,
    videoUrl: screen.outfit.videoUrl,
    mode: screen.view.mode,
    showing: screen.view.videoShowing,
    generating: screen.videoGenerating,
  };
  const face = videoButtonFace(input);
  return (
    <RoundButton
      title={t('VIDEO')}
      testId="button-video"
      disabled={!videoButtonEnabled(input)}
      active={face === 'pause'}
      onClick={() => void pressVideoButton(latest)}
    >
      <span className={styles.face} data-face={face}>
        {face === 'spinner' && <span className={styles.spinner} />}
        {face === 'pause' && <PauseGlyph />}
        {face === 'play' && <PlayGlyph />}
      </span>
    </RoundButton>
  );
}

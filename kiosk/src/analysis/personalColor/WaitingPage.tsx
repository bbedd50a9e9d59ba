import { BrandFooter } from '../../frame/layout/BrandFooter';
import { PinkBackdrop } from '../../frame/layout/PinkBackdrop';
import { AdVideo, WaitingAnimation } from '../../frame/progress/WaitingAnimation';
import { waitingLayer } from '../../frame/progress/waitingLayer';
import { useLanguageStore, useTranslate } from '../../frame/stores/languageStore';
import { stageMessage } from './analysisProgress';
import { ScreenHeader } from '../../frame/layout/ScreenHeader';
import styles from './WaitingPage.module.css';

export interface WaitingPageProps {
  picture: string | null;
  progress: number;
  /** The error dialog lies over the page: the progress line is hidden. */
  dialogShown: boolean;
  onBack: () => void;
  onHome: () => void;
}

/** Shown while the analysis runs, while a held analysis is loaded, and under the error dialog. */
export function WaitingPage({ picture, progress, dialogShown, onBack, onHome }: WaitingPageProps) {
  const t = useTranslate();
  const language = useLanguageStore((s) => s.language);
  const visual = waitingLayer(progress);
  return (
    <PinkBackdrop>
      <div className={styles.page} data-testid="pc-waiting" data-visual={visual}>
        <ScreenHeader tone="white" name="pc" onBack={onBack} onHome={onHome} />
        <h1 className={styles.title}>{t('PERSONAL_COLOR_ANALYZING')}</h1>
        <div className={styles.card}>
          {picture && <img className={styles.picture} src={picture} alt="" draggable={false} />}
          <div className={styles.veil} />
          <WaitingAnimation layer={visual} className={styles.waiting} />
          <AdVideo progress={progress} testId="pc-waiting-video" />
        </div>
        {!dialogShown && (
          <div className={styles.status} data-testid="pc-progress">
            <p className={styles.stage}>{stageMessage(progress, language)}</p>
            <p className={styles.percent}>{Math.floor(progress)}%</p>
            <div className={styles.bar}>
              <div className={styles.fill} style={{ width: `${progress}%` }} />
            </div>
          </div>
        )}
      </div>
      <BrandFooter />
    </PinkBackdrop>
  );
}

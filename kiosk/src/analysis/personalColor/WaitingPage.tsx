import { useEffect, useState } from 'react';
import { BrandFooter } from '../../frame/layout/BrandFooter';
import { PinkBackdrop } from '../../frame/layout/PinkBackdrop';
import { playableUrl } from '../../frame/media/playableUrl';
import { useLanguageStore, useTranslate } from '../../frame/stores/languageStore';
import { stageMessage, waitingVisual } from './analysisProgress';
import { ScreenHeader } from './ScreenHeader';
import styles from './WaitingPage.module.css';

const ADS_VIDEO = '/video/ads-video-2.webm';

/** The advertising loop over the card; its source is made playable first (the desktop shell plays only blob sources). */
function AdsVideo() {
  const [source, setSource] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    playableUrl(ADS_VIDEO).then(
      (url) => current && setSource(url),
      (error: unknown) => console.warn('[PersonalColor] Cannot load the waiting video:', error),
    );
    return () => {
      current = false;
    };
  }, []);
  return source ? <video className={styles.video} src={source} autoPlay loop muted playsInline data-testid="pc-waiting-video" /> : null;
}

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
  const visual = waitingVisual(progress);
  return (
    <PinkBackdrop>
      <div className={styles.page} data-testid="pc-waiting" data-visual={visual}>
        <ScreenHeader tone="white" onBack={onBack} onHome={onHome} />
        <h1 className={styles.title}>{t('PERSONAL_COLOR_ANALYZING')}</h1>
        <div className={styles.card}>
          {picture && <img className={styles.picture} src={picture} alt="" draggable={false} />}
          <div className={styles.veil} />
          {visual === 'dots' && (
            <div className={styles.dots} aria-hidden="true">
              <span />
              <span />
              <span />
            </div>
          )}
          {visual === 'loader1' && <img className={`${styles.loader} ${styles.faint}`} src="/loader/loading1.gif" alt="" />}
          {visual === 'loader2' && <img className={styles.loader} src="/loader/loading2.gif" alt="" />}
          {visual === 'video' && <AdsVideo />}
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

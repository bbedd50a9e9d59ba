import { usePlayableUrl } from '../../frame/media/usePlayableUrl';
import { useTranslate } from '../../frame/stores/languageStore';
import styles from './MeasurePageView.module.css';

const AD_VIDEO = '/video/ads-video-2.webm';

/** Progress share (per cent) at which each stage of the waiting picture begins. */
export const PROGRESS_STAGES = { firstLoader: 15, secondLoader: 40, video: 60 } as const;

function Waiting({ progress }: { progress: number }) {
  if (progress < PROGRESS_STAGES.firstLoader) {
    return (
      <div className={styles.dots} data-testid="measure-waiting" data-stage="dots">
        <span />
        <span />
        <span />
      </div>
    );
  }
  const second = progress >= PROGRESS_STAGES.secondLoader;
  return (
    <img
      className={second ? styles.loader : `${styles.loader} ${styles.halfOpaque}`}
      src={second ? '/loader/loading2.gif' : '/loader/loading1.gif'}
      alt=""
      draggable={false}
      data-testid="measure-waiting"
      data-stage={second ? 'loader2' : 'loader1'}
    />
  );
}

/** The measuring layer: the photo under a veil, a waiting picture by progress, the caption and the bar. */
export function MeasureProcessing({ photo, progress }: { photo: string; progress: number }) {
  const t = useTranslate();
  const late = progress >= PROGRESS_STAGES.video;
  const videoSrc = usePlayableUrl(AD_VIDEO, late);
  const percent = Math.floor(progress);

  return (
    <div className={styles.processing} data-testid="measure-processing">
      {late && videoSrc && (
        <video className={styles.processingVideo} src={videoSrc} autoPlay loop muted playsInline data-testid="measure-video" />
      )}
      <h1 className={`${styles.title} ${styles.processingTitle}`}>{t('MEASURING_SIZE')}</h1>
      <div className={styles.processingCard}>
        {photo && <img className={styles.photo} src={photo} alt="" draggable={false} />}
        <div className={styles.veil} />
        <div className={styles.processingCentre}>
          <Waiting progress={progress} />
          <p className={styles.caption}>{t(late ? 'PLEASE_WAIT_DOTS' : 'AI_ANALYZING')}</p>
          <p className={styles.percent} data-testid="measure-percent">
            {percent}%
          </p>
          <div className={styles.bar}>
            <div className={styles.barFill} style={{ width: `${percent}%` }} />
          </div>
        </div>
      </div>
    </div>
  );
}

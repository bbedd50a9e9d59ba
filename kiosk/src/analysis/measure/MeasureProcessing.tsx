import { AdVideo, WaitingAnimation } from '../../frame/progress/WaitingAnimation';
import { waitingLayer } from '../../frame/progress/waitingLayer';
import { useTranslate } from '../../frame/stores/languageStore';
import styles from './MeasurePageView.module.css';

/**
 * The measuring layer: the photo under a veil, the waiting animation by
 * progress with the caption and the bar under it. From 60 % the advertising
 * loop takes the place of the pink background behind the card, whose second
 * loader stays.
 */
export function MeasureProcessing({ photo, progress }: { photo: string; progress: number }) {
  const t = useTranslate();
  const layer = waitingLayer(progress);
  const late = layer === 'video';
  const stage = late ? 'loader2' : layer;
  const percent = Math.floor(progress);

  return (
    <div className={styles.processing} data-testid="measure-processing">
      <AdVideo progress={progress} testId="measure-video" />
      <h1 className={`${styles.title} ${styles.processingTitle}`}>{t('MEASURING_SIZE')}</h1>
      <div className={styles.processingCard}>
        {photo && <img className={styles.photo} src={photo} alt="" draggable={false} />}
        <div className={styles.veil} />
        <div className={styles.processingCentre}>
          <div className={styles.waiting} data-testid="measure-waiting" data-stage={stage}>
            <WaitingAnimation layer={stage} />
          </div>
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

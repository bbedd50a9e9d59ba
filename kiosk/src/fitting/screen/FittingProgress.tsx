import { AdVideo, WaitingAnimation } from '../../frame/progress/WaitingAnimation';
import { waitingLayer } from '../../frame/progress/waitingLayer';
import { useTranslate } from '../../frame/stores/languageStore';
import { stepCaption } from './stepCaptions';
import styles from './FittingScreen.module.css';

/**
 * The picture panel of the fitting screen: the model picture under a light
 * veil, the waiting animation of the current stretch, and at its foot the
 * step caption, the percentage and the bar, which give way while an error is
 * shown.
 */
export function FittingProgress({ picture, progress, showProgress }: { picture: string; progress: number; showProgress: boolean }) {
  const t = useTranslate();
  const shown = waitingLayer(progress);
  const percent = Math.round(progress);

  return (
    <div className={styles.panel} data-testid="fitting-panel" data-layer={shown}>
      {picture && <img className={styles.picture} src={picture} alt="" draggable={false} data-testid="fitting-picture" />}
      <div className={styles.veil} />
      <WaitingAnimation layer={shown} className={styles.waiting} />
      <AdVideo progress={progress} testId="fitting-video" />
      {showProgress && (
        <div className={styles.foot} data-testid="fitting-progress">
          <p className={styles.caption} data-testid="fitting-caption">
            {t(stepCaption(progress))}
          </p>
          <p className={styles.percent} data-testid="fitting-percent">
            {percent}%
          </p>
          <div className={styles.bar} role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
            <div className={styles.barFill} style={{ width: `${percent}%` }} />
          </div>
        </div>
      )}
    </div>
  );
}

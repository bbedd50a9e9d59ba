import { AdVideo, WaitingAnimation } from '../../../frame/progress/WaitingAnimation';
import { waitingLayer } from '../../../frame/progress/waitingLayer';
import styles from './GenerationProgress.module.css';

export interface GenerationProgressProps {
  /** Shown under a light veil; none leaves the panel's own colour. */
  picture: string;
  progress: number;
  caption: string;
  testId: string;
}

/**
 * What the stage shows while the back end makes something from the fitted
 * picture: the picture under a veil, the waiting animation of the fitting
 * screen, the caption, the rounded percentage and a bar.
 */
export function GenerationProgress({ picture, progress, caption, testId }: GenerationProgressProps) {
  const layer = waitingLayer(progress);
  const percent = Math.round(progress);
  return (
    <div className={styles.panel} data-testid={testId} data-layer={layer}>
      {picture && <img className={styles.picture} src={picture} alt="" draggable={false} />}
      <div className={styles.veil} />
      <AdVideo progress={progress} />
      <WaitingAnimation layer={layer} className={styles.waiting} />
      <div className={styles.status}>
        <p className={styles.caption}>{caption}</p>
        <p className={styles.percent} data-testid={`${testId}-percent`}>
          {percent}%
        </p>
        <div className={styles.bar}>
          <div className={styles.fill} style={{ width: `${percent}%` }} />
        </div>
      </div>
    </div>
  );
}

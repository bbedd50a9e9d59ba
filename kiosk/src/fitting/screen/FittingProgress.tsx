import { usePlayableUrl } from '../../frame/media/usePlayableUrl';
import { useTranslate } from '../../frame/stores/languageStore';
import { stepCaption, waitingLayer, type WaitingLayer } from './progressEstimate';
import styles from './FittingScreen.module.css';

const AD_VIDEO = '/video/ads-video-2.webm';
/** The advertising loop is made ready a little before it is shown, so that it fades in playing. */
const VIDEO_READY_FROM = 50;

const layerClass = (layer: WaitingLayer, shown: WaitingLayer, extra = '') =>
  `${styles.layer} ${extra} ${layer === shown ? styles.shown : ''}`;

/**
 * The picture panel of the fitting screen: the model picture under a light
 * veil, the waiting picture of the current stretch (fading in and out), and
 * at its foot the step caption, the percentage and the bar, which give way
 * while an error is shown.
 */
export function FittingProgress({ picture, progress, showProgress }: { picture: string; progress: number; showProgress: boolean }) {
  const t = useTranslate();
  const shown = waitingLayer(progress);
  const videoSrc = usePlayableUrl(AD_VIDEO, progress >= VIDEO_READY_FROM);
  const percent = Math.round(progress);

  return (
    <div className={styles.panel} data-testid="fitting-panel" data-layer={shown}>
      {picture && <img className={styles.picture} src={picture} alt="" draggable={false} data-testid="fitting-picture" />}
      <div className={styles.veil} />
      <div className={layerClass('dots', shown, styles.dots)} aria-hidden="true">
        <span />
        <span />
        <span />
      </div>
      <img className={layerClass('loader1', shown, `${styles.loader} ${styles.halfOpaque}`)} src="/loader/loading1.gif" alt="" draggable={false} />
      <img className={layerClass('loader2', shown, styles.loader)} src="/loader/loading2.gif" alt="" draggable={false} />
      {videoSrc && (
        <video className={layerClass('video', shown, styles.video)} src={videoSrc} autoPlay loop muted playsInline data-testid="fitting-video" />
      )}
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

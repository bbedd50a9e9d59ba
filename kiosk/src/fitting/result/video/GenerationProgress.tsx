import { useEffect, useRef, useState } from 'react';
import { playableUrl } from '../../../frame/media/playableUrl';
import styles from './GenerationProgress.module.css';
import { holdMedia } from '../../../frame/media/releaseMedia';

const AD_VIDEO = '/video/ads-video-2.webm';

/** Progress (per cent) at which each waiting layer takes over: dots, first loader, second loader, advertising loop. */
export const WAITING_LAYERS = { firstLoader: 15, secondLoader: 40, video: 60 } as const;

export type WaitingLayer = 'dots' | 'loader1' | 'loader2' | 'video';

export function waitingLayer(progress: number): WaitingLayer {
  if (progress >= WAITING_LAYERS.video) return 'video';
  if (progress >= WAITING_LAYERS.secondLoader) return 'loader2';
  return progress >= WAITING_LAYERS.firstLoader ? 'loader1' : 'dots';
}

/** The advertising loop, from a source the engine can play (the desktop shell plays archive media only as blobs). */
function AdVideo() {
  const [source, setSource] = useState<string | null>(null);
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    let live = true;
    playableUrl(AD_VIDEO).then(
      (url) => live && setSource(url),
      (error: unknown) => console.warn('[Result] Advertising video unavailable:', error),
    );
    return () => {
      live = false;
    };
  }, []);
  useEffect(() => {
    const video = ref.current;
    return video && source ? holdMedia(video, source) : undefined;
  }, [source]);
  return source ? <video ref={ref} className={`${styles.layer} ${styles.adVideo}`} src={source} autoPlay loop muted playsInline /> : null;
}

export interface GenerationProgressProps {
  /** Shown under a light veil; none leaves the panel's own colour. */
  picture: string;
  progress: number;
  caption: string;
  testId: string;
}

/**
 * What the stage shows while the back end makes something from the fitted
 * picture: the picture under a veil, a waiting animation that changes with
 * the progress, the caption, the rounded percentage and a bar.
 */
export function GenerationProgress({ picture, progress, caption, testId }: GenerationProgressProps) {
  const layer = waitingLayer(progress);
  const percent = Math.round(progress);
  return (
    <div className={styles.panel} data-testid={testId} data-layer={layer}>
      {picture && <img className={styles.picture} src={picture} alt="" draggable={false} />}
      <div className={styles.veil} />
      {layer === 'video' && <AdVideo />}
      <div className={styles.centre}>
        {layer === 'dots' && (
          <div className={`${styles.dots} ${styles.fade}`} aria-hidden="true">
            <span />
            <span />
            <span />
          </div>
        )}
        {layer === 'loader1' && <img key="loader1" className={`${styles.loader} ${styles.fade} ${styles.half}`} src="/loader/loading1.gif" alt="" />}
        {layer === 'loader2' && <img key="loader2" className={`${styles.loader} ${styles.fade}`} src="/loader/loading2.gif" alt="" />}
      </div>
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

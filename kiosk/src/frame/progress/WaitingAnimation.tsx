import { useEffect, useRef } from 'react';
import { holdMedia } from '../media/releaseMedia';
import { usePlayableUrl } from '../media/usePlayableUrl';
import { AD_VIDEO_READY_FROM, waitingLayer, type WaitingLayer } from './waitingLayer';
import styles from './WaitingAnimation.module.css';

const AD_VIDEO = '/video/ads-video-2.webm';

const layerClass = (layer: WaitingLayer, shown: WaitingLayer, extra: string) =>
  `${styles.layer} ${extra} ${layer === shown ? styles.shown : ''}`;

export interface WaitingAnimationProps {
  /** The stage on show (`waitingLayer` of the progress, or another the screen keeps). */
  layer: WaitingLayer;
  /**
   * The screen's own class for the box the dots and loaders stand in (by
   * default the whole positioned parent, centred), which may set
   * --waiting-inset, --waiting-top, --waiting-loader-size, --waiting-dot-size,
   * --waiting-dot-gap, --waiting-dot-colour and --waiting-dot-shadow.
   */
  className?: string;
}

/**
 * The dots and the two loaders, stacked: the one of the current stage fades
 * in over 500 ms while the others fade out. None shows at the video stage.
 */
export function WaitingAnimation({ layer, className = '' }: WaitingAnimationProps) {
  return (
    <div className={`${styles.box} ${className}`} aria-hidden="true">
      <div className={layerClass('dots', layer, styles.dots)}>
        <span />
        <span />
        <span />
      </div>
      <img className={layerClass('loader1', layer, `${styles.loader} ${styles.half}`)} src="/loader/loading1.gif" alt="" draggable={false} />
      <img className={layerClass('loader2', layer, styles.loader)} src="/loader/loading2.gif" alt="" draggable={false} />
    </div>
  );
}

/**
 * The advertising loop of the waiting animation, filling its positioned
 * parent (or the screen's `className`): made ready from 50 % and faded in
 * from 60 %, looping and muted. Its source is one the engine can play (the
 * desktop shell plays archive media only as blobs), given up as soon as the
 * player goes.
 */
export function AdVideo({ progress, className = '', testId }: { progress: number; className?: string; testId?: string }) {
  const source = usePlayableUrl(AD_VIDEO, progress >= AD_VIDEO_READY_FROM);
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const video = ref.current;
    return video && source ? holdMedia(video, source) : undefined;
  }, [source]);
  if (!source) return null;
  return (
    <video
      ref={ref}
      className={`${layerClass('video', waitingLayer(progress), styles.video)} ${className}`}
      src={source}
      autoPlay
      loop
      muted
      playsInline
      data-testid={testId}
    />
  );
}

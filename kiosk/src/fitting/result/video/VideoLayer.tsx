import { useEffect, useRef } from 'react';
import { useResultScreen } from '../resultScreenContext';
import { holdMedia } from '../../../frame/media/releaseMedia';
import styles from './VideoLayer.module.css';

/**
 * The fitting video over the fitted picture: started at once, looping, silent
 * and inline, filling its panel cropped from the top. It plays from the back
 * end's http(s) address, which the engine's media pipeline reads directly.
 */
export function VideoLayer({ fullScreen }: { fullScreen: boolean }) {
  const { outfit } = useResultScreen();
  const ref = useRef<HTMLVideoElement>(null);
  const address = outfit.videoUrl ?? '';

  useEffect(() => {
    const video = ref.current;
    if (!video || !address) return;
    const release = holdMedia(video, address);
    video.muted = true; // before play(): an unmuted start may be refused
    video.play().catch(() => {});
    return release;
  }, [address]);

  if (!address) return null;
  return (
    <video
      ref={ref}
      className={`${styles.video} ${fullScreen ? styles.fullScreen : ''}`}
      src={address}
      autoPlay
      loop
      muted
      playsInline
      data-testid={fullScreen ? 'fitting-video-fullscreen' : 'fitting-video'}
    />
  );
}

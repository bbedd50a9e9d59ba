import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation } from 'wouter';
import { useMotionWake } from '../../capture/hands/useMotionWake';
import { playableUrl } from '../media/playableUrl';
import { holdMedia } from '../media/releaseMedia';
import { useFirstPaintDone } from '../firstPaint';
import { prewarmHandWorker } from '../prewarm';
import { useMusic } from '../sound/useMusic';
import { useRepeatingVoice } from '../sound/useRepeatingVoice';
import { runStartAction } from '../startAction';
import { standbyShown } from './pageRenewal';
import styles from './StandbyPageView.module.css';

const AD_VIDEO = '/video/ads-video-2.webm';
const IDLE_PREWARM_MAX_WAIT_MS = 5000;
const PREWARM_FALLBACK_MS = 3000;

/** Loads the hand detector when the engine next reports idle time (at most 5 s), or after 3 s without idle notifications. */
function usePrewarmHandDetector(ready: boolean) {
  useEffect(() => {
    if (!ready) return;
    if (typeof window.requestIdleCallback === 'function') {
      const id = window.requestIdleCallback(() => prewarmHandWorker(), { timeout: IDLE_PREWARM_MAX_WAIT_MS });
      return () => window.cancelIdleCallback(id);
    }
    const timer = setTimeout(prewarmHandWorker, PREWARM_FALLBACK_MS);
    return () => clearTimeout(timer);
  }, [ready]);
}

function useAdVideoSource(ready: boolean): string | undefined {
  const [src, setSrc] = useState<string>();
  useEffect(() => {
    if (!ready) return;
    let live = true;
    playableUrl(AD_VIDEO).then(
      (url) => live && setSrc(url),
      (error) => console.warn('[Standby] Advertising video unavailable:', error),
    );
    return () => {
      live = false;
    };
  }, [ready]);
  return src;
}

/** The attract screen: the advertising loop with music and a spoken invitation; a tap starts a visit. */
export function StandbyPageView() {
  const [, navigate] = useLocation();
  // The screen is shown first; its video, music, camera and hand detector start after.
  const painted = useFirstPaintDone();
  const videoSrc = useAdVideoSource(painted);
  const videoRef = useRef<HTMLVideoElement>(null);
  // The loop gives up its source when standby goes, as the engine would otherwise keep its pipeline per visit.
  useEffect(() => {
    const video = videoRef.current;
    return video && videoSrc ? holdMedia(video, videoSrc) : undefined;
  }, [videoSrc]);
  useEffect(standbyShown, []);
  const start = useCallback(() => void runStartAction('standby', navigate), [navigate]);

  useMusic('/sound/Bgm_2.mp3', painted);
  useRepeatingVoice('standby_intro', true, 5000, 60000);
  usePrewarmHandDetector(painted);
  useMotionWake(start, painted);

  return (
    <div className={styles.screen} data-testid="standby" onClick={start}>
      {videoSrc && (
        <video ref={videoRef} className={styles.video} autoPlay loop muted playsInline data-testid="standby-video" />
      )}
      <img className={styles.logo} src="/images/brand/ads-logo.png" alt="VestOra AI" draggable={false} />
    </div>
  );
}

import { useLayoutEffect, useRef } from 'react';
import { useElementSize } from '../../capture/camera/useElementSize';
import { drawKeypointOverlay, keypointOverlay } from './keypointOverlay';
import styles from './MeasurePageView.module.css';

/** The skeleton of `rawResults` on a canvas that covers its photo box; nothing when there is nothing to draw. */
export function KeypointCanvas({ rawResults }: { rawResults: string | null }) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const size = useElementSize(canvasRef);

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const geometry = keypointOverlay(rawResults, size);
    canvas.dataset.drawn = geometry ? 'true' : 'false';
    if (!geometry) return;
    canvas.width = geometry.width;
    canvas.height = geometry.height;
    const context = canvas.getContext('2d');
    if (context) drawKeypointOverlay(context, geometry);
  }, [rawResults, size]);

  return <canvas ref={canvasRef} className={styles.overlay} data-testid="keypoint-overlay" aria-hidden="true" />;
}

import { createContext, useContext, useLayoutEffect, useState, type ReactNode } from 'react';
import { baseFontSize, canvasMetrics, type CanvasMetrics } from './canvasMetrics';
import styles from './DesignCanvas.module.css';

const CanvasContext = createContext<CanvasMetrics | null>(null);

/** The canvas metrics of the running interface (null until the window was measured). */
export function useCanvasMetrics(): CanvasMetrics | null {
  return useContext(CanvasContext);
}

/** Id of the element inside the canvas that dialogs and overlays are portalled into. */
export const OVERLAY_ROOT_ID = 'overlay-root';

function measure(): CanvasMetrics | null {
  const { innerWidth, innerHeight } = window;
  return innerWidth > 0 && innerHeight > 0 ? canvasMetrics(innerWidth, innerHeight) : null;
}

/**
 * Scales its children from design pixels to the window: the canvas is drawn
 * scaled about its centre, centred in the window; plain black until the
 * window has been measured, re-measured on every resize.
 */
export function DesignCanvas({ children }: { children: ReactNode }) {
  const [metrics, setMetrics] = useState<CanvasMetrics | null>(null);

  useLayoutEffect(() => {
    const update = () => setMetrics(measure());
    update();
    window.addEventListener('resize', update);
    return () => window.removeEventListener('resize', update);
  }, []);

  if (!metrics) return <div className={styles.unmeasured} data-testid="canvas-unmeasured" />;

  const { scale, width, height } = metrics;
  return (
    <div className={styles.window}>
      <div
        className={styles.canvas}
        data-testid="design-canvas"
        data-scale={scale}
        style={{
          width,
          height,
          left: (window.innerWidth - width) / 2,
          top: (window.innerHeight - height) / 2,
          transform: `scale(${scale})`,
          fontSize: baseFontSize(metrics),
        }}
      >
        <CanvasContext.Provider value={metrics}>{children}</CanvasContext.Provider>
        <div id={OVERLAY_ROOT_ID} className={styles.overlayRoot} />
      </div>
    </div>
  );
}

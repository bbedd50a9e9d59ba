// The design canvas: every screen is laid out on a 1080 × 1920 portrait canvas
// that is scaled to fill the window exactly, stretched in one direction so that
// there are no bars and nothing is cut off.

export const DESIGN_WIDTH = 1080;
export const DESIGN_HEIGHT = 1920;

export interface CanvasMetrics {
  /** Screen pixels per design pixel. */
  scale: number;
  /** Canvas size in design pixels. */
  width: number;
  height: number;
}

export function canvasMetrics(windowWidth: number, windowHeight: number): CanvasMetrics {
  const sx = windowWidth / DESIGN_WIDTH;
  const sy = windowHeight / DESIGN_HEIGHT;
  if (sx > sy) return { scale: sy, width: windowWidth / sy, height: DESIGN_HEIGHT };
  return { scale: sx, width: DESIGN_WIDTH, height: windowHeight / sx };
}

/** Base text size of the canvas: the smaller of 19 px and 1.75 % of its width. */
export function baseFontSize(metrics: CanvasMetrics): number {
  return Math.min(19, metrics.width * 0.0175);
}

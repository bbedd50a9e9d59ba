import { describe, expect, it } from 'vitest';
import { baseFontSize, canvasMetrics } from './canvasMetrics';

describe('canvasMetrics', () => {
  it.each([
    [1080, 1920, 1, 1080, 1920],
    [1920, 1080, 0.5625, 3413.333, 1920],
    [1080, 1800, 0.9375, 1152, 1920],
    [540, 960, 0.5, 1080, 1920],
    [1080, 2400, 1, 1080, 2400],
  ])('a %i × %i window gives scale %f and a %f × %f canvas', (w, h, scale, width, height) => {
    const m = canvasMetrics(w, h);
    expect(m.scale).toBeCloseTo(scale, 6);
    expect(m.width).toBeCloseTo(width, 2);
    expect(m.height).toBeCloseTo(height, 2);
    // The scaled canvas fills the window exactly: no bars, nothing cut off.
    expect(m.width * m.scale).toBeCloseTo(w, 6);
    expect(m.height * m.scale).toBeCloseTo(h, 6);
  });

  it('uses 19 px text unless 1.75 % of the canvas width is smaller', () => {
    expect(baseFontSize(canvasMetrics(1080, 1920))).toBeCloseTo(18.9, 6);
    expect(baseFontSize(canvasMetrics(1920, 1080))).toBe(19);
  });
});

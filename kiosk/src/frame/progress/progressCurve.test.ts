import { afterEach, describe, expect, it, vi } from 'vitest';
import { STYLE_PROGRESS } from '../../fitting/result/style/styleSuggestion';
import { VIDEO_PROGRESS } from '../../fitting/result/video/fittingVideo';
import { advanceProgress, expectedTimeCurve, PROGRESS_CEILING, startProgress, type ProgressCurve } from './progressCurve';
import { waitingLayer } from './waitingLayer';

/** The time (ms) at which the ticker first reaches each mark. */
function reached(curve: ProgressCurve, marks: number[], untilMs: number): Record<number, number> {
  vi.useFakeTimers();
  const seen: Record<number, number> = {};
  const values: number[] = [];
  const stop = startProgress(curve, (p) => {
    values.push(p);
    for (const mark of marks) if (p >= mark && seen[mark] === undefined) seen[mark] = values.length - 1;
  });
  vi.advanceTimersByTime(untilMs);
  stop();
  expect(values[0]).toBe(0);
  expect(Math.max(...values)).toBe(PROGRESS_CEILING);
  return Object.fromEntries(Object.entries(seen).map(([mark, ticks]) => [mark, Math.round(ticks * curve.tickMs)]));
}

describe('estimated progress', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    // Fitting: every 180 ms by (92 / (D / 180)) × m, m 2 / 1.2 / 0.8 / 0.4, here for D = 12 s.
    ['a fitting expected in 12 s', expectedTimeCurve(12_000), { 20: 1440, 50: 4500, 80: 9360, 95: 14400 }],
    // Video: the same with D = 15 s.
    ['the video', VIDEO_PROGRESS, { 20: 1800, 50: 5760, 80: 11700, 95: 17820 }],
    // Style looks: every 150 ms by 1.15 × m, m 1.8 / 1.2 / 0.8 / 0.3; 95 after about 16 s.
    ['the style looks', STYLE_PROGRESS, { 20: 1500, 50: 4800, 80: 9600, 95: 16050 }],
  ])('%s passes each mark when it should and stops at 95', (_, curve, marks) => {
    expect(reached(curve, [20, 50, 80, 95], 30_000)).toEqual(marks);
  });

  it('stops ticking when stopped, and at the ceiling by itself', () => {
    vi.useFakeTimers();
    const heard: number[] = [];
    const stop = startProgress(STYLE_PROGRESS, (p) => heard.push(p));
    vi.advanceTimersByTime(450);
    stop();
    vi.advanceTimersByTime(10_000);
    expect(heard).toHaveLength(4);
    expect(vi.getTimerCount()).toBe(0);
    startProgress(STYLE_PROGRESS, () => {});
    vi.advanceTimersByTime(60_000);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('always moves by at least 0.1 and never past 95, however long the expected time', () => {
    const tiny: ProgressCurve = { tickMs: 100, step: 0.001, bands: [], finalFactor: 1 };
    expect(advanceProgress(10, tiny)).toBeCloseTo(10.1);
    expect(advanceProgress(90, expectedTimeCurve(10_000_000))).toBeCloseTo(90.1);
    expect(advanceProgress(94.99, VIDEO_PROGRESS)).toBe(95);
    // An expected time shorter than a tick counts as one tick.
    expect(advanceProgress(0, expectedTimeCurve(0))).toBe(95);
  });
});

describe('the waiting animation', () => {
  it.each([
    [0, 'dots'],
    [14.9, 'dots'],
    [15, 'loader1'],
    [39.9, 'loader1'],
    [40, 'loader2'],
    [59.9, 'loader2'],
    [60, 'video'],
    [100, 'video'],
  ])('at %s %% shows %s', (progress, layer) => {
    expect(waitingLayer(progress)).toBe(layer);
  });
});

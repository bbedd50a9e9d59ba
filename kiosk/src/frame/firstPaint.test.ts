import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The module keeps its one first frame: each case loads it anew.
const load = async () => {
  vi.resetModules();
  return import('./firstPaint');
};

describe('first paint', () => {
  let frames: FrameRequestCallback[];
  const runFrame = () => {
    const due = frames;
    frames = [];
    due.forEach((run) => run(performance.now()));
  };
  beforeEach(() => {
    frames = [];
    vi.useFakeTimers();
    vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => frames.push(run));
    vi.spyOn(console, 'info').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('is done after two frames, logs its time once, and stays done', async () => {
    const { firstPaint } = await load();
    let done = false;
    void firstPaint().then(() => (done = true));
    runFrame();
    await Promise.resolve();
    expect(done).toBe(false);
    runFrame();
    await vi.advanceTimersByTimeAsync(0);
    expect(done).toBe(true);
    expect(console.info).toHaveBeenCalledWith(expect.stringMatching(/^\[Boot\] first paint at \d+/));
    expect(firstPaint()).toBe(firstPaint());
    await vi.advanceTimersByTimeAsync(10_000);
    expect(console.info).toHaveBeenCalledTimes(1);
  });

  it('is done after its limit when the engine draws no frames (a hidden page)', async () => {
    const { firstPaint, FIRST_PAINT_LIMIT_MS } = await load();
    let done = false;
    void firstPaint().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(FIRST_PAINT_LIMIT_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(console.info).not.toHaveBeenCalled();
  });
});

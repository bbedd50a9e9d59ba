import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  MOTION_HEIGHT, MOTION_WIDTH, countChangedSamples, isMotion, startMotionWatcher, type MotionWatcherDeps,
} from './motionWake';

const FRAME_BYTES = MOTION_WIDTH * MOTION_HEIGHT * 4;

/** A grey frame with the first `changedSamples` sampled pixels (one in eight) brightened by `delta` per channel. */
function frame(changedSamples = 0, delta = 31): Uint8ClampedArray {
  const pixels = new Uint8ClampedArray(FRAME_BYTES).fill(100);
  for (let s = 0; s < changedSamples; s++) {
    const i = s * 32;
    pixels[i] = pixels[i + 1] = pixels[i + 2] = 100 + delta;
  }
  return pixels;
}

describe('frame difference', () => {
  it.each([
    [0, 31, false],
    [120, 31, false], // exactly 5 % of 2,400 samples does not wake
    [121, 31, true],
    [2400, 30, false], // every sample moved by 90 in sum: not above the threshold
    [2400, 31, true],
  ])('%i samples changed by %i per channel: wakes %s', (changed, delta, wakes) => {
    expect(isMotion(frame(), frame(changed, delta))).toBe(wakes);
  });

  it('samples one pixel in eight: changes between samples are not seen', () => {
    const moved = frame();
    for (let i = 4; i < FRAME_BYTES; i += 32) moved[i] = 255; // the pixel after each sample
    expect(countChangedSamples(frame(), moved)).toBe(0);
  });
});

describe('motion watcher', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(overrides: Partial<MotionWatcherDeps> = {}) {
    const frames = [frame(), frame(), frame(200), frame(200)];
    const video = { readyState: 4, muted: false, playsInline: false, srcObject: null as unknown, play: vi.fn(async () => {}), pause: vi.fn() };
    const deps = {
      openStream: vi.fn(async () => ({}) as MediaStream),
      releaseStream: vi.fn(),
      readFrame: vi.fn(() => frames.shift() ?? frame(200)),
      createVideo: () => video as unknown as HTMLVideoElement,
      onWake: vi.fn(),
      ...overrides,
    } satisfies MotionWatcherDeps;
    return { deps, video };
  }

  it('opens the camera after 1.2 s, compares once a second and wakes on movement only', async () => {
    const { deps, video } = setup();
    const watcher = startMotionWatcher(deps);
    await vi.advanceTimersByTimeAsync(1199);
    expect(deps.openStream).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(video.srcObject).not.toBeNull();
    await vi.advanceTimersByTimeAsync(2000); // frames 1 and 2: still
    expect(deps.onWake).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000); // frame 3: somebody moved
    expect(deps.onWake).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000); // frame 4 equals frame 3
    expect(deps.onWake).toHaveBeenCalledTimes(1);
    watcher.stop(false);
    expect(video.srcObject).toBeNull();
    expect(deps.releaseStream).not.toHaveBeenCalled(); // leaving standby keeps the camera for the next screen
  });

  it('gives up after three camera failures 1.5 s apart, with touch still the way in', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { deps } = setup({ openStream: vi.fn(async () => Promise.reject(new DOMException('busy', 'NotReadableError'))) });
    startMotionWatcher(deps);
    await vi.advanceTimersByTimeAsync(1200 + 1500 + 1500 + 10_000);
    expect(deps.openStream).toHaveBeenCalledTimes(3);
    expect(warn).toHaveBeenCalledWith('[Standby] Camera access denied or failed. Motion detection disabled.', expect.anything());
    warn.mockRestore();
  });

  it('skips a tick whose frame cannot be read, or was drawn as nothing, and carries on', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const reads = [frame(), new Error('tainted'), null, frame(300)];
    const { deps } = setup({
      readFrame: vi.fn(() => {
        const next = reads.length ? reads.shift()! : frame(300);
        if (next instanceof Error) throw next;
        return next;
      }),
    });
    startMotionWatcher(deps);
    await vi.advanceTimersByTimeAsync(1200 + 4000);
    expect(warn).toHaveBeenCalledWith('[StandbyMotion] Frame analysis error', expect.any(Error));
    expect(deps.onWake).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });

  it('stopping with release gives the camera back, also while the opening is still under way', async () => {
    let opened!: (s: MediaStream) => void;
    const { deps, video } = setup({ openStream: vi.fn(() => new Promise<MediaStream>((r) => (opened = r))) });
    const watcher = startMotionWatcher(deps);
    await vi.advanceTimersByTimeAsync(1200);
    watcher.stop(true);
    opened({} as MediaStream);
    await vi.advanceTimersByTimeAsync(5000);
    expect(deps.releaseStream).toHaveBeenCalledTimes(1);
    expect(video.srcObject).toBeNull();
    expect(deps.readFrame).not.toHaveBeenCalled();
  });
});

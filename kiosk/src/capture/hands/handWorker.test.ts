import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeWorker, installFakeWorker } from './fakeWorker.testing';
import {
  HAND_WORKER_IDLE_STOP_MS,
  cancelHandWorkerIdleStop,
  drawVideoCover,
  getHandWorker,
  prewarmHandWorker,
  restartHandWorker,
  scheduleHandWorkerIdleStop,
  useHandWorkerState,
} from './handWorker';

const fresh = { instance: null, ready: false, initializing: false, lastError: null };

beforeEach(() => {
  installFakeWorker();
  cancelHandWorkerIdleStop();
  useHandWorkerState.setState(fresh);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const state = () => useHandWorkerState.getState();

describe('the shared hand worker', () => {
  it('is created once, as a module worker told to load the landmarker', () => {
    const worker = getHandWorker() as unknown as FakeWorker;
    expect(getHandWorker()).toBe(worker);
    expect(FakeWorker.created).toHaveLength(1);
    expect(worker.options).toEqual({ type: 'module' });
    expect(String(worker.url)).toMatch(/handLandmarker\.worker\.ts/);
    expect(worker.types()).toEqual(['INIT']);
    expect(state()).toMatchObject({ instance: worker, ready: false, initializing: true });
  });

  it('follows READY, ERROR and runtime errors of the worker', () => {
    const worker = getHandWorker() as unknown as FakeWorker;
    worker.answer({ type: 'READY' });
    expect(state()).toMatchObject({ ready: true, initializing: false, lastError: null });
    worker.answer({ type: 'ERROR', error: 'HandLandmarker init failed: no model' });
    expect(state()).toMatchObject({ ready: false, initializing: false, lastError: 'HandLandmarker init failed: no model' });
    worker.fail('script broke');
    expect(state().lastError).toBe('script broke');
    worker.fail();
    expect(state().lastError).toBe('Worker runtime error');
    worker.answer({ type: 'LOG', message: 'progress' });
    worker.answer({ type: 'RESULT', palmOpen: true, handInFocus: true, palmDetected: true });
    expect(state()).toMatchObject({ ready: false, lastError: 'Worker runtime error' });
  });

  it('restarts: the old worker ends, its error is forgotten, and a new one loads', () => {
    const first = getHandWorker() as unknown as FakeWorker;
    first.answer({ type: 'ERROR', error: 'boom' });
    const second = restartHandWorker() as unknown as FakeWorker;
    expect(first.terminated).toBe(true);
    expect(second).not.toBe(first);
    expect(second.types()).toEqual(['INIT']);
    expect(state()).toMatchObject({ instance: second, ready: false, initializing: true, lastError: null });
    // A late message of the ended worker changes nothing.
    first.answer({ type: 'READY' });
    expect(state().ready).toBe(false);
  });

  it('is stopped after five idle minutes, unless the stop is cancelled or restarted', () => {
    vi.useFakeTimers();
    prewarmHandWorker();
    const worker = state().instance as unknown as FakeWorker;
    worker.answer({ type: 'READY' });

    vi.advanceTimersByTime(HAND_WORKER_IDLE_STOP_MS - 1000);
    scheduleHandWorkerIdleStop(); // a new five minutes from now
    vi.advanceTimersByTime(HAND_WORKER_IDLE_STOP_MS - 1);
    expect(worker.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(worker.terminated).toBe(true);
    expect(state()).toMatchObject({ instance: null, ready: false });

    prewarmHandWorker();
    const next = state().instance as unknown as FakeWorker;
    cancelHandWorkerIdleStop();
    vi.advanceTimersByTime(2 * HAND_WORKER_IDLE_STOP_MS);
    expect(next.terminated).toBe(false);
    expect(state().instance).toBe(next);
  });
});

describe('drawVideoCover', () => {
  const draw = (videoWidth: number, videoHeight: number, target = { x: -90, y: -160, width: 180, height: 320 }) => {
    const drawImage = vi.fn();
    const video = { videoWidth, videoHeight } as HTMLVideoElement;
    drawVideoCover({ drawImage } as unknown as CanvasRenderingContext2D, video, target);
    return drawImage.mock.calls;
  };

  it.each([
    ['a wider frame loses its sides', 1920, 1080, [656.25, 0, 607.5, 1080]],
    ['a taller frame loses top and bottom', 1080, 2400, [0, 240, 1080, 1920]],
    ['a frame of the same aspect is drawn whole', 900, 1600, [0, 0, 900, 1600]],
  ])('%s', (_name, width, height, source) => {
    const calls = draw(width, height);
    expect(calls).toHaveLength(1);
    const [, sx, sy, sw, sh, dx, dy, dw, dh] = calls[0];
    expect([sx, sy, sw, sh]).toEqual(source);
    expect([dx, dy, dw, dh]).toEqual([-90, -160, 180, 320]);
  });

  it('draws nothing before the video knows its size', () => {
    expect(draw(0, 0)).toHaveLength(0);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeWorker, installFakeWorker, lastFakeWorker } from './fakeWorker.testing';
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

// The page-thread runner stand-in: a fake worker whose address says where it runs.
vi.mock('./pageHandRunner', async () => {
  const { FakeWorker } = await import('./fakeWorker.testing');
  return {
    PageHandRunner: class extends FakeWorker {
      constructor() {
        super('page thread');
      }
    },
  };
});

const fresh = { instance: null, ready: false, initializing: false, lastError: null, onPageThread: false };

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
    const port = getHandWorker();
    expect(getHandWorker()).toBe(port);
    expect(FakeWorker.created).toHaveLength(1);
    const worker = lastFakeWorker();
    expect(worker.options).toEqual({ type: 'module' });
    expect(String(worker.url)).toMatch(/handLandmarker\.worker\.ts/);
    expect(worker.types()).toEqual(['INIT']);
    expect(state()).toMatchObject({ instance: port, ready: false, initializing: true });
  });

  it('follows READY, ERROR and runtime errors of the worker', () => {
    getHandWorker();
    const worker = lastFakeWorker();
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
    getHandWorker();
    const first = lastFakeWorker();
    first.answer({ type: 'ERROR', error: 'boom' });
    const port = restartHandWorker();
    const second = lastFakeWorker();
    expect(first.terminated).toBe(true);
    expect(second).not.toBe(first);
    expect(second.types()).toEqual(['INIT']);
    expect(state()).toMatchObject({ instance: port, ready: false, initializing: true, lastError: null });
    // A late message of the ended worker changes nothing.
    first.answer({ type: 'READY' });
    expect(state().ready).toBe(false);
  });

  it('is stopped after five idle minutes, unless the stop is cancelled or restarted', () => {
    vi.useFakeTimers();
    prewarmHandWorker();
    const worker = lastFakeWorker();
    worker.answer({ type: 'READY' });

    vi.advanceTimersByTime(HAND_WORKER_IDLE_STOP_MS - 1000);
    scheduleHandWorkerIdleStop(); // a new five minutes from now
    vi.advanceTimersByTime(HAND_WORKER_IDLE_STOP_MS - 1);
    expect(worker.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(worker.terminated).toBe(true);
    expect(state()).toMatchObject({ instance: null, ready: false });

    prewarmHandWorker();
    const next = lastFakeWorker();
    cancelHandWorkerIdleStop();
    vi.advanceTimersByTime(2 * HAND_WORKER_IDLE_STOP_MS);
    expect(next.terminated).toBe(false);
    expect(state().instance).not.toBeNull();
  });

  it('moves to the page thread for good when the worker has no WebGL, unnoticed by its listeners', () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const port = getHandWorker();
    const worker = lastFakeWorker();
    const heard: unknown[] = [];
    port.addEventListener('message', (event) => heard.push(event.data));

    worker.answer({ type: 'LOG', message: 'WebGL is not available in this worker' });
    worker.answer({ type: 'ERROR', error: 'HandLandmarker init failed: no WebGL', code: 'NO_WEBGL' });
    const runner = lastFakeWorker();
    expect(runner.url).toBe('page thread');
    expect(worker.terminated).toBe(true);
    expect(runner.types()).toEqual(['INIT']);
    expect(state()).toMatchObject({ instance: port, initializing: true, lastError: null, onPageThread: true });
    expect(info).toHaveBeenCalledWith('[HandDetection] HandLandmarker running on the page thread (no WebGL in workers)');

    // The port now speaks for the runner: messages go to it, and its answers come back.
    port.postMessage({ type: 'INIT' });
    expect(runner.types()).toEqual(['INIT', 'INIT']);
    runner.answer({ type: 'READY' });
    expect(state()).toMatchObject({ ready: true, lastError: null });
    runner.fail('page script broke');
    expect(state().lastError).toBe('page script broke');
    expect(heard).toEqual([{ type: 'LOG', message: 'WebGL is not available in this worker' }, { type: 'READY' }]);
    // A late word of the ended worker changes nothing.
    worker.answer({ type: 'READY' });
    expect(heard).toHaveLength(2);

    // Later starts go to the page thread at once; there a no-WebGL error is an error like any other.
    restartHandWorker();
    const again = lastFakeWorker();
    expect(again.url).toBe('page thread');
    expect(FakeWorker.created).toHaveLength(3);
    again.answer({ type: 'ERROR', error: 'HandLandmarker init failed: no WebGL on the page', code: 'NO_WEBGL' });
    expect(FakeWorker.created).toHaveLength(3);
    expect(state()).toMatchObject({ ready: false, lastError: 'HandLandmarker init failed: no WebGL on the page' });
    expect(info).toHaveBeenCalledTimes(1);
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

import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useCameraSettings } from '../camera/cameraSettings';
import { FakeWorker, installFakeWorker, lastFakeWorker } from './fakeWorker.testing';
import { cancelHandWorkerIdleStop, getHandWorker, HAND_WORKER_IDLE_STOP_MS, useHandWorkerState } from './handWorker';
import { DETECTION_TICK_MS, PAGE_THREAD_FRAME_GAP_MS, RETAKE_QUIET_MS, useHandDetection, type HandDetectionOptions } from './useHandDetection';

// The canvases are the browser's business; here a frame is a fresh buffer whose size tells the width asked for.
const frames = vi.hoisted(() => ({
  calls: [] as Array<{ width: number; rotation: number; isMirrored: boolean }>,
  fail: null as Error | null,
}));
vi.mock('./detectionFrame', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./detectionFrame')>()),
  createDetectionFrameReader: () => (_video: HTMLVideoElement, width: number, orientation: { rotation: number; isMirrored: boolean }) => {
    if (frames.fail) throw frames.fail;
    frames.calls.push({ width, ...orientation });
    return { width, height: 320, data: new Uint8ClampedArray(width * 320 * 4) };
  },
}));

const video = { readyState: 4 } as HTMLVideoElement;

function options(overrides: Partial<HandDetectionOptions> = {}): HandDetectionOptions {
  return {
    getVideo: () => video,
    isGarment: false,
    isCounting: false,
    isPhotoWaiting: false,
    isBlocked: false,
    lastRetakeAt: 0,
    onPalmDetected: () => {},
    ...overrides,
  };
}

const mount = (initial: HandDetectionOptions) =>
  renderHook((props: HandDetectionOptions) => useHandDetection(props), { initialProps: initial });

/** A worker that already has its landmarker loaded, as after the standby pre-warm. */
function readyWorker(): FakeWorker {
  getHandWorker();
  const worker = lastFakeWorker();
  worker.answer({ type: 'READY' });
  worker.posted = [];
  return worker;
}

const result = (palmDetected: boolean) =>
  ({ type: 'RESULT', palmOpen: palmDetected, handInFocus: palmDetected, palmDetected }) as const;

beforeEach(() => {
  vi.useFakeTimers();
  installFakeWorker();
  cancelHandWorkerIdleStop();
  useHandWorkerState.setState({ instance: null, ready: false, initializing: false, lastError: null, onPageThread: false });
  useCameraSettings.setState({ rotation: 270, isMirrored: true });
  frames.calls = [];
  frames.fail = null;
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  cancelHandWorkerIdleStop();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('hand detection on the capture screen', () => {
  it('sends the first frame at once when the worker is already ready, with its pixels transferred', () => {
    const worker = readyWorker();
    const { result: hook } = mount(options());
    expect(worker.types()).toEqual(['DETECT']);
    const [{ message, transfer }] = worker.posted;
    expect(message.type === 'DETECT' && transfer).toEqual([message.type === 'DETECT' && message.imageData.data.buffer]);
    expect(frames.calls).toEqual([{ width: 180, rotation: 270, isMirrored: true }]);
    expect(hook.current).toEqual({ ready: true, error: null });
    expect(console.info).toHaveBeenCalledWith('[HandDetection] HandLandmarker worker reused (already ready)');
  });

  it('waits for READY, then keeps one frame in flight and paces the next 66 ms after each tick', () => {
    const { result: hook } = mount(options({ isGarment: true }));
    const worker = lastFakeWorker();
    expect(worker.types()).toEqual(['INIT', 'INIT']); // created with INIT, told again on entering
    vi.advanceTimersByTime(1000);
    expect(worker.count('DETECT')).toBe(0);

    act(() => worker.answer({ type: 'READY' }));
    expect(hook.current.ready).toBe(true);
    vi.advanceTimersByTime(DETECTION_TICK_MS); // the next tick
    expect(worker.count('DETECT')).toBe(1);
    expect(frames.calls[0].width).toBe(240);

    vi.advanceTimersByTime(2000); // no answer yet: nothing more is sent
    expect(worker.count('DETECT')).toBe(1);
    act(() => worker.answer(result(false)));
    vi.advanceTimersByTime(DETECTION_TICK_MS);
    expect(worker.count('DETECT')).toBe(2);
  });

  it('on the page thread waits longer after each answer before the next frame', () => {
    const worker = readyWorker();
    useHandWorkerState.setState({ onPageThread: true });
    mount(options());
    expect(worker.count('DETECT')).toBe(1);
    act(() => worker.answer(result(false)));
    vi.advanceTimersByTime(PAGE_THREAD_FRAME_GAP_MS - 1);
    expect(worker.count('DETECT')).toBe(1);
    vi.advanceTimersByTime(DETECTION_TICK_MS);
    expect(worker.count('DETECT')).toBe(2);
  });

  it.each([
    ['a countdown runs', { isCounting: true }],
    ['a photo waits', { isPhotoWaiting: true }],
    ['the screen is blocked', { isBlocked: true }],
    ['there is no video', { getVideo: () => null }],
    ['the video has no frame yet', { getVideo: () => ({ readyState: 1 }) as HTMLVideoElement }],
  ])('sends nothing while %s, and resumes without a restart when that ends', (_name, gate) => {
    const worker = readyWorker();
    const { rerender } = mount(options(gate));
    vi.advanceTimersByTime(1000);
    expect(worker.count('DETECT')).toBe(0);
    rerender(options());
    vi.advanceTimersByTime(DETECTION_TICK_MS);
    expect(worker.count('DETECT')).toBe(1);
    expect(FakeWorker.created).toHaveLength(1);
    expect(worker.count('INIT')).toBe(0);
  });

  it('sends nothing for 2,000 ms after a retake', () => {
    const worker = readyWorker();
    const { rerender } = mount(options({ isPhotoWaiting: true }));
    rerender(options({ lastRetakeAt: Date.now() }));
    vi.advanceTimersByTime(RETAKE_QUIET_MS - 1);
    expect(worker.count('DETECT')).toBe(0);
    vi.advanceTimersByTime(DETECTION_TICK_MS);
    expect(worker.count('DETECT')).toBe(1);
  });

  it('reads the camera turn and mirror at each tick', () => {
    const worker = readyWorker();
    mount(options());
    act(() => worker.answer(result(false)));
    useCameraSettings.setState({ rotation: 90, isMirrored: false });
    vi.advanceTimersByTime(DETECTION_TICK_MS);
    expect(frames.calls.map((c) => [c.rotation, c.isMirrored])).toEqual([[270, true], [90, false]]);
  });

  it('fires the latest palm callback for a detected palm only', () => {
    const worker = readyWorker();
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = mount(options({ onPalmDetected: first }));
    rerender(options({ onPalmDetected: latest }));
    act(() => worker.answer(result(false)));
    expect(latest).not.toHaveBeenCalled();
    vi.advanceTimersByTime(DETECTION_TICK_MS);
    act(() => worker.answer(result(true)));
    expect(latest).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
  });

  it('stops for the visit on an error, and the next visit restarts the worker', () => {
    const worker = readyWorker();
    const { result: hook, unmount } = mount(options());
    act(() => worker.answer({ type: 'ERROR', error: 'detect threw' }));
    expect(hook.current).toEqual({ ready: false, error: 'detect threw' });
    expect(useHandWorkerState.getState()).toMatchObject({ ready: false, lastError: 'detect threw' });
    vi.advanceTimersByTime(1000);
    expect(worker.count('DETECT')).toBe(1);

    unmount();
    const second = renderHook(() => useHandDetection(options()));
    expect(worker.terminated).toBe(true);
    const next = lastFakeWorker();
    expect(next).not.toBe(worker);
    expect(console.info).toHaveBeenCalledWith('[HandDetection] Restarting worker (previous error: detect threw)...');
    second.unmount();
  });

  it('treats a runtime error of the worker like an error', () => {
    const worker = readyWorker();
    const { result: hook } = mount(options());
    act(() => worker.fail());
    expect(hook.current.error).toBe('Worker runtime error');
    expect(console.warn).toHaveBeenCalledWith('[HandDetection] Worker runtime error: Worker runtime error');
    vi.advanceTimersByTime(1000);
    expect(worker.count('DETECT')).toBe(1);
  });

  it('reports a frame that cannot be read and tries again on the next tick', () => {
    const worker = readyWorker();
    frames.fail = new Error('canvas is tainted');
    mount(options());
    expect(console.warn).toHaveBeenCalledWith('[HandDetection] Frame transfer error: canvas is tainted');
    frames.fail = null;
    vi.advanceTimersByTime(DETECTION_TICK_MS);
    expect(worker.count('DETECT')).toBe(1);
  });

  it('on leaving stops sending and keeps the worker for five minutes', () => {
    const worker = readyWorker();
    const { unmount } = mount(options());
    act(() => worker.answer(result(false)));
    unmount();
    vi.advanceTimersByTime(HAND_WORKER_IDLE_STOP_MS - 1);
    expect(worker.count('DETECT')).toBe(1);
    expect(worker.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(worker.terminated).toBe(true);
  });
});

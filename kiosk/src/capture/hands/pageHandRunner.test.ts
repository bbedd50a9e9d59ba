import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FromHandWorker, ToHandWorker } from './protocol';

// The landmarker stand-in: answers INIT with READY and every DETECT with a RESULT, and says what it was given.
const landmarker = vi.hoisted(() => ({
  handled: [] as string[],
  closed: 0,
  host: null as null | { baseHref: string; place: string; newCanvas: () => unknown },
  failImport: false,
}));
vi.mock('./landmarkerRunner', () => {
  return {
    createLandmarkerRunner: (host: { post: (m: FromHandWorker) => void; baseHref: string; place: string; newCanvas: () => unknown }) => {
      if (landmarker.failImport) throw new Error('chunk missing');
      landmarker.host = host;
      return {
        handle: (message: ToHandWorker) => {
          landmarker.handled.push(message.type);
          if (message.type === 'INIT') host.post({ type: 'READY' });
          else host.post({ type: 'RESULT', palmOpen: true, handInFocus: true, palmDetected: true });
        },
        close: () => landmarker.closed++,
      };
    },
  };
});

const frame = { width: 180, height: 320, data: new Uint8ClampedArray(180 * 320 * 4) };

async function startRunner() {
  vi.resetModules();
  const { PageHandRunner } = await import('./pageHandRunner');
  const runner = new PageHandRunner('vestora://app/camera?target=user');
  const heard: FromHandWorker[] = [];
  runner.addEventListener('message', (event) => heard.push((event as MessageEvent<FromHandWorker>).data));
  return { runner, heard };
}

beforeEach(() => {
  landmarker.handled = [];
  landmarker.closed = 0;
  landmarker.host = null;
  landmarker.failImport = false;
});

describe('the page-thread hand runner', () => {
  it('handles messages in order, each later than it was posted, and answers as events', async () => {
    const { runner, heard } = await startRunner();
    runner.postMessage({ type: 'INIT' });
    runner.postMessage({ type: 'DETECT', imageData: frame }, [frame.data.buffer]);
    expect(landmarker.handled).toEqual([]);
    await vi.waitFor(() => expect(heard).toHaveLength(2));
    expect(landmarker.handled).toEqual(['INIT', 'DETECT']);
    expect(heard).toEqual([{ type: 'READY' }, { type: 'RESULT', palmOpen: true, handInFocus: true, palmDetected: true }]);
    expect(frame.data.byteLength).toBeGreaterThan(0); // not transferred
    expect(landmarker.host).toMatchObject({ baseHref: 'vestora://app/camera?target=user', place: 'page' });
    expect(landmarker.host?.newCanvas()).toBeInstanceOf(HTMLCanvasElement);
  });

  it('once terminated, handles and answers nothing more and frees the landmarker', async () => {
    const { runner, heard } = await startRunner();
    runner.postMessage({ type: 'INIT' });
    runner.terminate();
    runner.postMessage({ type: 'INIT' });
    await vi.waitFor(() => expect(landmarker.closed).toBe(1));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(landmarker.handled).toEqual([]);
    expect(heard).toEqual([]);
  });

  it('reports a landmarker that cannot be loaded as a runtime error', async () => {
    landmarker.failImport = true;
    const { runner } = await startRunner();
    const failure = new Promise<string>((resolve) => runner.addEventListener('error', (event) => resolve((event as ErrorEvent).message)));
    runner.postMessage({ type: 'INIT' });
    expect(await failure).toMatch(/^Hand landmarker could not be loaded: /);
  });
});

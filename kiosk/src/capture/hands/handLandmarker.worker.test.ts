import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The vision library stand-in: which file sets were asked for and which landmarkers created.
const vision = vi.hoisted(() => ({
  bases: [] as string[],
  creates: [] as Array<{ delegate: string; model: string }>,
  /** Decides per attempt whether creating the landmarker works. */
  create: (_delegate: string, _model: string): boolean => true,
  /** Bases whose loader script cannot be imported. */
  missingBases: new Set<string>(),
  hands: [] as Array<Array<{ x: number; y: number }>>,
  closed: 0,
}));

vi.mock('@mediapipe/tasks-vision', () => ({
  FilesetResolver: {
    forVisionTasks: async (base: string, module: boolean) => {
      vision.bases.push(base);
      expect(module).toBe(true);
      const loader = vision.missingBases.has(base)
        ? 'data:text/javascript,throw new Error("404")'
        : 'data:text/javascript,export default function ModuleFactory() {}';
      return { wasmLoaderPath: loader, wasmBinaryPath: `${base}/vision_wasm_module_internal.wasm` };
    },
  },
  HandLandmarker: {
    createFromOptions: async (_fileset: unknown, options: { baseOptions: { modelAssetPath: string; delegate: string }; runningMode: string; numHands: number }) => {
      const { delegate, modelAssetPath } = options.baseOptions;
      vision.creates.push({ delegate, model: modelAssetPath });
      expect(options).toMatchObject({ runningMode: 'IMAGE', numHands: 1 });
      if (!vision.create(delegate, modelAssetPath)) throw new Error(`cannot create on ${delegate}`);
      return {
        detect: () => ({ landmarks: vision.hands }),
        close: () => vision.closed++,
      };
    },
  },
}));

type Posted = { type: string; [key: string]: unknown };
let posted: Posted[];
/** The WebGL renderer the worker finds; null: no WebGL at all. */
let renderer: string | null;
let scope: { location: { href: string }; postMessage: (m: Posted) => void; onmessage: ((e: { data: unknown }) => void) | null };

async function startWorker() {
  vi.resetModules();
  posted = [];
  scope = { location: { href: 'http://kiosk.test/assets/handLandmarker.worker-abc.js' }, postMessage: (m) => posted.push(m), onmessage: null };
  vi.stubGlobal('self', scope);
  vi.stubGlobal(
    'OffscreenCanvas',
    class {
      getContext() {
        if (renderer === null) return null;
        const UNMASKED_RENDERER_WEBGL = 0x9246;
        return {
          RENDERER: 0x1f01,
          getExtension: (name: string) => (name === 'WEBGL_debug_renderer_info' ? { UNMASKED_RENDERER_WEBGL } : null),
          getParameter: (parameter: number) => (parameter === UNMASKED_RENDERER_WEBGL ? renderer : 'WebKit WebGL'),
        };
      }
    },
  );
  vi.stubGlobal(
    'ImageData',
    class {
      constructor(
        readonly data: Uint8ClampedArray,
        readonly width: number,
        readonly height: number,
      ) {
        if (data.length !== width * height * 4) throw new Error('The input data length is not equal to (4 * width * height).');
      }
    },
  );
  await import('./handLandmarker.worker');
}

const send = (data: unknown) => scope.onmessage?.({ data });
const settle = () => vi.waitFor(() => expect(posted.some((m) => m.type === 'READY' || m.type === 'ERROR')).toBe(true));
const logs = () => posted.filter((m) => m.type === 'LOG').map((m) => m.message);
const frame = () => ({ width: 180, height: 320, data: new Uint8ClampedArray(180 * 320 * 4) });

const PUBLIC_MODEL = 'https://storage.googleapis.com/mediapipe-models/hand_landmarker/hand_landmarker/float16/1/hand_landmarker.task';

beforeEach(() => {
  renderer = 'ANGLE (NVIDIA, NVIDIA GeForce GTX 1650 Direct3D11 vs_5_0 ps_5_0)';
  vision.bases = [];
  vision.creates = [];
  vision.create = () => true;
  vision.missingBases = new Set();
  vision.hands = [];
  vision.closed = 0;
});

afterEach(() => vi.unstubAllGlobals());

describe('the hand-landmark worker', () => {
  it('loads on GPU from the archive first and says so', async () => {
    await startWorker();
    send({ type: 'INIT' });
    await settle();
    expect(vision.creates).toEqual([{ delegate: 'GPU', model: 'http://kiosk.test/models/mediapipe/hand_landmarker.task' }]);
    expect(vision.bases).toEqual(['http://kiosk.test/wasm']);
    expect(logs()).toEqual(['Resolving MediaPipe vision tasks...', 'Trying delegate: GPU...', 'HandLandmarker ready (GPU)']);
    expect(posted.at(-1)).toEqual({ type: 'READY' });
  });

  it('tries every model location on GPU, then on CPU, and takes the first wasm base that loads', async () => {
    vision.create = (delegate, model) => delegate === 'CPU' && model.endsWith('/assets/models/mediapipe/hand_landmarker.task');
    vision.missingBases = new Set(['http://kiosk.test/wasm']);
    await startWorker();
    send({ type: 'INIT' });
    await settle();
    expect(vision.creates.map((c) => `${c.delegate} ${c.model}`)).toEqual([
      'GPU http://kiosk.test/models/mediapipe/hand_landmarker.task',
      'GPU http://kiosk.test/assets/models/mediapipe/hand_landmarker.task',
      `GPU ${PUBLIC_MODEL}`,
      'CPU http://kiosk.test/models/mediapipe/hand_landmarker.task',
      'CPU http://kiosk.test/assets/models/mediapipe/hand_landmarker.task',
    ]);
    expect(new Set(vision.bases)).toEqual(new Set(['http://kiosk.test/wasm', 'http://kiosk.test/assets/wasm']));
    expect(logs()).toEqual([
      'Resolving MediaPipe vision tasks...',
      'Trying delegate: GPU...',
      'Delegate GPU failed with /models/mediapipe/hand_landmarker.task: cannot create on GPU',
      'Delegate GPU failed with models/mediapipe/hand_landmarker.task: cannot create on GPU',
      `Delegate GPU failed with ${PUBLIC_MODEL}: cannot create on GPU`,
      'Trying delegate: CPU...',
      'Delegate CPU failed with /models/mediapipe/hand_landmarker.task: cannot create on CPU',
      'HandLandmarker ready (CPU)',
    ]);
  });

  it.each([
    ['no model loads anywhere', () => (vision.create = () => false), 'HandLandmarker init failed: cannot create on CPU'],
    [
      'no wasm base loads',
      () => (vision.missingBases = new Set(['http://kiosk.test/wasm', 'http://kiosk.test/assets/wasm', 'https://cdn.jsdelivr.net/npm/@mediapipe/tasks-vision@0.10.35/wasm'])),
      'HandLandmarker init failed: Could not resolve vision WASM',
    ],
  ])('reports an error when %s', async (_name, arrange, error) => {
    arrange();
    await startWorker();
    send({ type: 'INIT' });
    await settle();
    expect(posted.at(-1)).toEqual({ type: 'ERROR', error });
    expect(posted.filter((m) => m.type === 'READY')).toEqual([]);
  });

  it('says, with a code the page can act on, that it has no WebGL, and loads nothing', async () => {
    renderer = null;
    await startWorker();
    send({ type: 'INIT' });
    await settle();
    expect(posted.at(-1)).toEqual({
      type: 'ERROR',
      error: 'HandLandmarker init failed: WebGL is not available in this worker, and the landmarker takes frames only through it',
      code: 'NO_WEBGL',
    });
    expect(vision.creates).toEqual([]);
  });

  it('skips the GPU delegate on a software rasteriser and says why', async () => {
    renderer = 'ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)';
    await startWorker();
    send({ type: 'INIT' });
    await settle();
    expect(vision.creates.map((c) => c.delegate)).toEqual(['CPU']);
    expect(logs()).toEqual([
      'Resolving MediaPipe vision tasks...',
      `Delegate GPU skipped: software rendering (${renderer})`,
      'Trying delegate: CPU...',
      'HandLandmarker ready (CPU)',
    ]);
    expect(posted.at(-1)).toEqual({ type: 'READY' });
  });

  it('starts loading on a frame that comes before the landmarker, and answers later frames', async () => {
    await startWorker();
    send({ type: 'DETECT', imageData: frame() });
    await settle();
    expect(posted.filter((m) => m.type === 'RESULT')).toEqual([]);
    send({ type: 'INIT' }); // already loaded: ignored
    expect(vision.creates).toHaveLength(1);

    send({ type: 'DETECT', imageData: frame() });
    expect(posted.at(-1)).toEqual({ type: 'RESULT', palmOpen: false, handInFocus: false, palmDetected: false });
    // A frame whose pixels do not match its size is answered with an error, not a crash.
    send({ type: 'DETECT', imageData: { width: 180, height: 320, data: new Uint8ClampedArray(16) } });
    expect(posted.at(-1)).toMatchObject({ type: 'ERROR' });
  });

  it('loads once when told twice while loading', async () => {
    await startWorker();
    send({ type: 'INIT' });
    send({ type: 'INIT' });
    await settle();
    expect(vision.creates).toHaveLength(1);
    expect(posted.filter((m) => m.type === 'READY')).toHaveLength(1);
  });
});

describe('the landmarker runner', () => {
  /** A canvas whose WebGL context the library made, recording whether it was given back. */
  class GlCanvas {
    width = 300;
    height = 150;
    lost = false;
    getContext(kind: string) {
      if (kind !== 'webgl2') return null;
      return {
        RENDERER: 0x1f01,
        getParameter: () => 'ANGLE (NVIDIA GeForce GTX 1650)',
        getExtension: (name: string) => (name === 'WEBGL_lose_context' ? { loseContext: () => (this.lost = true) } : null),
      };
    }
  }

  it('gives back the WebGL context of every attempt that failed at once, and of the loaded landmarker when closed', async () => {
    vision.create = (delegate) => delegate === 'CPU';
    const canvases: GlCanvas[] = [];
    const messages: Posted[] = [];
    vi.resetModules();
    const { createLandmarkerRunner } = await import('./landmarkerRunner');
    const runner = createLandmarkerRunner({
      post: (m) => messages.push(m as Posted),
      baseHref: 'vestora://app/camera',
      newCanvas: () => {
        const canvas = new GlCanvas();
        canvases.push(canvas);
        return canvas as unknown as OffscreenCanvas;
      },
      place: 'page',
    });
    runner.handle({ type: 'INIT' });
    await vi.waitFor(() => expect(messages.at(-1)).toEqual({ type: 'READY' }));
    // The first canvas only asked the renderer's name; then three GPU attempts failed and the CPU one loaded.
    const attempts = canvases.slice(1);
    expect(attempts.map((c) => c.lost)).toEqual([true, true, true, false]);
    expect(attempts.slice(0, 3).every((c) => c.width === 0 && c.height === 0)).toBe(true);

    runner.close();
    expect(vision.closed).toBe(1);
    expect(attempts[3]).toMatchObject({ lost: true, width: 0, height: 0 });
  });
});

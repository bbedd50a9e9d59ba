// Hand landmarking itself: loads MediaPipe's hand landmarker (WebAssembly)
// and answers each detection frame with the open-palm verdict. It runs in the
// hand-landmark worker, or on the page thread where workers have no WebGL;
// only this module imports the vision library, and it is loaded only there,
// so the interface bundle stays small.

import { FilesetResolver, HandLandmarker } from '@mediapipe/tasks-vision';
import { NO_PALM, judgePalm } from './palmRule';
import type { DetectionFrame, FromHandWorker, ToHandWorker } from './protocol';
import { gpuSkipReason, releaseWebglCanvas, webglRenderer } from './softwareRenderer';

const DELEGATES = ['GPU', 'CPU'] as const;
/** The archive's copy first, then the library's public float16 model. */
export const MODEL_LOCATIONS = [
  '/models/mediapipe/hand_landmarker.task',
  'models/mediapipe/hand_landmarker.task',
  'https://storage.googleapis.com/mediapipe-models/hand_landmarker/hand_landmarker/float16/1/hand_landmarker.task',
];
/** The archive's WebAssembly runtime first, then the library's public copy of this version. */
export const WASM_LOCATIONS = ['/wasm', 'wasm', 'https://cdn.jsdelivr.net/npm/@mediapipe/tasks-vision@0.10.35/wasm'];

/** User-timing names of the landmarker's work (one entry each is kept, the latest). */
export const CREATE_MEASURE = 'hand-landmarker-create';
export const DETECT_MEASURE = 'hand-landmarker-detect';

type WasmFileset = Awaited<ReturnType<typeof FilesetResolver.forVisionTasks>>;
type Runtime = typeof globalThis & { ModuleFactory?: unknown };

/** Where the landmarker runs. */
export interface LandmarkerHost {
  post(message: FromHandWorker): void;
  /** Address that relative model and runtime locations are resolved against. */
  baseHref: string;
  /** A fresh canvas of this thread, for the landmarker's WebGL. */
  newCanvas(): HTMLCanvasElement | OffscreenCanvas;
  /** "worker" or "page", for the messages. */
  place: string;
}

export interface LandmarkerRunner {
  handle(message: ToHandWorker): void;
  /** Frees the loaded landmarker and gives back its WebGL context. */
  close(): void;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function measure(name: string, start: number): void {
  try {
    performance.clearMeasures(name);
    performance.measure(name, { start, end: performance.now() });
  } catch {
    // timings are diagnostics only
  }
}

/**
 * The module build of the runtime for the first base location whose loader
 * script can be imported. The loader sets the module factory only when it is
 * first evaluated; later imports of the same script come from the module
 * cache, so the factory is put back here for every landmarker created. The
 * library is then given no loader path, so that it does not load the script
 * again its own way (on the page thread that would be a classic script tag,
 * where a module does not run).
 */
async function resolveWasm(baseHref: string): Promise<WasmFileset> {
  for (const location of WASM_LOCATIONS) {
    const base = new URL(location, baseHref).href.replace(/\/+$/, '');
    try {
      const fileset = await FilesetResolver.forVisionTasks(base, true);
      const loader = (await import(/* @vite-ignore */ fileset.wasmLoaderPath)) as { default?: unknown };
      if (typeof loader.default !== 'function') throw new Error('no module factory');
      (globalThis as Runtime).ModuleFactory = loader.default;
      return { ...fileset, wasmLoaderPath: '' };
    } catch {
      // try the next location
    }
  }
  throw new Error('Could not resolve vision WASM');
}

export function createLandmarkerRunner(host: LandmarkerHost): LandmarkerRunner {
  let landmarker: HandLandmarker | null = null;
  /** The canvas the loaded landmarker draws through. */
  let landmarkerCanvas: HTMLCanvasElement | OffscreenCanvas | null = null;
  let loading = false;
  let closed = false;
  const log = (message: string) => host.post({ type: 'LOG', message });

  async function load(): Promise<void> {
    if (landmarker || loading || closed) return;
    loading = true;
    log('Resolving MediaPipe vision tasks...');
    try {
      // The library hands every frame to the graph as a WebGL texture, on the
      // CPU delegate too: without WebGL it could load the model but never take a frame.
      const renderer = webglRenderer(host.newCanvas);
      if (renderer === null) {
        const text = `WebGL is not available in this ${host.place}, and the landmarker takes frames only through it`;
        log(text);
        host.post({ type: 'ERROR', error: `HandLandmarker init failed: ${text}`, code: 'NO_WEBGL' });
        return;
      }
      let lastError = 'no delegate tried';
      const gpuSkipped = gpuSkipReason(renderer);
      for (const delegate of DELEGATES) {
        if (delegate === 'GPU' && gpuSkipped) {
          log(`Delegate GPU skipped: ${gpuSkipped}`);
          continue;
        }
        log(`Trying delegate: ${delegate}...`);
        for (const location of MODEL_LOCATIONS) {
          const modelAssetPath = location.includes('://') ? location : new URL(location, host.baseHref).href;
          // Each attempt draws through a canvas of its own; one that does not become the landmarker's is given back at once.
          let canvas: HTMLCanvasElement | OffscreenCanvas | null = null;
          try {
            const fileset = await resolveWasm(host.baseHref);
            const started = performance.now();
            canvas = host.newCanvas();
            const created = await HandLandmarker.createFromOptions(fileset, {
              baseOptions: { modelAssetPath, delegate },
              canvas,
              runningMode: 'IMAGE',
              numHands: 1,
            });
            measure(CREATE_MEASURE, started);
            if (closed) {
              created.close();
              releaseWebglCanvas(canvas);
              return;
            }
            landmarker = created;
            landmarkerCanvas = canvas;
            log(`HandLandmarker ready (${delegate})`);
            host.post({ type: 'READY' });
            return;
          } catch (error) {
            if (canvas) releaseWebglCanvas(canvas);
            lastError = errorText(error);
            log(`Delegate ${delegate} failed with ${location}: ${lastError}`);
          }
        }
      }
      host.post({ type: 'ERROR', error: `HandLandmarker init failed: ${lastError}` });
    } finally {
      loading = false;
    }
  }

  function detect(frame: DetectionFrame): void {
    if (!landmarker) {
      void load();
      return;
    }
    try {
      const image = new ImageData(frame.data, frame.width, frame.height);
      const started = performance.now();
      const result = landmarker.detect(image);
      measure(DETECT_MEASURE, started);
      host.post({ type: 'RESULT', ...(result.landmarks.length > 0 ? judgePalm(result.landmarks[0]) : NO_PALM) });
    } catch (error) {
      host.post({ type: 'ERROR', error: errorText(error) });
    }
  }

  return {
    handle(message) {
      if (message?.type === 'INIT') void load();
      else if (message?.type === 'DETECT') detect(message.imageData);
    },
    close() {
      closed = true;
      landmarker?.close();
      landmarker = null;
      if (landmarkerCanvas) releaseWebglCanvas(landmarkerCanvas);
      landmarkerCanvas = null;
    },
  };
}

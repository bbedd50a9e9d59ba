/// <reference lib="webworker" />
// The hand-landmark worker: loads MediaPipe's hand landmarker (WebAssembly)
// and answers each detection frame with the open-palm verdict. Only this
// worker imports the vision library, so the interface bundle stays small.

import { FilesetResolver, HandLandmarker } from '@mediapipe/tasks-vision';
import { NO_PALM, judgePalm } from './palmRule';
import type { DetectionFrame, FromHandWorker, ToHandWorker } from './protocol';

const DELEGATES = ['GPU', 'CPU'] as const;
/** The archive's copy first, then the library's public float16 model. */
export const MODEL_LOCATIONS = [
  '/models/mediapipe/hand_landmarker.task',
  'models/mediapipe/hand_landmarker.task',
  'https://storage.googleapis.com/mediapipe-models/hand_landmarker/hand_landmarker/float16/1/hand_landmarker.task',
];
/** The archive's WebAssembly runtime first, then the library's public copy of this version. */
export const WASM_LOCATIONS = ['/wasm', 'wasm', 'https://cdn.jsdelivr.net/npm/@mediapipe/tasks-vision@0.10.35/wasm'];

type WasmFileset = Awaited<ReturnType<typeof FilesetResolver.forVisionTasks>>;
type Runtime = typeof globalThis & { ModuleFactory?: unknown };

const scope = self as unknown as DedicatedWorkerGlobalScope;
let landmarker: HandLandmarker | null = null;
let loading = false;

const post = (message: FromHandWorker) => scope.postMessage(message);
const log = (message: string) => post({ type: 'LOG', message });
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * The module build of the runtime for the first base location whose loader
 * script can be imported. The loader sets the module factory only when it is
 * first evaluated; later imports of the same script come from the module
 * cache, so the factory is put back here for every landmarker created.
 */
async function resolveWasm(): Promise<WasmFileset> {
  for (const location of WASM_LOCATIONS) {
    const base = new URL(location, scope.location.href).href.replace(/\/+$/, '');
    try {
      const fileset = await FilesetResolver.forVisionTasks(base, true);
      const loader = (await import(/* @vite-ignore */ fileset.wasmLoaderPath)) as { default?: unknown };
      if (typeof loader.default !== 'function') throw new Error('no module factory');
      (globalThis as Runtime).ModuleFactory = loader.default;
      return fileset;
    } catch {
      // try the next location
    }
  }
  throw new Error('Could not resolve vision WASM');
}

/**
 * The library hands every frame to the graph as a WebGL texture, on the CPU
 * delegate too; an engine without WebGL in workers could load the model but
 * never take a frame.
 */
function hasWebGL(): boolean {
  try {
    const canvas = new OffscreenCanvas(1, 1);
    return Boolean(canvas.getContext('webgl2') ?? canvas.getContext('webgl'));
  } catch {
    return false;
  }
}

async function load(): Promise<void> {
  if (landmarker || loading) return;
  loading = true;
  log('Resolving MediaPipe vision tasks...');
  let lastError = 'no delegate tried';
  try {
    if (!hasWebGL()) {
      lastError = 'WebGL is not available in this worker, and the landmarker takes frames only through it';
      log(lastError);
      post({ type: 'ERROR', error: `HandLandmarker init failed: ${lastError}` });
      return;
    }
    for (const delegate of DELEGATES) {
      log(`Trying delegate: ${delegate}...`);
      for (const location of MODEL_LOCATIONS) {
        const modelAssetPath = location.includes('://') ? location : new URL(location, scope.location.href).href;
        try {
          const fileset = await resolveWasm();
          landmarker = await HandLandmarker.createFromOptions(fileset, {
            baseOptions: { modelAssetPath, delegate },
            runningMode: 'IMAGE',
            numHands: 1,
          });
          log(`HandLandmarker ready (${delegate})`);
          post({ type: 'READY' });
          return;
        } catch (error) {
          lastError = errorText(error);
          log(`Delegate ${delegate} failed with ${location}: ${lastError}`);
        }
      }
    }
    post({ type: 'ERROR', error: `HandLandmarker init failed: ${lastError}` });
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
    const result = landmarker.detect(image);
    post({ type: 'RESULT', ...(result.landmarks.length > 0 ? judgePalm(result.landmarks[0]) : NO_PALM) });
  } catch (error) {
    post({ type: 'ERROR', error: errorText(error) });
  }
}

scope.onmessage = (event: MessageEvent<ToHandWorker>) => {
  const message = event.data;
  if (message?.type === 'INIT') void load();
  else if (message?.type === 'DETECT') detect(message.imageData);
};

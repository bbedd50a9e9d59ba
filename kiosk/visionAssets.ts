// Vite plugin: puts the hand landmarker's runtime into the interface export,
// so that the kiosk works offline. The three WebAssembly variants of the
// vision library are copied from node_modules to "/wasm/", and the model
// bundle is built from its npm package to "/models/mediapipe/hand_landmarker.task".
// Neither is committed; the lock file pins both packages.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { buildHandLandmarkerTask } from '../scripts/assets/hand-landmarker-task.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const wasmDir = path.join(here, 'node_modules/@mediapipe/tasks-vision/wasm');
const WASM_FILES = ['vision_wasm_internal', 'vision_wasm_module_internal', 'vision_wasm_nosimd_internal'].flatMap((name) => [
  `${name}.js`,
  `${name}.wasm`,
]);
export const HAND_MODEL_PATH = 'models/mediapipe/hand_landmarker.task';

export function visionAssets(): Plugin {
  let model: Uint8Array | undefined;
  const handModel = () => (model ??= buildHandLandmarkerTask());
  const wasmFile = (name: string) => readFileSync(path.join(wasmDir, name));

  return {
    name: 'vestora-vision-assets',
    generateBundle() {
      for (const name of WASM_FILES) this.emitFile({ type: 'asset', fileName: `wasm/${name}`, source: wasmFile(name) });
      this.emitFile({ type: 'asset', fileName: HAND_MODEL_PATH, source: handModel() });
    },
    // The development server answers the same addresses.
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const pathname = (request.url ?? '').split('?')[0];
        const wasm = pathname.startsWith('/wasm/') ? pathname.slice('/wasm/'.length) : '';
        if (WASM_FILES.includes(wasm)) {
          response.setHeader('Content-Type', wasm.endsWith('.wasm') ? 'application/wasm' : 'text/javascript');
          response.end(wasmFile(wasm));
        } else if (pathname === `/${HAND_MODEL_PATH}`) {
          response.setHeader('Content-Type', 'application/octet-stream');
          response.end(handModel());
        } else {
          next();
        }
      });
    },
  };
}

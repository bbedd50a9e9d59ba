// The pose and face detectors behind the body measurement and the personal
// colour analysis.
//
// Models: MoveNet single-pose lightning (17 keypoints) and BlazeFace, both
// Google's (Apache-2.0), as the tfjs graph models that `@vladmandic/human`
// (MIT) ships in its `models/` folder, run through that library on the
// WebAssembly backend of TensorFlow.js. Everything is read from
// node_modules: nothing is downloaded at install or run time.
//
// The library is loaded once, on the first detection, and shared. Its Node
// build for WebAssembly is required by file path, since the package's exports
// map sends Node to a build that needs a native library. Model files are read
// from disk through a load router for the `vestora-model://` scheme (Node's
// fetch has no file: scheme). Detections run one at a time; the picture is
// scaled down to DETECT_EDGE pixels on its longer side first (both models
// look at 128–192 pixel inputs), and positions are given back in pixels of
// the upright picture. When the face detector finds no face in the whole
// picture but the pose model found a head, it looks again at a square around
// that head (small faces are missed in the whole picture).
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import * as tf from '@tensorflow/tfjs-core';
import { openPicture } from '../pictureLimit.ts';
import { Gate } from './common.ts';

/** Keypoints below this confidence are dropped: the model extrapolates them, even outside the picture. */
export const MIN_KEYPOINT_SCORE = 0.3;
/** A body or face below this confidence counts as not found. */
export const MIN_DETECTION_SCORE = 0.3;
/** Longer side of the picture the detectors are given. */
export const DETECT_EDGE = 640;
/** Side of the head region the face detector is given when the whole picture shows no face. */
export const FACE_EDGE = 256;

export type KeypointName =
  | 'nose' | 'leftEye' | 'rightEye' | 'leftEar' | 'rightEar'
  | 'leftShoulder' | 'rightShoulder' | 'leftElbow' | 'rightElbow' | 'leftWrist' | 'rightWrist'
  | 'leftHip' | 'rightHip' | 'leftKnee' | 'rightKnee' | 'leftAnkle' | 'rightAnkle';

export interface Keypoint {
  x: number;
  y: number;
  score: number;
}

export interface Detection {
  /** Upright size of the picture. */
  width: number;
  height: number;
  /** The person's confident keypoints (the model's own left/right, i.e. the person's), or null when no body is found. */
  body: Partial<Record<KeypointName, Keypoint>> | null;
  /** The face box, or null when no face is found. */
  face: { x: number; y: number; width: number; height: number; score: number } | null;
}

const MODEL_SCHEME = 'vestora-model://';
const require = createRequire(import.meta.url);
// The package's main entry lies in its dist/ folder.
const humanRoot = path.dirname(path.dirname(require.resolve('@vladmandic/human')));
const modelDir = path.join(humanRoot, 'models');
const wasmDir = path.join(path.dirname(require.resolve('@tensorflow/tfjs-backend-wasm/package.json')), 'dist');

interface HumanResult {
  face: { box: [number, number, number, number]; score: number }[];
  body: { score: number; keypoints: { part: string; position: [number, number]; score: number }[] }[];
}
interface HumanInstance {
  load(): Promise<void>;
  detect(input: tf.Tensor, config?: object): Promise<HumanResult>;
}

/** Reads a graph model (JSON and weight shards) from the models folder. */
function modelFromDisk(name: string): tf.io.IOHandler {
  return {
    load: async () => {
      const file = path.join(modelDir, path.basename(name));
      const json = JSON.parse(await fs.promises.readFile(file, 'utf8'));
      const groups = json.weightsManifest as { paths: string[]; weights: tf.io.WeightsManifestEntry[] }[];
      const shards = await Promise.all(groups.flatMap((g) => g.paths).map((p) => fs.promises.readFile(path.join(modelDir, path.basename(p)))));
      const data = Buffer.concat(shards);
      return {
        modelTopology: json.modelTopology,
        weightSpecs: groups.flatMap((g) => g.weights),
        weightData: data.buffer.slice(data.byteOffset, data.byteOffset + data.length),
        format: json.format,
        generatedBy: json.generatedBy,
        convertedBy: json.convertedBy,
        signature: json.signature,
        userDefinedMetadata: json.userDefinedMetadata,
      };
    },
  };
}

/** The detectors could not be loaded: a fault of this server, not of the picture. */
export class ModelUnavailableError extends Error {
  constructor(cause: unknown) {
    super(`the pose and face models could not be loaded: ${cause instanceof Error ? cause.message : String(cause)}`);
  }
}

let loading: Promise<HumanInstance> | null = null;

function human(): Promise<HumanInstance> {
  loading ??= (async () => {
    // A router answers null for addresses it does not handle (its declared type leaves that out).
    const router = (url: string | string[]) =>
      typeof url === 'string' && url.startsWith(MODEL_SCHEME) ? modelFromDisk(url.slice(MODEL_SCHEME.length)) : null;
    tf.io.registerLoadRouter(router as Parameters<typeof tf.io.registerLoadRouter>[0]);
    const { Human } = require(path.join(humanRoot, 'dist', 'human.node-wasm.js')) as { Human: new (config: object) => HumanInstance };
    const off = { enabled: false };
    const instance = new Human({
      backend: 'wasm',
      wasmPath: wasmDir + path.sep,
      wasmPlatformFetch: false,
      modelBasePath: MODEL_SCHEME,
      debug: false,
      async: false,
      warmup: 'none',
      cacheSensitivity: 0,
      filter: off,
      face: {
        enabled: true,
        detector: { modelPath: 'blazeface.json', rotation: false, maxDetected: 1, minConfidence: MIN_DETECTION_SCORE, return: false },
        mesh: off, iris: off, description: off, emotion: off, antispoof: off, liveness: off, attention: off,
      },
      body: { enabled: true, modelPath: 'movenet-lightning.json', maxDetected: 1, minConfidence: MIN_KEYPOINT_SCORE },
      hand: off, object: off, gesture: off, segmentation: off,
    });
    await instance.load();
    return instance;
  })().catch((error: unknown) => {
    throw new ModelUnavailableError(error);
  });
  // A failed load is tried again by the next detection.
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

const oneAtATime = new Gate(1);

interface Pixels {
  data: Buffer;
  info: { width: number; height: number; channels: number };
}

/** Runs the models on raw pixels, one detection at a time. */
async function run(pixels: Pixels, models: { body: boolean; face: boolean }): Promise<HumanResult> {
  const model = await human();
  return oneAtATime.run(async () => {
    const { data, info } = pixels;
    const input = tf.tensor4d(Float32Array.from(data), [1, info.height, info.width, info.channels]);
    try {
      return await model.detect(input, { face: { enabled: models.face }, body: { enabled: models.body } });
    } finally {
      input.dispose();
    }
  });
}

/** Upright RGB pixels of (a region of) a picture, scaled down to fit `edge`. */
function pixelsOf(picture: Buffer, edge: number, region?: { left: number; top: number; width: number; height: number }): Promise<Pixels> {
  let pipeline = openPicture(picture).rotate();
  if (region) pipeline = pipeline.extract(region);
  return pipeline
    .resize({ width: edge, height: edge, fit: 'inside', withoutEnlargement: true })
    .flatten({ background: '#ffffff' })
    .toColourspace('srgb')
    .raw()
    .toBuffer({ resolveWithObject: true });
}

/** The first confident face of a result, in pixels of the picture (`origin` and `scale` map the region that was searched). */
function faceOf(result: HumanResult, origin: { x: number; y: number }, scale: number, width: number, height: number): Detection['face'] {
  const found = result.face[0];
  if (!found || !(found.score >= MIN_DETECTION_SCORE)) return null;
  const [x, y, w, h] = found.box;
  const left = Math.max(0, origin.x + x * scale), top = Math.max(0, origin.y + y * scale);
  const right = Math.min(width, origin.x + (x + w) * scale), bottom = Math.min(height, origin.y + (y + h) * scale);
  return right > left && bottom > top ? { x: left, y: top, width: right - left, height: bottom - top, score: found.score } : null;
}

/**
 * A square around the head the pose model found, for a second look by the
 * face detector, which misses faces that are small in the whole picture.
 */
function headRegion(body: NonNullable<Detection['body']>, width: number, height: number) {
  const head = [body.nose, body.leftEye, body.rightEye, body.leftEar, body.rightEar].filter((p): p is Keypoint => !!p);
  if (!head.length) return null;
  const cx = head.reduce((s, p) => s + p.x, 0) / head.length;
  const cy = head.reduce((s, p) => s + p.y, 0) / head.length;
  let span = 0;
  for (const a of head) for (const b of head) span = Math.max(span, Math.hypot(a.x - b.x, a.y - b.y));
  const shoulders = body.leftShoulder && body.rightShoulder ? Math.hypot(body.leftShoulder.x - body.rightShoulder.x, body.leftShoulder.y - body.rightShoulder.y) : 0;
  const side = Math.round(Math.min(width, height, Math.max(32, 3 * span, shoulders)));
  const left = Math.round(Math.min(width - side, Math.max(0, cx - side / 2)));
  const top = Math.round(Math.min(height - side, Math.max(0, cy - side / 2)));
  return side >= 16 ? { left, top, width: side, height: side } : null;
}

/** Finds the person and the face in a picture; throws when the picture cannot be decoded. */
export async function detect(picture: Buffer, what: { body?: boolean; face?: boolean } = { body: true, face: true }): Promise<Detection> {
  const meta = await openPicture(picture).metadata();
  // Upright size: EXIF orientations 5-8 swap width and height.
  const swap = (meta.orientation ?? 1) >= 5;
  const width = (swap ? meta.height : meta.width) ?? 0;
  const height = (swap ? meta.width : meta.height) ?? 0;
  if (!(width > 0 && height > 0)) throw new Error('the picture has no size');
  const wantFace = what.face !== false;
  const pixels = await pixelsOf(picture, DETECT_EDGE);
  const scale = width / pixels.info.width;
  // The body is also looked for when only the face is wanted: it tells where to look again.
  const result = await run(pixels, { body: true, face: wantFace });

  let body: Detection['body'] = null;
  const person = result.body[0];
  if (person && person.score >= MIN_DETECTION_SCORE) {
    body = {};
    for (const k of person.keypoints) {
      const [x, y] = k.position;
      if (!(k.score >= MIN_KEYPOINT_SCORE) || !Number.isFinite(x) || !Number.isFinite(y)) continue;
      const px = x * scale, py = y * scale;
      if (px < 0 || py < 0 || px >= width || py >= height) continue;
      body[k.part as KeypointName] = { x: px, y: py, score: k.score };
    }
  }
  let face = wantFace ? faceOf(result, { x: 0, y: 0 }, scale, width, height) : null;
  const region = wantFace && !face && body ? headRegion(body, width, height) : null;
  if (region) {
    const crop = await pixelsOf(picture, FACE_EDGE, region);
    face = faceOf(await run(crop, { body: false, face: true }), { x: region.left, y: region.top }, region.width / crop.info.width, width, height);
  }
  return { width, height, body: what.body === false ? null : body, face };
}

// The one hand-landmark worker of the interface, shared by the standby screen
// (which loads it ahead of a visit) and the capture screen (which feeds it
// frames). It outlives screens and is stopped after five idle minutes. Where
// workers have no WebGL, the landmarker runs on the page thread instead, for
// the rest of the run, behind the same messages.

import { create } from 'zustand';
import { HandLandmarkerPort } from './handLandmarkerPort';
import { PageHandRunner } from './pageHandRunner';
import type { FromHandWorker, HandWorkerPort, ToHandWorker } from './protocol';

export interface HandWorkerState {
  instance: HandWorkerPort | null;
  /** The landmarker is loaded. */
  ready: boolean;
  initializing: boolean;
  lastError: string | null;
  /** Workers were found without WebGL: the landmarker runs on the page thread from then on. */
  onPageThread: boolean;
}

export const HAND_WORKER_IDLE_STOP_MS = 300_000;

export const useHandWorkerState = create<HandWorkerState>()(() => ({
  instance: null,
  ready: false,
  initializing: false,
  lastError: null,
  onPageThread: false,
}));

let idleStop: ReturnType<typeof setTimeout> | undefined;

export function postToHandWorker(worker: HandWorkerPort, message: ToHandWorker, transfer: Transferable[] = []): void {
  worker.postMessage(message, transfer);
}

/** The worker's own error text, or a generic one when the engine gives none. */
export function workerErrorText(event: ErrorEvent | Event): string {
  const message = (event as ErrorEvent).message;
  return typeof message === 'string' && message !== '' ? message : 'Worker runtime error';
}

// The shared state follows the worker: attached once, when it is created.
function attachStateListeners(worker: HandWorkerPort): void {
  worker.addEventListener('message', (event: MessageEvent<FromHandWorker>) => {
    if (useHandWorkerState.getState().instance !== worker) return;
    const message = event.data;
    if (message?.type === 'READY') useHandWorkerState.setState({ ready: true, initializing: false, lastError: null });
    else if (message?.type === 'ERROR') useHandWorkerState.setState({ ready: false, initializing: false, lastError: message.error });
  });
  worker.addEventListener('error', (event) => {
    if (useHandWorkerState.getState().instance !== worker) return;
    useHandWorkerState.setState({ ready: false, initializing: false, lastError: workerErrorText(event) });
  });
}

/** The worker, created (and told to load the landmarker) when there is none. */
export function getHandWorker(): HandWorkerPort {
  const { instance: existing, onPageThread } = useHandWorkerState.getState();
  if (existing) return existing;
  const worker = new HandLandmarkerPort({
    onPageThread,
    startWorker: () => new Worker(new URL('./handLandmarker.worker.ts', import.meta.url), { type: 'module' }),
    startPageRunner: () => new PageHandRunner(),
    movedToPage,
  });
  useHandWorkerState.setState({ instance: worker, initializing: true });
  attachStateListeners(worker);
  postToHandWorker(worker, { type: 'INIT' });
  return worker;
}

function movedToPage(): void {
  console.info('[HandDetection] HandLandmarker running on the page thread (no WebGL in workers)');
  useHandWorkerState.setState({ onPageThread: true });
}

/** Ends the worker, forgets its state and error, and starts a new one. */
export function restartHandWorker(): HandWorkerPort {
  useHandWorkerState.getState().instance?.terminate();
  useHandWorkerState.setState({ instance: null, ready: false, initializing: false, lastError: null });
  return getHandWorker();
}

function stopHandWorker(): void {
  idleStop = undefined;
  const { instance } = useHandWorkerState.getState();
  if (instance) {
    console.info('[HandDetection] HandLandmarker stopped (idle)');
    instance.terminate();
  }
  useHandWorkerState.setState({ instance: null, ready: false, initializing: false });
}

/** (Re)starts the five-minute timer after which the worker and its model are dropped. */
export function scheduleHandWorkerIdleStop(): void {
  cancelHandWorkerIdleStop();
  idleStop = setTimeout(stopHandWorker, HAND_WORKER_IDLE_STOP_MS);
}

export function cancelHandWorkerIdleStop(): void {
  if (idleStop !== undefined) clearTimeout(idleStop);
  idleStop = undefined;
}

/** Loads the landmarker ahead of a visit; it is dropped again after five idle minutes. */
export function prewarmHandWorker(): void {
  getHandWorker();
  scheduleHandWorkerIdleStop();
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Draws the video's current frame into `target`, cut to the target's aspect
 * around the centre (the sides go when the frame is wider, top and bottom
 * when it is taller). Nothing is drawn before the video has a frame size.
 */
export function drawVideoCover(context: CanvasRenderingContext2D, video: HTMLVideoElement, target: Rect): void {
  const sourceWidth = video.videoWidth;
  const sourceHeight = video.videoHeight;
  if (!sourceWidth || !sourceHeight || target.width <= 0 || target.height <= 0) return;
  const scale = Math.max(target.width / sourceWidth, target.height / sourceHeight);
  const cropWidth = target.width / scale;
  const cropHeight = target.height / scale;
  context.drawImage(
    video,
    (sourceWidth - cropWidth) / 2,
    (sourceHeight - cropHeight) / 2,
    cropWidth,
    cropHeight,
    target.x,
    target.y,
    target.width,
    target.height,
  );
}

// Raised-hand detection on the capture screen: while the screen shows, frames
// of the live camera go to the shared hand-landmark worker about 15 times a
// second, one at a time, and an open palm inside the detection zone fires
// `onPalmDetected`. Where the landmarker runs on the page thread, frames are
// spaced out so that the screen stays responsive. The gates are read at every
// tick, so changing one does not restart anything.

import { useEffect, useRef, useState } from 'react';
import { useCameraSettings } from '../camera/cameraSettings';
import { createDetectionFrameReader, detectionWidth } from './detectionFrame';
import {
  cancelHandWorkerIdleStop,
  getHandWorker,
  postToHandWorker,
  restartHandWorker,
  scheduleHandWorkerIdleStop,
  useHandWorkerState,
  workerErrorText,
} from './handWorker';
import type { FromHandWorker, HandWorkerPort } from './protocol';
import { detectionZone } from './zone';

export interface HandDetectionOptions {
  getVideo: () => HTMLVideoElement | null; // the live camera view's video element
  isGarment: boolean; // detection frame 240 x 320 instead of 180 x 320
  isCounting: boolean; // a countdown is running
  isPhotoWaiting: boolean; // a photo waits for confirmation
  isBlocked: boolean; // photo shown or settings panel open
  lastRetakeAt: number; // Date.now() of the last retake, 0 if none; no frames for 2,000 ms after it
  onPalmDetected: () => void;
}

/** Pause between the end of one tick and the next (about 15 frames a second). */
export const DETECTION_TICK_MS = 66;
/**
 * On the page thread every frame holds the page for the landmarker's time
 * (about 60-120 ms on the CPU delegate), so after an answer the next frame
 * waits at least this long: some 2.5 frames a second, with the page free
 * about three quarters of the time.
 */
export const PAGE_THREAD_FRAME_GAP_MS = 200;
/** After a retake no frame is sent for this long, so the hand still raised does not count. */
export const RETAKE_QUIET_MS = 2000;
const HAVE_CURRENT_DATA = 2;
const TAG = '[HandDetection]';

export function useHandDetection(options: HandDetectionOptions): { ready: boolean; error: string | null } {
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const [ready, setReady] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    cancelHandWorkerIdleStop();
    let worker: HandWorkerPort;
    try {
      const { lastError } = useHandWorkerState.getState();
      if (lastError) {
        console.info(`${TAG} Restarting worker (previous error: ${lastError})...`);
        worker = restartHandWorker();
      } else {
        worker = getHandWorker();
      }
    } catch (failure) {
      const text = failure instanceof Error ? failure.message : String(failure);
      console.warn(`${TAG} Worker could not be started: ${text}`);
      useHandWorkerState.setState({ instance: null, ready: false, initializing: false, lastError: text });
      setError(text);
      return () => scheduleHandWorkerIdleStop();
    }

    let workerReady = useHandWorkerState.getState().ready;
    let stopped = false;
    let inFlight = false;
    let answeredAt = 0;
    let disposed = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const readFrame = createDetectionFrameReader(detectionZone());

    if (workerReady) {
      console.info(`${TAG} HandLandmarker worker reused (already ready)`);
      setReady(true);
    } else {
      console.info(`${TAG} Initializing HandLandmarker worker...`);
      postToHandWorker(worker, { type: 'INIT' });
    }

    const stop = (text: string) => {
      stopped = true;
      workerReady = false;
      inFlight = false;
      useHandWorkerState.setState({ ready: false });
      setReady(false);
      setError(text);
    };

    const onMessage = (event: MessageEvent<FromHandWorker>) => {
      const message = event.data;
      switch (message?.type) {
        case 'LOG':
          console.info(`${TAG} ${message.message}`);
          break;
        case 'READY':
          workerReady = true;
          setReady(true);
          setError(null);
          break;
        case 'ERROR':
          console.warn(`${TAG} ${message.error}`);
          stop(message.error);
          break;
        case 'RESULT':
          inFlight = false;
          answeredAt = Date.now();
          if (message.palmDetected && !disposed) optionsRef.current.onPalmDetected();
          break;
      }
    };
    const onError = (event: Event) => {
      const text = workerErrorText(event);
      console.warn(`${TAG} Worker runtime error: ${text}`);
      stop(text);
    };
    worker.addEventListener('message', onMessage);
    worker.addEventListener('error', onError);

    const sendFrame = () => {
      const o = optionsRef.current;
      if (stopped || !workerReady || inFlight) return;
      if (o.isCounting || o.isPhotoWaiting || o.isBlocked) return;
      if (o.lastRetakeAt > 0 && Date.now() - o.lastRetakeAt < RETAKE_QUIET_MS) return;
      if (useHandWorkerState.getState().onPageThread && Date.now() - answeredAt < PAGE_THREAD_FRAME_GAP_MS) return;
      const video = o.getVideo();
      if (!video || video.readyState < HAVE_CURRENT_DATA) return;
      try {
        const { rotation, isMirrored } = useCameraSettings.getState();
        const frame = readFrame(video, detectionWidth(o.isGarment), { rotation, isMirrored });
        inFlight = true;
        postToHandWorker(worker, { type: 'DETECT', imageData: frame }, [frame.data.buffer]);
      } catch (failure) {
        console.warn(`${TAG} Frame transfer error: ${failure instanceof Error ? failure.message : String(failure)}`);
        inFlight = false;
      }
    };

    const tick = () => {
      timer = undefined;
      try {
        sendFrame();
      } finally {
        if (!disposed) timer = setTimeout(tick, DETECTION_TICK_MS);
      }
    };
    tick();

    return () => {
      disposed = true;
      if (timer !== undefined) clearTimeout(timer);
      worker.removeEventListener('message', onMessage);
      worker.removeEventListener('error', onError);
      scheduleHandWorkerIdleStop();
    };
  }, []);

  return { ready, error };
}

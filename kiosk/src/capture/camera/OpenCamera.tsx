// The live camera view: the shared camera stream, turned and mirrored as the
// camera settings say, and the still photo taken with the very same turn.
//
// The view asks for the stream once its container has a size, and again when
// the chosen camera changes, when the kiosk becomes active again and when a
// track of its stream ends (a camera unplugged). While the kiosk is inactive
// it shows nothing and gives the camera back.

import { useEffect, useImperativeHandle, useRef, useState, type Ref } from 'react';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { useCameraSettings } from './cameraSettings';
import { previewStyle, type AspectRatio } from './geometry';
import { getGlobalCameraStream, isOpeningSuperseded, releaseGlobalCameraStream } from './sharedStream';
import { takeStillPhoto, type CaptureResult } from './stillPhoto';
import { useElementSize } from './useElementSize';
import styles from './OpenCamera.module.css';

const LOG = '[OpenCamera]';

export interface OpenCameraHandle {
  capture(): Promise<CaptureResult | null>;
  readonly video: HTMLVideoElement | null;
}

export interface OpenCameraProps {
  aspectRatio?: AspectRatio;
  /** Cover the whole container instead of fitting the picture's height. */
  fill?: boolean;
  /** Leave the shared stream open when the view goes away (every screen does). */
  persistStream?: boolean;
  className?: string;
  ref?: Ref<OpenCameraHandle>;
}

export function OpenCamera({ aspectRatio = '9:16', fill = false, persistStream = true, className, ref }: OpenCameraProps) {
  const containerRef = useRef<HTMLDivElement>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  const size = useElementSize(containerRef);
  const rotation = useCameraSettings((s) => s.rotation);
  const isMirrored = useCameraSettings((s) => s.isMirrored);
  const selectedCameraId = useSettingsStore((s) => s.selectedCameraId);
  const isAppActive = useSoundStore((s) => s.isAppActive);
  /** Grows each time the stream has to be asked for again (a track ended, an opening was superseded). */
  const [asks, setAsks] = useState(0);
  const hasSize = size.width > 0 && size.height > 0;
  const aspectRef = useRef(aspectRatio);
  aspectRef.current = aspectRatio;
  const persistRef = useRef(persistStream);
  persistRef.current = persistStream;

  useImperativeHandle(
    ref,
    () => ({
      capture: () => {
        const { rotation, isMirrored } = useCameraSettings.getState();
        const highQuality = useSettingsStore.getState().highQualityImages;
        return takeStillPhoto(videoRef.current, { rotation, isMirrored, aspectRatio: aspectRef.current, highQuality });
      },
      get video() {
        return videoRef.current;
      },
    }),
    [],
  );

  useEffect(() => {
    const video = videoRef.current;
    if (!video || !hasSize) return;
    if (!isAppActive) {
      video.srcObject = null;
      releaseGlobalCameraStream();
      return;
    }
    let cancelled = false;
    let tracks: MediaStreamTrack[] = [];
    const askAgain = () => {
      if (!cancelled) setAsks((n) => n + 1);
    };
    getGlobalCameraStream(LOG).then(
      (stream) => {
        if (cancelled) return;
        tracks = stream.getTracks();
        for (const track of tracks) track.addEventListener('ended', askAgain);
        if (video.srcObject !== stream) video.srcObject = stream;
        video.play().catch((error: unknown) => console.warn(`${LOG} The preview did not play:`, error));
      },
      (error: unknown) => {
        if (cancelled) return;
        if (isOpeningSuperseded(error)) {
          askAgain();
          return;
        }
        console.error(`${LOG} Failed to start camera:`, error);
        video.srcObject = null;
      },
    );
    return () => {
      cancelled = true;
      for (const track of tracks) track.removeEventListener('ended', askAgain);
    };
  }, [hasSize, selectedCameraId, isAppActive, asks]);

  useEffect(() => {
    const video = videoRef.current;
    return () => {
      if (video) video.srcObject = null;
      if (!persistRef.current) releaseGlobalCameraStream();
    };
  }, []);

  return (
    <div ref={containerRef} className={className ? `${styles.container} ${className}` : styles.container} data-testid="open-camera">
      <video
        ref={videoRef}
        className={styles.video}
        style={previewStyle(size, rotation, isMirrored, fill)}
        muted
        playsInline
        autoPlay
        data-testid="open-camera-video"
      />
    </div>
  );
}

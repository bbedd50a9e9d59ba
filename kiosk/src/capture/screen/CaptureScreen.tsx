import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useLocation, useSearch } from 'wouter';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { applyFaceFilter } from '../../fitting/faceFilter/faceFilter';
import { BrandFooter } from '../../frame/layout/BrandFooter';
import { openSettingsPanel, useSettingsPanel } from '../../frame/settingsPanel';
import { MUSIC_WORKING } from '../../frame/sound/soundFiles';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useMusic } from '../../frame/sound/useMusic';
import { useRepeatingVoice } from '../../frame/sound/useRepeatingVoice';
import { useTranslate } from '../../frame/stores/languageStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { OpenCamera, useCameraSettings, type OpenCameraHandle } from '../camera';
import { useHandDetection } from '../hands/useHandDetection';
import { backAddress, isGarmentTarget, nextAddress, parseCaptureParams, withItemPhoto, type CaptureTarget } from './captureTarget';
import { Countdown } from './countdown';
import { CountdownRing } from './CountdownRing';
import styles from './CaptureScreen.module.css';

const GUIDE_IMAGES: Record<CaptureTarget, string> = {
  user: '/images/camera/sample-person-front.png',
  top: '/images/camera/sample-top.webp',
  bottom: '/images/camera/sample-bottom.webp',
  item: '/images/camera/sample-item.webp',
};
const SIDE_GUIDE = '/images/camera/sample-person-side.png';

const GUIDANCE: Record<CaptureTarget, { idle: [string, string]; counting: [string, string] }> = {
  user: { idle: ['CAMERA_CAPTURE_ONCE', 'CAMERA_STAND_NATURALLY'], counting: ['CAMERA_COUNTDOWN_TITLE', 'CAMERA_COUNTDOWN_DESC'] },
  top: { idle: ['SELECT_TOP', 'AUTO_CAM_GUIDE_TOP'], counting: ['AUTO_CAM_STARTING_1', 'AUTO_CAM_STARTING_2'] },
  bottom: { idle: ['SELECT_BOTTOM', 'AUTO_CAM_GUIDE_BOTTOM'], counting: ['AUTO_CAM_STARTING_1', 'AUTO_CAM_STARTING_2'] },
  item: { idle: ['SELECT_ITEM', 'AUTO_CAM_GUIDE_ITEM'], counting: ['AUTO_CAM_STARTING_1', 'AUTO_CAM_STARTING_2'] },
};

/** Records a capture event on the visit's trace; a trace that cannot be made never stops the photo. */
function recordCaptureEvent(name: string, values?: Record<string, unknown>): void {
  try {
    const session = useFittingSession.getState();
    session.ensureFittingTrace();
    session.recordFittingTraceEvent(name, values);
  } catch (error) {
    console.warn('[Camera] Could not record', name, error);
  }
}

/** Stores a used photo in the visit, by what was photographed. */
async function storePhoto(target: CaptureTarget, isSide: boolean, slot: number, photo: string): Promise<void> {
  const session = useFittingSession.getState();
  if (target === 'top') session.setSelectedTop(photo);
  else if (target === 'bottom') session.setSelectedBottom(photo);
  else if (target === 'item') session.setSelectedItem(withItemPhoto(session.selectedItem, slot, photo));
  else if (isSide) session.setSideUserImage(photo);
  else {
    const picture = useSettingsStore.getState().faceFilterEnabled ? await applyFaceFilter(photo) : photo;
    const latest = useFittingSession.getState();
    latest.setFrontUserImage(picture);
    latest.setUserImage(picture);
  }
}

/**
 * The photo screen ("/camera"): the live camera with a guide, started by the
 * button or an open palm; a five-second count, the shutter and flash, then the
 * photo to use or retake. A used photo goes into the visit and the screen moves
 * on to the screen that asked for it.
 */
export function CaptureScreen() {
  const t = useTranslate();
  const [, navigate] = useLocation();
  const search = useSearch();
  const params = useMemo(() => parseCaptureParams(search), [search]);
  const garment = isGarmentTarget(params.target);
  const cameraRef = useRef<OpenCameraHandle>(null);
  const panelOpen = useSettingsPanel((s) => s.isOpen);
  const faceFilterEnabled = useSettingsStore((s) => s.faceFilterEnabled);
  const rotate = useCameraSettings((s) => s.rotate);
  const isMirrored = useCameraSettings((s) => s.isMirrored);
  const setIsMirrored = useCameraSettings((s) => s.setIsMirrored);

  const [photo, setPhoto] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [lastRetakeAt, setLastRetakeAt] = useState(0);
  const leftRef = useRef(false);

  const countdown = useMemo(
    () =>
      new Countdown({
        isVoiceGuideEnabled: () => useSettingsStore.getState().isVoiceGuideEnabled,
        playVoice: (prompt) => useSoundStore.getState().playVoice(prompt),
        stopVoice: (prompts) => useSoundStore.getState().stopVoice(prompts),
        playCountdown: (long) => useSoundStore.getState().playCountdown(long),
        stopCountdown: () => useSoundStore.getState().stopCountdown(),
        playShutter: () => useSoundStore.getState().playShutter(),
        capture: async () => (cameraRef.current ? cameraRef.current.capture() : null),
        recordEvent: recordCaptureEvent,
        onPhoto: (still) => {
          console.info(`[Camera] Still ${still.width}x${still.height}, ${still.encodedBytes} bytes in ${still.encodeDurationMs} ms`);
          setPhoto(still.dataUrl);
        },
      }),
    [],
  );
  useEffect(() => () => countdown.dispose(), [countdown]);
  const { counting, intro, count, total, flash, run } = useSyncExternalStore(countdown.subscribe, countdown.getState);

  // The settings panel cancels a countdown; detection and prompts pause while it is open.
  useEffect(() => {
    if (panelOpen) countdown.cancel();
  }, [panelOpen, countdown]);

  const photoWaiting = photo !== null;
  const startCountdown = () => {
    if (countdown.getState().counting || photoWaiting) return;
    countdown.start();
  };

  const detection = useHandDetection({
    getVideo: () => cameraRef.current?.video ?? null,
    isGarment: garment,
    isCounting: counting,
    isPhotoWaiting: photoWaiting,
    isBlocked: photoWaiting || panelOpen,
    lastRetakeAt,
    onPalmDetected: startCountdown,
  });

  useRepeatingVoice('camera_raise_hand', !photoWaiting && !counting && !panelOpen, 1500, 15000, 3);
  useRepeatingVoice('continue_tap_below', photoWaiting && !confirming && !panelOpen, 800, 0, 1);
  const filtering = confirming && !garment && !params.isSidePose && faceFilterEnabled;
  useRepeatingVoice('face_filter_processing', filtering, 0, 0, 1);
  useMusic(MUSIC_WORKING, filtering);

  const back = () => {
    countdown.cancel();
    leftRef.current = true;
    navigate(backAddress(params));
  };

  const retake = () => {
    if (confirming) return;
    countdown.cancel();
    setPhoto(null);
    setLastRetakeAt(Date.now());
  };

  const use = async () => {
    if (!photo || confirming) return;
    setConfirming(true);
    try {
      await storePhoto(params.target, params.isSidePose, params.slot, photo);
    } catch (error) {
      console.error('[Camera] Could not store the photo:', error);
    }
    if (!leftRef.current) navigate(nextAddress(params));
    setConfirming(false);
  };
  useEffect(() => () => void (leftRef.current = true), []);

  const guidance = GUIDANCE[params.target][counting ? 'counting' : 'idle'];
  const showGuide = !photoWaiting && (!counting || intro);
  const guideSrc = !garment && params.isSidePose ? SIDE_GUIDE : GUIDE_IMAGES[params.target];

  return (
    <div
      className={styles.screen}
      data-testid="capture-screen"
      data-target={params.target}
      data-detector={detection.ready ? 'ready' : detection.error ? 'error' : 'loading'}
      data-state={photoWaiting ? 'photo' : counting ? 'counting' : 'live'}
    >
      <OpenCamera ref={cameraRef} aspectRatio={garment ? '3:4' : '9:16'} className={styles.camera} />
      <div className={styles.topShade} aria-hidden="true" />

      <header className={styles.header}>
        <button type="button" className={styles.iconButton} aria-label="Back" data-testid="capture-back" onClick={back}>
          <img className={styles.white} src="/images/shared/icons/back-pink.png" alt="" draggable={false} />
        </button>
        <img className={styles.logo} src="/images/brand/group-logo-white.png" alt="VestOra AI" draggable={false} />
        <div className={styles.headerButtons}>
          <button type="button" className={styles.iconButton} aria-label={t('CAMERA_MIRROR')} data-testid="capture-mirror" onClick={() => setIsMirrored(!isMirrored)}>
            <img className={styles.white} src="/images/camera/mirror-toggle.png" alt="" draggable={false} />
          </button>
          <button type="button" className={styles.iconButton} aria-label={t('CAMERA_ROTATE')} data-testid="capture-rotate" onClick={rotate}>
            <img className={styles.white} src="/images/shared/icons/reset-pink.png" alt="" draggable={false} />
          </button>
          <button type="button" className={styles.iconButton} aria-label="Settings" data-testid="settings-button" onClick={openSettingsPanel}>
            <img className={styles.white} src="/images/shared/icons/settings-white.png" alt="" draggable={false} />
          </button>
        </div>
      </header>

      {!photoWaiting && (
        <div className={styles.guidance} data-testid="capture-guidance">
          <p className={styles.guidanceFirst}>{t(guidance[0])}</p>
          <p className={styles.guidanceSecond}>{t(guidance[1])}</p>
        </div>
      )}

      {showGuide && (
        <img
          className={`${styles.guide} ${garment ? styles.garmentGuide : styles.personGuide} ${!garment && params.isSidePose ? styles.mirrored : ''}`}
          src={guideSrc}
          alt=""
          draggable={false}
          data-testid="capture-guide"
        />
      )}

      {!counting && !photoWaiting && (
        <div className={styles.start}>
          <button type="button" className={styles.startButton} data-testid="capture-start" onClick={startCountdown}>
            <img className={styles.startFrame} src="/images/camera/capture-frame-bg.png" alt="" draggable={false} />
            <img className={styles.startMark} src="/images/camera/capture-tab-logo.webp" alt="" draggable={false} />
          </button>
          <p className={styles.startPrompt}>{t('AUTO_CAM_PALM')}</p>
        </div>
      )}

      {counting && !intro && count > 0 && <CountdownRing count={count} seconds={total} run={run} />}

      {flash && <div className={styles.flash} data-testid="capture-flash" aria-hidden="true" />}

      {photoWaiting && (
        <div className={styles.confirm} data-testid="capture-confirm">
          <h2 className={styles.confirmTitle}>{t('CHECK_PHOTO')}</h2>
          <div className={`${styles.photoBox} ${garment ? styles.garmentBox : styles.personBox}`}>
            <img className={styles.photo} src={photo} alt="" draggable={false} data-testid="capture-photo" />
            {confirming && (
              <div className={styles.veil} data-testid="capture-veil">
                <img src="/loader/loading2.gif" alt="" width={160} height={160} draggable={false} />
                <p className={styles.veilText}>{t('FACE_FILTER_PROCESSING')}</p>
              </div>
            )}
            <div className={styles.confirmButtons}>
              <button type="button" className={styles.retake} disabled={confirming} data-testid="capture-retake" onClick={retake}>
                {t('RETAKE')}
              </button>
              <button type="button" className={styles.use} disabled={confirming} data-testid="capture-use" onClick={() => void use()}>
                {t('USE_PHOTO')}
              </button>
            </div>
          </div>
        </div>
      )}

      <BrandFooter hidden={counting || photoWaiting} />
    </div>
  );
}

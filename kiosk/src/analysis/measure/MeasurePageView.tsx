import { useEffect, useRef, useState } from 'react';
import { useLocation, useSearch } from 'wouter';
import { OpenCamera } from '../../capture/camera';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { garmentAddress, isSamePicture } from '../../fitting/session/garmentRef';
import { BrandFooter } from '../../frame/layout/BrandFooter';
import { openSettingsPanel } from '../../frame/settingsPanel';
import { MUSIC_WORKING } from '../../frame/sound/soundFiles';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useMusic } from '../../frame/sound/useMusic';
import { useRepeatingVoice } from '../../frame/sound/useRepeatingVoice';
import { useAuthStore } from '../../frame/stores/authStore';
import { msgKey } from '../../frame/i18n/translate';
import { useTranslate } from '../../frame/stores/languageStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { HeightPicker } from './HeightPicker';
import { KeypointCanvas } from './KeypointCanvas';
import {
  currentMeasureContext,
  failureText,
  measuredValues,
  measurePhotos,
  shownMeasureError,
  type MeasuredField,
  type MeasurementResult,
} from './measureBody';
import { MeasureProcessing } from './MeasureProcessing';
import { frontPhotoCaptureAddress, measureReturnTo, returnsToResult } from './measureRoute';
import { useMeasureStore } from './measureStore';
import { DEFAULT_GENDER, DEFAULT_HEIGHT_CM, frontPhoto, keepSnapshot, restoreMeasureVisit, type BodyInput } from './measureVisit';
import { PersonalColorAutoSaveCard } from '../personalColor/PersonalColorAutoSaveCard';
import { usePersonalColorStore } from '../personalColor/personalColorStore';
import styles from './MeasurePageView.module.css';

/** The progress bar fills in this time and then waits full. */
export const PROGRESS_FULL_MS = 10_000;
const PROGRESS_TICK_MS = 100;

const FRONT_GUIDE = '/images/camera/sample-person-front.png';

/** The result table: left column, then right column. */
const TABLE: readonly (readonly [MeasuredField, string])[][] = [
  [
    ['height', msgKey('HEIGHT')],
    ['shoulder_width', msgKey('SHOULDER_WIDTH')],
    ['chest_circumference', msgKey('CHEST_CIRCUMFERENCE')],
    ['waist_circumference', msgKey('WAIST_CIRCUMFERENCE')],
  ],
  [
    ['hip_circumference', msgKey('HIP_CIRCUMFERENCE')],
    ['arm_length', msgKey('ARM_LENGTH')],
    ['leg_length', msgKey('LEG_LENGTH')],
    ['upper_body_length', msgKey('TORSO_LENGTH')],
  ],
];

export type MeasureMode = 'input' | 'processing' | 'result';

/** A value of the table: one decimal and " cm", or "-" when not measured. */
export const formatCm = (value: number | undefined): string => (value === undefined ? '-' : `${value.toFixed(1)} cm`);

function HeaderIcon({ src, label, testId, onClick }: { src: string; label: string; testId: string; onClick: () => void }) {
  return (
    <button type="button" className={styles.iconButton} aria-label={label} data-testid={testId} onClick={onClick}>
      <span className={styles.icon} style={{ maskImage: `url(${src})`, WebkitMaskImage: `url(${src})` }} />
    </button>
  );
}

/**
 * The body measurement screen ("/measure"): the shopper's front photo and
 * entered height go to the back end; the measured sizes come back as a table
 * with the skeleton drawn over the photo, and stay in the visit for the size
 * advice, the personal colour analysis and the fitting.
 */
export function MeasurePageView() {
  const t = useTranslate();
  const [, navigate] = useLocation();
  const search = useSearch();
  const returnTo = measureReturnTo(search);

  const frontUserImage = useFittingSession((s) => s.frontUserImage);
  const userImage = useFittingSession((s) => s.userImage);
  const sideUserImage = useFittingSession((s) => s.sideUserImage);
  const measurements = useFittingSession((s) => s.measurements);
  const rawResults = useFittingSession((s) => s.rawResults);
  const isMeasuring = useMeasureStore((s) => s.isMeasuring);

  const [restored, setRestored] = useState(false);
  const [input, setInput] = useState<BodyInput>({ gender: DEFAULT_GENDER, height: DEFAULT_HEIGHT_CM });
  const [result, setResult] = useState<MeasurementResult | null>(null);
  const [errorText, setErrorText] = useState<string | null>(null);
  const [progress, setProgress] = useState(0);
  /** Whether the measurement now running was started here; a later answer is for this screen only while it is shown. */
  const runningRef = useRef(false);

  const photo = frontPhoto({ frontUserImage, userImage });
  const mode: MeasureMode = isMeasuring ? 'processing' : measurements || result ? 'result' : 'input';

  useEffect(() => {
    let live = true;
    restoreMeasureVisit()
      .then(
        (remembered) => live && setInput(remembered),
        (error: unknown) => console.error('Failed to restore from localStorage in MeasurePageView:', error),
      )
      .finally(() => live && setRestored(true));
    return () => {
      live = false;
    };
  }, []);
  useEffect(() => (restored ? keepSnapshot(input) : undefined), [restored, input]);

  useEffect(
    () => () => {
      // A measurement still running when the screen is left ends with it; its answer is dropped.
      if (runningRef.current) {
        runningRef.current = false;
        useMeasureStore.getState().setIsMeasuring(false);
      }
      useSoundStore.getState().stopVoice(['measure_result_ready']);
    },
    [],
  );

  useEffect(() => {
    if (!isMeasuring) return;
    const started = Date.now();
    const timer = setInterval(
      () => setProgress(Math.min(100, ((Date.now() - started) / PROGRESS_FULL_MS) * 100)),
      PROGRESS_TICK_MS,
    );
    return () => clearInterval(timer);
  }, [isMeasuring]);

  useRepeatingVoice('measure_input_guide', restored && mode === 'input', 800, 0, 1);
  useMusic(MUSIC_WORKING, mode === 'processing');

  const startAnalysis = async () => {
    if (useMeasureStore.getState().isMeasuring || !photo) return;
    setErrorText(null);
    useMeasureStore.getState().setIsMeasuring(true);
    runningRef.current = true;
    setProgress(0);
    // An analysis of another picture gives way to one of this photo; one of this photo is kept.
    const colour = usePersonalColorStore.getState();
    if (!isSamePicture(colour.originalImage, photo)) colour.setOriginalImage(photo);
    const { isLoggedIn, token } = useAuthStore.getState();
    const context = currentMeasureContext(isLoggedIn ? token : null, useSettingsStore.getState().highQualityImages);
    try {
      const measured = await measurePhotos({ front: photo, side: garmentAddress(sideUserImage) || null }, input.height, context);
      if (!runningRef.current) return;
      const session = useFittingSession.getState();
      session.setMeasurements(measuredValues(measured.front));
      session.setRawResults(measured.front.rawResults);
      session.setSideRawResults(measured.side?.rawResults ?? null);
      useMeasureStore.getState().setCachedMeasurement(photo, measured.front);
      setResult(measured.front);
      setProgress(100);
      void useSoundStore.getState().playVoice('measure_result_ready');
    } catch (error) {
      if (!runningRef.current) return;
      console.warn('[Measure] Measurement failed:', error);
      setErrorText(failureText(error));
    }
    runningRef.current = false;
    useMeasureStore.getState().setIsMeasuring(false);
  };

  const forgetMeasurement = () => {
    const session = useFittingSession.getState();
    session.setMeasurements(null);
    session.setRawResults(null);
    session.setSideRawResults(null);
    setResult(null);
  };

  const clearPhoto = () => {
    const session = useFittingSession.getState();
    session.setFrontUserImage(null);
    session.setUserImage(null);
    forgetMeasurement();
    usePersonalColorStore.getState().reset();
  };

  const retry = () => {
    forgetMeasurement();
    const colour = usePersonalColorStore.getState();
    colour.setAnalysisResult(null);
    colour.setAnalysisId(null);
    colour.setPersonalColorCardUrl(null);
  };

  const goHome = () => {
    useFittingSession.getState().resetAll();
    usePersonalColorStore.getState().reset();
    navigate('/');
  };

  const values = measurements ?? result ?? {};

  return (
    <div className={`${styles.screen} ${mode === 'processing' ? styles.onPink : ''}`} data-testid="measure-screen" data-mode={mode}>
      {mode === 'processing' && <MeasureProcessing photo={photo} progress={progress} />}

      <header className={styles.header}>
        <HeaderIcon src="/images/shared/icons/back-pink.png" label="Back" testId="measure-back" onClick={() => navigate(returnTo)} />
        <img
          className={styles.logo}
          src={mode === 'processing' ? '/images/brand/group-logo-white.png' : '/images/brand/group-logo-pink.png'}
          alt="VestOra AI"
          draggable={false}
        />
        <div className={styles.headerButtons}>
          <HeaderIcon src="/images/shared/icons/home-white.png" label="Home" testId="measure-home" onClick={goHome} />
          <HeaderIcon src="/images/shared/icons/settings-white.png" label="Settings" testId="settings-button" onClick={openSettingsPanel} />
        </div>
      </header>

      {mode === 'input' && (
        <main className={styles.content}>
          <h1 className={styles.title}>{t('BODY_SIZE_MEASUREMENT')}</h1>
          <div className={styles.photoBox} data-testid="measure-photo-box">
            {photo ? (
              <>
                <img className={styles.photo} src={photo} alt="" draggable={false} data-testid="measure-photo" />
                <button type="button" className={styles.clearPhoto} aria-label="Remove photo" data-testid="measure-clear-photo" onClick={clearPhoto}>
                  ✕
                </button>
              </>
            ) : (
              <button
                type="button"
                className={styles.captureTile}
                data-testid="measure-capture-tile"
                onClick={() => navigate(frontPhotoCaptureAddress(search))}
              >
                <OpenCamera fill className={styles.tileCamera} />
                <img className={styles.tileGuide} src={FRONT_GUIDE} alt="" draggable={false} />
                <span className={styles.tileText}>
                  <strong>{t('NO_FRONT_PHOTO')}</strong>
                  <span className={styles.tileAction}>{t('TAKE_PHOTO')}</span>
                </span>
              </button>
            )}
          </div>

          <div className={styles.lined}>
            <span>{t('ENTER_BODY_INFO')}</span>
          </div>
          <div className={styles.inputs}>
            <div className={styles.genderSwitch} role="radiogroup">
              {(['female', 'male'] as const).map((gender) => (
                <button
                  key={gender}
                  type="button"
                  role="radio"
                  aria-checked={input.gender === gender}
                  className={input.gender === gender ? styles.genderOn : undefined}
                  data-testid={`gender-${gender}`}
                  onClick={() => setInput({ ...input, gender })}
                >
                  {t(gender === 'female' ? 'FEMALE' : 'MALE')}
                </button>
              ))}
            </div>
            <div className={styles.heightRow}>
              <span className={styles.heightLabel}>{t('HEIGHT')}</span>
              <HeightPicker height={input.height} onChange={(height) => setInput({ ...input, height })} />
            </div>
          </div>
          {errorText !== null && (
            <p className={styles.error} role="alert" data-testid="measure-error">
              {shownMeasureError(errorText, t)}
            </p>
          )}
          <button type="button" className={styles.primary} disabled={!photo} data-testid="measure-start" onClick={() => void startAnalysis()}>
            {t('START_ANALYSIS')}
          </button>
        </main>
      )}

      {mode === 'result' && (
        <main className={styles.content}>
          <h1 className={styles.title}>{t('CONFIRM_MEASURED_SIZES')}</h1>
          <div className={`${styles.photoBox} ${styles.resultBox}`} data-testid="measure-photo-box">
            {photo ? (
              <>
                <img className={styles.photo} src={photo} alt="" draggable={false} data-testid="measure-photo" />
                {rawResults && <KeypointCanvas rawResults={rawResults} />}
              </>
            ) : (
              <p className={styles.noPhoto}>{t('NO_FRONT_PHOTO')}</p>
            )}
          </div>
          <div className={styles.table} data-testid="measure-table">
            {TABLE.map((column, i) => (
              <dl key={i} className={styles.column}>
                {column.map(([field, key]) => (
                  <div key={field} className={styles.row}>
                    <dt>{t(key)}</dt>
                    <dd data-testid={`measure-${field}`}>{formatCm(values[field])}</dd>
                  </div>
                ))}
              </dl>
            ))}
          </div>
          <div className={styles.actions}>
            {returnsToResult(returnTo) ? (
              <button type="button" className={styles.primary} data-testid="measure-confirm" onClick={() => navigate(returnTo)}>
                {t('CONFIRM')}
              </button>
            ) : (
              <>
                <button type="button" className={styles.secondary} data-testid="measure-retry" onClick={retry}>
                  {t('RETRY')}
                </button>
                <button type="button" className={styles.primary} data-testid="measure-continue" onClick={() => navigate(returnTo)}>
                  {t('CONTINUE_FITTING')}
                </button>
              </>
            )}
          </div>
        </main>
      )}

      <BrandFooter hidden={mode === 'processing'} />
      {/* A personal colour result held from earlier in the visit gets its card saved here. */}
      <PersonalColorAutoSaveCard />
    </div>
  );
}

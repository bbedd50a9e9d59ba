// The personal-colour screen, "/personal-color": analyses the shopper's
// picture (or reopens a finished analysis), shows the waiting page while it
// runs and then the result page; a failure is shown in the error dialog,
// whose button leads back.

import { useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useSearch } from 'wouter';
import { MessageDialog } from '../../frame/dialog/MessageDialog';
import { MUSIC_WORKING, useMusic, useSoundStore } from '../../frame/sound';
import { failureText } from '../../frame/stores/authStore';
import { useTranslate } from '../../frame/stores/languageStore';
import { useAnalysisProgress } from './analysisProgress';
import { backTarget, readParams, resultAddress, returnsToVisit, type PersonalColorParams } from './personalColorAddress';
import { loadAnalysis } from './personalColorService';
import { usePersonalColorStore, type PersonalColorRecord } from './personalColorStore';
import { ResultPage } from './ResultPage';
import { WaitingPage } from './WaitingPage';

export const LOAD_FAILED = 'Failed to load analysis';
/** The error dialog's title, the same in every language. */
export const ERROR_TITLE = '분석 오류';

/** What the screen does on entry. */
export type Entry = 'show' | 'load' | 'analyse' | 'wait' | 'error' | 'home';

export function decideEntry(params: PersonalColorParams, record: PersonalColorRecord): Entry {
  if (params.analysisId) {
    const held = params.analysisId === record.analysisId && record.analysisResult !== null && record.originalImage !== null;
    return held ? 'show' : 'load';
  }
  if (record.analysisResult) return 'show';
  if (!record.originalImage) return 'home';
  if (record.isLoading) return 'wait';
  if (record.error) return 'error';
  return 'analyse';
}

const ANALYSING_VOICE = 'personal_color_analyzing';
const READY_VOICE = 'personal_color_result_ready';

export function PersonalColorScreen() {
  const t = useTranslate();
  const search = useSearch();
  const params = useMemo(() => readParams(search), [search]);
  const [, navigate] = useLocation();
  const record = usePersonalColorStore();
  const [entry] = useState(() => decideEntry(params, usePersonalColorStore.getState()));
  const [loaded, setLoaded] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);

  const watching = entry === 'analyse' || entry === 'wait';
  const running = watching && record.isLoading;
  const { progress, revealed } = useAnalysisProgress(running, watching && !record.isLoading && record.analysisResult !== null);
  const shown = record.analysisResult !== null && record.analysisId !== null && (entry === 'show' || loaded || revealed);
  const failure = shown ? null : (loadError ?? (watching || entry === 'error' ? record.error : null));

  // Work started here outlives the double effect run of development builds; its answers are applied while the screen is shown.
  const alive = useRef(true);
  const started = useRef(false);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const store = usePersonalColorStore.getState();
    if (entry === 'home') navigate('/home');
    if (entry === 'analyse') {
      void useSoundStore.getState().playVoice(ANALYSING_VOICE);
      void store.runAnalysis(params.resultId);
    }
    if (entry === 'load') {
      loadAnalysis(params.analysisId!).then(
        (analysis) => {
          if (!alive.current) return;
          usePersonalColorStore.getState().adoptAnalysis(analysis);
          setLoaded(true);
        },
        (error: unknown) => {
          console.error('[PersonalColor] Could not load the analysis:', error);
          if (alive.current) setLoadError(failureText(error) || LOAD_FAILED);
        },
      );
    }
    // Entry is decided once, from the address and the record as they were on arrival.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!running) useSoundStore.getState().stopVoice([ANALYSING_VOICE]);
  }, [running]);
  useEffect(() => {
    if (revealed) void useSoundStore.getState().playVoice(READY_VOICE);
  }, [revealed]);
  useEffect(() => () => useSoundStore.getState().stopVoice([READY_VOICE, ANALYSING_VOICE]), []);
  useMusic(MUSIC_WORKING, running && !failure);

  // A shown result gets an address that reopens it.
  useEffect(() => {
    if (shown && !params.analysisId && record.analysisId) navigate(resultAddress(record.analysisId, params), { replace: true });
  }, [shown, params, record.analysisId, navigate]);

  const back = () => {
    const target = backTarget(params);
    if (target.resetFirst) usePersonalColorStore.getState().reset();
    navigate(target.to);
  };
  const home = () => {
    usePersonalColorStore.getState().reset();
    navigate('/home');
  };

  if (entry === 'home') return null;
  if (shown) {
    return (
      <ResultPage
        analysis={record.analysisResult!}
        analysisId={record.analysisId!}
        picture={record.originalImage}
        cardUrl={record.personalColorCardUrl}
        goesBack={returnsToVisit(params)}
        onBack={back}
        onHome={home}
      />
    );
  }
  return (
    <>
      <WaitingPage picture={record.originalImage} progress={progress} dialogShown={failure !== null} onBack={back} onHome={home} />
      <MessageDialog open={failure !== null} title={ERROR_TITLE} description={failure} icon="alert" confirmLabel={t('RETRY')} onConfirm={back} />
    </>
  );
}

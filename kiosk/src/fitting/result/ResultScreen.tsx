import { useMemo, useState } from 'react';
import { useLocation, useSearch } from 'wouter';
import { PersonalColorAutoSaveCard } from '../../analysis/personalColor/PersonalColorAutoSaveCard';
import { usePersonalColorStore } from '../../analysis/personalColor/personalColorStore';
import { ScreenHeader } from '../../frame/layout/ScreenHeader';
import { adviseSize, extraItemRole } from '../../analysis/size/recommendSize';
import { useSizeAdvice } from '../../analysis/size/useSizeAdvice';
import { BrandFooter } from '../../frame/layout/BrandFooter';
import { PinkBackdrop } from '../../frame/layout/PinkBackdrop';
import { useTranslate } from '../../frame/stores/languageStore';
import { virtualFittingApi } from '../job/virtualFittingApi';
import { useFittingSession } from '../session/fittingSession';
import { accessoryList, garmentAddress } from '../session/garmentRef';
import { ButtonColumn } from './ButtonColumn';
import { ProductPanel, SizeAdvicePanel } from './FootPanel';
import { FullScreenView } from './FullScreenView';
import { qrAddress } from './qrAddress';
import { measureAddress, personalColorTrip, readResultParams, resultAddressWith } from './resultAddresses';
import { RESULT_EXTRAS } from './resultExtras';
import { useResultLoad, type ResultLoader } from './resultLoad';
import { ResultQrBox } from './ResultQrBox';
import { ResultScreenContext, type ResultExtras, type ResultScreenState } from './resultScreenContext';
import { reportRender, type ReportSender } from './stageReports';
import { StagePicture } from './StagePicture';
import { ThumbnailColumn } from './ThumbnailColumn';
import {
  activeGarment,
  activeSize,
  initialViewMode,
  isGarmentMode,
  stagePicture,
  tapGarmentThumbnail,
  tapModelThumbnail,
  type ResultOutfit,
  type ResultView,
  type ViewMode,
} from './viewRules';
import styles from './ResultScreen.module.css';

export const LOADING_RESULT_TEXT = 'Loading result...';
export const NO_IMAGE_TEXT = 'No image found';

export type ResultApi = ResultLoader & ReportSender;

export interface ResultScreenProps {
  /** The back end's fitting operations; the kiosk's own client unless a test gives another. */
  api?: ResultApi;
  extras?: ResultExtras;
}

/** The outfit and result the screen shows, from the fitting session. */
function useResultOutfit(): ResultOutfit {
  const userImage = useFittingSession((s) => s.userImage);
  const selectedTop = useFittingSession((s) => s.selectedTop);
  const selectedBottom = useFittingSession((s) => s.selectedBottom);
  const selectedItem = useFittingSession((s) => s.selectedItem);
  const resultImage = useFittingSession((s) => s.resultImage);
  const styleSuggestionUrl = useFittingSession((s) => s.styleSuggestionUrl);
  const videoUrl = useFittingSession((s) => s.videoUrl);
  const selectedTopSize = useFittingSession((s) => s.selectedTopSize);
  const selectedBottomSize = useFittingSession((s) => s.selectedBottomSize);
  return useMemo(
    () => ({ userImage, selectedTop, selectedBottom, selectedItem, resultImage, styleSuggestionUrl, videoUrl, selectedTopSize, selectedBottomSize }),
    [userImage, selectedTop, selectedBottom, selectedItem, resultImage, styleSuggestionUrl, videoUrl, selectedTopSize, selectedBottomSize],
  );
}

/**
 * The result screen ("/result"): the fitted picture and the views around it
 * (the model picture, each garment with its details, full screen, the video
 * and the style suggestions), with a QR code of what is on show, the size
 * advice, and the side trips to measurement and personal colour.
 */
export function ResultScreen({ api = virtualFittingApi, extras = RESULT_EXTRAS }: ResultScreenProps) {
  const t = useTranslate();
  const [, navigate] = useLocation();
  const search = useSearch();
  const params = useMemo(() => readResultParams(search), [search]);
  const outfit = useResultOutfit();
  const sessionJobCode = useFittingSession((s) => s.resultId);
  const measurements = useFittingSession((s) => s.measurements);
  const adviceEntries = useSizeAdvice();
  // A held analysis without a saved card has its card saved in the background, linked to this job.
  const cardWanted = usePersonalColorStore((s) => s.analysisId !== null && s.analysisResult !== null && s.personalColorCardUrl === null);

  const [view, setView] = useState<ResultView>(() => ({
    mode: initialViewMode(params.previewMode, params.styleSuggestionUrl),
    focusedItem: null,
    videoShowing: Boolean(useFittingSession.getState().videoUrl),
  }));
  const [footOpen, setFootOpen] = useState(false);
  const [collapsed, setCollapsed] = useState(view.mode === 'recommend');
  const [fullScreen, setFullScreen] = useState(false);
  const [videoGenerating, setVideoGenerating] = useState(false);

  const loadError = useResultLoad({
    jobCodeParam: params.resultId,
    suggestionParam: params.styleSuggestionUrl,
    api,
    onVideo: () => setView((v) => ({ ...v, videoShowing: true })),
  });

  const jobCode = params.resultId ?? sessionJobCode;
  const hasResult = Boolean(outfit.resultImage);
  const resultLoading = Boolean(params.resultId) && !hasResult && loadError?.jobCode !== params.resultId;
  const stage = stagePicture(outfit, view);
  const garmentPicture =
    garmentAddress(outfit.selectedTop) || garmentAddress(outfit.selectedBottom) || garmentAddress(accessoryList(outfit.selectedItem)[0]);

  /** Every change of view goes here: a new mode closes the foot panel (opening the thumbnails), "recommend" folds them. */
  const applyView = (next: ResultView) => {
    if (next.mode !== view.mode) {
      if (footOpen) {
        setFootOpen(false);
        setCollapsed(false);
      }
      if (next.mode === 'recommend') setCollapsed(true);
    }
    setView(next);
  };
  const setMode = (mode: ViewMode) => applyView({ ...view, mode });
  const setAddressParams = (changes: Record<string, string | null>) => navigate(resultAddressWith(search, changes), { replace: true });
  const toggleFoot = (open: boolean) => {
    setFootOpen(open);
    setCollapsed(open);
  };

  const back = () => {
    if (view.mode === 'recommend') {
      setMode('result');
      setAddressParams({ previewMode: 'result' });
      return;
    }
    const session = useFittingSession.getState();
    session.setResultImage(null);
    session.setResultId(null);
    session.setStyleSuggestionUrl(null);
    session.setStyleSuggestionUrls([]);
    session.clearFittingTrace();
    navigate('/selection');
  };
  const home = () => {
    useFittingSession.getState().resetAll();
    navigate('/');
  };
  const personalColor = () => {
    const modelPicture = garmentAddress(outfit.userImage);
    if (!modelPicture) return;
    const held = usePersonalColorStore.getState();
    const trip = personalColorTrip({
      modelPicture,
      jobCode,
      styleSuggestionUrl: outfit.styleSuggestionUrl,
      mode: view.mode,
      held: { originalImage: held.originalImage, analysisId: held.analysisId, hasResult: held.analysisResult !== null },
    });
    if (trip.newPicture) held.setOriginalImage(trip.newPicture);
    navigate(trip.address);
  };
  const closeRecommend = () => {
    setMode('result');
    setAddressParams({ styleSuggestionUrl: null });
  };

  // The fitted picture's first showing (or failure) in its own view is reported for the job.
  const rendersResult = view.mode === 'result' && hasResult && stage === outfit.resultImage;
  const screenState: ResultScreenState = {
    outfit,
    view,
    jobCode,
    hasResult,
    resultLoading,
    stagePicture: stage,
    garmentPicture,
    videoGenerating,
    setVideoGenerating,
    setVideoShowing: (videoShowing) => setView((v) => ({ ...v, videoShowing })),
    setMode,
    setAddressParams,
  };

  const { VideoLayer, VideoProgress, VideoButton, RecommendButton, StyleOverlay, RecommendControls, Dialogs } = extras;
  const videoPlays = view.mode === 'result' && view.videoShowing && Boolean(outfit.videoUrl);
  const garment = activeGarment(outfit, view);

  let foot = null;
  if (view.mode !== 'recommend' && !resultLoading && !videoGenerating && stage) {
    if ((view.mode === 'result' || view.mode === 'original') && adviceEntries.length > 0) {
      foot = <SizeAdvicePanel entries={adviceEntries} open={footOpen} onToggle={toggleFoot} />;
    } else if (isGarmentMode(view.mode) && garment) {
      foot = (
        <ProductPanel
          garment={garment}
          size={activeSize(outfit, view)}
          advisedSize={adviseSize(extraItemRole(garment), garment, measurements)}
          open={footOpen}
          onToggle={toggleFoot}
        />
      );
    }
  }

  let picture;
  if (videoGenerating && VideoProgress) picture = <VideoProgress />;
  else if (resultLoading) picture = <p className={styles.stageText}>{LOADING_RESULT_TEXT}</p>;
  else if (!stage) picture = <p className={styles.stageText}>{loadError?.jobCode === params.resultId ? loadError?.message : NO_IMAGE_TEXT}</p>;
  else {
    picture = (
      <StagePicture
        key={stage}
        address={stage}
        fit={isGarmentMode(view.mode) ? 'contain' : 'cover'}
        onShown={() => rendersResult && reportRender(api, jobCode, true)}
        onFailed={() => rendersResult && reportRender(api, jobCode, false)}
      />
    );
  }

  return (
    <ResultScreenContext.Provider value={screenState}>
      <PinkBackdrop>
        <div className={styles.screen} data-testid="result-screen" data-mode={view.mode} data-video={videoPlays}>
        <ScreenHeader tone="white" name="pc" onBack={back} onHome={home} />
        <h1 className={styles.title}>{t(view.mode === 'recommend' ? 'CHECK_STYLE_SUGGESTION_RESULT' : 'CHECK_FITTING_RESULT')}</h1>
        <ResultQrBox address={qrAddress(outfit, view)} />

        <main className={styles.stage} data-testid="result-stage">
          {picture}
          {videoPlays && !videoGenerating && VideoLayer && <VideoLayer fullScreen={false} />}
          {view.mode === 'recommend' && RecommendControls && <RecommendControls fullScreen={false} />}
          <ThumbnailColumn
            outfit={outfit}
            view={view}
            hasResult={hasResult}
            collapsed={collapsed}
            onCollapse={setCollapsed}
            onModel={() => applyView(tapModelThumbnail(view, hasResult))}
            onGarment={(thumbnail) => applyView(tapGarmentThumbnail(view, thumbnail))}
          />
          <ButtonColumn
            recommend={view.mode === 'recommend'}
            fullScreenDisabled={videoGenerating || !stage}
            tripsDisabled={videoGenerating || isGarmentMode(view.mode)}
            hasModelPicture={Boolean(garmentAddress(outfit.userImage))}
            onFullScreen={() => setFullScreen(true)}
            onMeasure={() => navigate(measureAddress(search))}
            onPersonalColor={personalColor}
            onCloseRecommend={closeRecommend}
            VideoButton={VideoButton}
            RecommendButton={RecommendButton}
          />
          {foot}
          {StyleOverlay && <StyleOverlay />}
        </main>
        <BrandFooter />

        {fullScreen && (
          <FullScreenView picture={stage} whole={isGarmentMode(view.mode)} onClose={() => setFullScreen(false)}>
            {videoPlays && VideoLayer && <VideoLayer fullScreen />}
            {view.mode === 'recommend' && RecommendControls && <RecommendControls fullScreen />}
          </FullScreenView>
        )}
        {Dialogs && <Dialogs />}
        {params.resultId && cardWanted && <PersonalColorAutoSaveCard jobFittingId={params.resultId} />}
        </div>
      </PinkBackdrop>
    </ResultScreenContext.Provider>
  );
}

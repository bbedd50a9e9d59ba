import { lazy, Suspense, useEffect } from 'react';
import { Route, Switch, useLocation } from 'wouter';
import { DesignCanvas } from './canvas/DesignCanvas';
import { InactivityWatcher } from './inactivity/InactivityWatcher';
import { NetworkStatusProvider } from './network/NetworkStatusProvider';
import { ROUTES, titleFor } from './routes';
import { ErrorCatcher, ScreensCatcher } from './screens/ErrorCatcher';
import { startOperatorServices } from '../operator/heartbeat';
import '../operator/settings/registerOperatorPanel';
import '../capture/registerCapture';
// The personal-colour record joins the visit's stores at start, so a new visit always clears the last analysis.
import '../analysis/personalColor/personalColorStore';
// The measuring store joins the visit's stores at start, so a new visit always clears the last measurement.
import '../analysis/measure/measureStore';
import { CaptureScreenRoute } from '../capture/captureScreenRoute';
import { NotFoundPage } from './screens/NotFoundPage';
import { SettingsPanelSlot } from './settingsPanel';
import { GlobalSoundHandler } from './sound/GlobalSoundHandler';
import { StandbyPageView } from './standby/StandbyPageView';
import { useLanguageStore } from './stores/languageStore';

// Standby is the first screen shown; everything else loads on the way.
const HomePageView = lazy(() => import('./home/HomePageView').then((m) => ({ default: m.HomePageView })));
// The update notice stays up over every screen once the operator has asked for an update.
const UpdateNotice = lazy(() => import('../operator/update/UpdateDialogs').then((m) => ({ default: m.UpdateNotice })));
const LoginScreen = lazy(() => import('../operator/login/LoginScreen').then((m) => ({ default: m.LoginScreen })));
const PersonalColorScreen = lazy(() =>
  import('../analysis/personalColor/PersonalColorScreen').then((m) => ({ default: m.PersonalColorScreen })),
);
const MeasurePageView = lazy(() => import('../analysis/measure/MeasurePageView').then((m) => ({ default: m.MeasurePageView })));
const SelectionScreen = lazy(() => import('../fitting/selection/SelectionScreen').then((m) => ({ default: m.SelectionScreen })));
const FittingScreen = lazy(() => import('../fitting/screen/FittingScreen').then((m) => ({ default: m.FittingScreen })));
const ResultScreen = lazy(() => import('../fitting/result/ResultScreen').then((m) => ({ default: m.ResultScreen })));

function DocumentTitleAndLanguage() {
  const [path] = useLocation();
  const language = useLanguageStore((s) => s.language);
  useEffect(() => {
    document.title = titleFor(path);
  }, [path]);
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);
  return null;
}

function Screens() {
  return (
    <Suspense fallback={null}>
      <Switch>
        <Route path={ROUTES.standby.path} component={StandbyPageView} />
        <Route path={ROUTES.home.path} component={HomePageView} />
        <Route path={ROUTES.login.path} component={LoginScreen} />
        <Route path={ROUTES.camera.path} component={CaptureScreenRoute} />
        <Route path={ROUTES.selection.path} component={SelectionScreen} />
        <Route path={ROUTES.measure.path} component={MeasurePageView} />
        <Route path={ROUTES.personalColor.path} component={PersonalColorScreen} />
        <Route path={ROUTES.fitting.path} component={FittingScreen} />
        <Route path={ROUTES.result.path}>
          <ResultScreen />
        </Route>
        <Route component={NotFoundPage} />
      </Switch>
    </Suspense>
  );
}

/** The frame every screen sits in: canvas, network overlay, inactivity return, sound handlers and the failure catcher. */
export function FrameApp() {
  useEffect(() => startOperatorServices(), []);
  return (
    <DesignCanvas>
      <DocumentTitleAndLanguage />
      <NetworkStatusProvider>
        <InactivityWatcher>
          <GlobalSoundHandler />
          {/* A notice that fails to load or to build is left out; the screens go on. */}
          <ErrorCatcher quiet>
            <Suspense fallback={null}>
              <UpdateNotice />
            </Suspense>
          </ErrorCatcher>
          <ScreensCatcher>
            <Screens />
            <SettingsPanelSlot />
          </ScreensCatcher>
        </InactivityWatcher>
      </NetworkStatusProvider>
    </DesignCanvas>
  );
}

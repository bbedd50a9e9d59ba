// The capture screen's code is split off from the first load and fetched
// ahead on standby and home. Once fetched it is drawn at once: a lazy screen
// would still suspend on its first drawing, and React holds back a revealed
// suspense boundary for about 300 ms, which is most of the wait for the live
// picture on arrival.

import { lazy } from 'react';

type CaptureScreenModule = typeof import('./screen/CaptureScreen');

let loaded: CaptureScreenModule | null = null;
let loading: Promise<CaptureScreenModule> | null = null;

/** Fetches the capture screen's code once; a failed fetch is tried again on the next call. */
export function loadCaptureScreen(): Promise<CaptureScreenModule> {
  loading ??= import('./screen/CaptureScreen').then(
    (module) => (loaded = module),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

const LazyCaptureScreen = lazy(() => loadCaptureScreen().then((m) => ({ default: m.CaptureScreen })));

/** The "/camera" route: drawn at once when its code is here, else loaded first. */
export function CaptureScreenRoute() {
  return loaded ? <loaded.CaptureScreen /> : <LazyCaptureScreen />;
}

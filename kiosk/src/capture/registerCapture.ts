// Plugs the capture modules into the frame: the standby screen pre-loads the
// hand detector, the home screen pre-opens the camera, both fetch the capture
// screen's code so that it shows at once, and the camera is given back
// whenever the kiosk stops being active (hidden or in the background).

import { setCameraPrewarm, setHandWorkerPrewarm } from '../frame/prewarm';
import { useSoundStore } from '../frame/sound/soundStore';
import { prewarmCameraStream, releaseGlobalCameraStream } from './camera';
import { loadCaptureScreen } from './captureScreenRoute';
import { prewarmHandWorker } from './hands/handWorker';

setHandWorkerPrewarm(() => {
  void loadCaptureScreen().catch(() => {}); // a failed fetch is tried again on entry
  return prewarmHandWorker();
});
setCameraPrewarm(() => {
  void loadCaptureScreen().catch(() => {});
  return prewarmCameraStream();
});

useSoundStore.subscribe((sound, previous) => {
  if (previous.isAppActive && !sound.isAppActive) releaseGlobalCameraStream();
});

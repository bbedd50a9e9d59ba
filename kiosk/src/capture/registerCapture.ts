// Plugs the capture modules into the frame: the standby screen pre-loads the
// hand detector, the home screen pre-opens the camera, and the camera is given
// back whenever the kiosk stops being active (hidden or in the background).

import { setCameraPrewarm, setHandWorkerPrewarm } from '../frame/prewarm';
import { useSoundStore } from '../frame/sound/soundStore';
import { prewarmCameraStream, releaseGlobalCameraStream } from './camera';
import { prewarmHandWorker } from './hands/handWorker';

setHandWorkerPrewarm(prewarmHandWorker);
setCameraPrewarm(prewarmCameraStream);

useSoundStore.subscribe((sound, previous) => {
  if (previous.isAppActive && !sound.isAppActive) releaseGlobalCameraStream();
});

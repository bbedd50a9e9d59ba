// The shared camera: settings, stream, live view, still photo and camera list.

export { OpenCamera, type OpenCameraHandle, type OpenCameraProps } from './OpenCamera';
export { CameraAlignmentView } from './CameraAlignmentView';
export { type CaptureResult, takeStillPhoto } from './stillPhoto';
export {
  getGlobalCameraStream, releaseGlobalCameraStream, prewarmCameraStream, isOpeningSuperseded, CameraOpeningSuperseded,
  REOPEN_PAUSE_MS,
} from './sharedStream';
export { openCameraStream, SUBSTITUTE_DEVICE_ID, SUBSTITUTE_LABEL, type OpenedStream, type OpenCameraOptions } from './openCameraStream';
export { buildVideoConstraints } from './constraints';
export { computeCaptureGeometry, isQuarterTurn, type AspectRatio, type CaptureGeometry } from './geometry';
export { buildCameraOptions, listCameraDevices, type CameraOption } from './cameraList';
export { setCameraMedia, type CameraMedia } from './media';
export {
  useCameraSettings, normaliseRotation, DEFAULT_CAMERA_SETTINGS, CAMERA_SETTINGS_STORAGE_KEY,
  type CameraSettings, type CameraSettingsStore, type Rotation,
} from './cameraSettings';

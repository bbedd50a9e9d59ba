// The web engine's media facilities the camera code uses, gathered in one
// place so that they can be replaced (tests give fake cameras here).

export interface CameraMedia {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  enumerateDevices(): Promise<MediaDeviceInfo[]>;
  /** The black stand-in picture used when no camera opens. */
  createSubstituteStream(): MediaStream;
  sleep(ms: number): Promise<void>;
  now(): number;
}

export const SUBSTITUTE_WIDTH = 1080;
export const SUBSTITUTE_HEIGHT = 1920;
export const SUBSTITUTE_FRAME_RATE = 30;

function mediaDevices(): MediaDevices {
  const devices = globalThis.navigator?.mediaDevices;
  if (!devices) throw new Error('Media capture is not available');
  return devices;
}

/** A black 1080 × 1920 canvas captured at 30 frames per second. */
function blackCanvasStream(): MediaStream {
  const canvas = document.createElement('canvas');
  canvas.width = SUBSTITUTE_WIDTH;
  canvas.height = SUBSTITUTE_HEIGHT;
  const stream = canvas.captureStream(SUBSTITUTE_FRAME_RATE);
  // Painted after the capture starts, so that the stream has a first frame to deliver.
  const context = canvas.getContext('2d');
  if (context) {
    context.fillStyle = '#000000';
    context.fillRect(0, 0, SUBSTITUTE_WIDTH, SUBSTITUTE_HEIGHT);
  }
  return stream;
}

const browserMedia: CameraMedia = {
  getUserMedia: (constraints) => mediaDevices().getUserMedia(constraints),
  enumerateDevices: () => mediaDevices().enumerateDevices(),
  createSubstituteStream: blackCanvasStream,
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  now: () => Date.now(),
};

let current: CameraMedia = browserMedia;

export function cameraMedia(): CameraMedia {
  return current;
}

/** Replaces some of the media facilities; `null` restores the web engine's own. */
export function setCameraMedia(media: Partial<CameraMedia> | null): void {
  current = media ? { ...browserMedia, ...media } : browserMedia;
}

export function stopStream(stream: MediaStream | null | undefined): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

/** The stream still delivers pictures: at least one of its tracks is live. */
export function isStreamLive(stream: MediaStream): boolean {
  return stream.getTracks().some((track) => track.readyState === 'live');
}

/** The media devices, after a plain video stream has been opened and stopped when no camera label was visible (labels stay hidden until camera permission is granted). */
export async function listDevicesWithLabels(onPermissionFailure: (error: unknown) => void): Promise<MediaDeviceInfo[]> {
  const media = cameraMedia();
  const devices = await media.enumerateDevices();
  if (videoInputs(devices).some((device) => device.label)) return devices;
  try {
    stopStream(await media.getUserMedia({ video: true, audio: false }));
  } catch (error) {
    onPermissionFailure(error);
  }
  return media.enumerateDevices();
}

export function videoInputs(devices: readonly MediaDeviceInfo[]): MediaDeviceInfo[] {
  return devices.filter((device) => device.kind === 'videoinput');
}

import { act, cleanup, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSoundStore } from '../../frame/sound/soundStore';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../frame/stores/settingsStore';
import { useCameraSettings } from './cameraSettings';
import { fakeMedia, liveStreams, refusal, type FakeMedia } from './fakeCamera';
import { setCameraMedia } from './media';
import { OpenCamera, type OpenCameraHandle } from './OpenCamera';
import { releaseGlobalCameraStream, resetSharedCameraState } from './sharedStream';

/** Resize observers the test reports sizes to. */
const observers = new Set<(width: number, height: number) => void>();
class TestResizeObserver {
  constructor(private readonly callback: ResizeObserverCallback) {}
  private report = (width: number, height: number) =>
    this.callback([{ contentRect: { width, height } } as ResizeObserverEntry], this as unknown as ResizeObserver);
  observe() {
    observers.add(this.report);
  }
  disconnect() {
    observers.delete(this.report);
  }
  unobserve() {}
}
const resize = (width: number, height: number) => act(async () => observers.forEach((report) => report(width, height)));

let media: FakeMedia;
const cam = { width: 1920, height: 1080, deviceId: 'front', label: 'Front' };
const video = () => screen.getByTestId('open-camera-video') as HTMLVideoElement;

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', TestResizeObserver);
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  resetSharedCameraState();
  useSettingsStore.setState({ ...DEFAULT_SETTINGS });
  useSoundStore.setState({ isAppActive: true });
  useCameraSettings.setState({ rotation: 270, isMirrored: true });
  media = fakeMedia([cam, cam]);
  setCameraMedia(media);
});
afterEach(() => {
  cleanup();
  releaseGlobalCameraStream();
  setCameraMedia(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('OpenCamera', () => {
  it('asks for the camera once it has a size, and again when the camera is unplugged', async () => {
    render(<OpenCamera />);
    await act(async () => {});
    expect(media.asked).toHaveLength(0);

    await resize(1080, 1920);
    expect(video().srcObject).toBe(media.streams[0]);
    expect(video().style.transform).toBe('translate(-50%, -50%) scaleX(-1) rotate(270deg)');

    await act(async () => media.streams[0].track.end());
    expect(media.asked).toHaveLength(2);
    expect(video().srcObject).toBe(media.streams[1]);
  });

  it('drops the picture and gives the camera back while the kiosk is inactive, and opens it again after', async () => {
    render(<OpenCamera />);
    await resize(1080, 1920);
    await act(async () => useSoundStore.setState({ isAppActive: false }));
    expect(video().srcObject).toBeNull();
    expect(liveStreams(media)).toEqual([]);

    await act(async () => useSoundStore.setState({ isAppActive: true }));
    expect(video().srcObject).toBe(media.streams[1]);
  });

  it('stays black and says so when the camera is held by another program', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    media.answers = [refusal('NotReadableError')];
    render(<OpenCamera />);
    await resize(1080, 1920);
    expect(video().srcObject).toBeNull();
    expect(error).toHaveBeenCalledWith('[OpenCamera] Failed to start camera:', expect.objectContaining({ name: 'NotReadableError' }));
  });

  it('hands out its video element and takes nothing without a picture to draw', async () => {
    const ref = createRef<OpenCameraHandle>();
    render(<OpenCamera ref={ref} aspectRatio="3:4" />);
    expect(ref.current?.video).toBe(video());
    // happy-dom has no 2D canvas context: the photo is refused, not faked.
    expect(await ref.current?.capture()).toBeNull();
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../frame/stores/settingsStore';
import { fakeMedia, later, liveStreams, refusal, type FakeAnswer, type FakeCameraSpec, type FakeMedia } from './fakeCamera';
import { setCameraMedia } from './media';
import {
  REOPEN_PAUSE_MS, getGlobalCameraStream, isOpeningSuperseded, releaseGlobalCameraStream, resetSharedCameraState,
} from './sharedStream';

let media: FakeMedia;
const use = (answers: FakeAnswer[]) => {
  media = fakeMedia(answers);
  setCameraMedia(media);
};
const cam = (deviceId: string, label = deviceId): FakeCameraSpec => ({ width: 1920, height: 1080, deviceId, label });
const askedDevice = (index: number) => (media.asked[index].video as MediaTrackConstraints).deviceId;
const settings = () => useSettingsStore.getState();

beforeEach(() => {
  resetSharedCameraState();
  useSettingsStore.setState({ ...DEFAULT_SETTINGS });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  releaseGlobalCameraStream();
  setCameraMedia(null);
  vi.restoreAllMocks();
});

describe('the shared camera stream', () => {
  it('is opened once for simultaneous callers and reused afterwards; the default camera\'s id becomes the choice', async () => {
    use([cam('front')]);
    const [a, b] = await Promise.all([getGlobalCameraStream('[A]'), getGlobalCameraStream('[B]')]);
    expect(a).toBe(b);
    expect(await getGlobalCameraStream('[C]')).toBe(a);
    expect(media.asked).toHaveLength(1);
    expect(media.sleeps).toEqual([]);
    expect(settings().selectedCameraId).toBe('front');
    expect(settings().selectedCameraLabel).toBeNull();
  });

  it('switches cameras: the old stream is stopped and the new one opened after the pause', async () => {
    use([cam('front'), cam('side')]);
    const first = await getGlobalCameraStream('[A]');
    settings().setSelectedCameraId('side');
    const second = await getGlobalCameraStream('[A]');
    expect(second).not.toBe(first);
    expect(liveStreams(media)).toEqual([second]);
    expect(askedDevice(1)).toEqual({ exact: 'side' });
    expect(media.sleeps).toEqual([REOPEN_PAUSE_MS]);
  });

  it('opens again without a pause when the camera was unplugged', async () => {
    use([cam('front'), cam('front')]);
    await getGlobalCameraStream('[A]');
    media.streams[0].track.end();
    const again = await getGlobalCameraStream('[A]');
    expect(again).toBe(media.streams[1]);
    expect(media.sleeps).toEqual([]);
  });

  it('after a release, waits out the rest of the pause before opening', async () => {
    use([cam('front'), cam('front')]);
    await getGlobalCameraStream('[A]');
    releaseGlobalCameraStream();
    expect(liveStreams(media)).toEqual([]);
    media.clock += 120;
    await getGlobalCameraStream('[A]');
    expect(media.sleeps).toEqual([REOPEN_PAUSE_MS - 120]);
  });

  it('an opening superseded by a release leaves no camera running and its callers are told', async () => {
    const slow = later<FakeCameraSpec>();
    use([slow.promise, cam('front')]);
    const pending = getGlobalCameraStream('[A]');
    const shared = getGlobalCameraStream('[B]');
    await vi.waitFor(() => expect(media.asked).toHaveLength(1));
    releaseGlobalCameraStream();
    slow.resolve(cam('front'));
    for (const caller of [pending, shared]) await expect(caller).rejects.toSatisfy(isOpeningSuperseded);
    expect(liveStreams(media)).toEqual([]);

    const fresh = await getGlobalCameraStream('[A]');
    expect(liveStreams(media)).toEqual([fresh]);
  });

  it('an opening for another camera wins: the older one, arriving last, is stopped and does not replace it', async () => {
    const slow = later<FakeCameraSpec>();
    use([slow.promise, cam('side')]);
    settings().setSelectedCameraId('front');
    const older = getGlobalCameraStream('[A]');
    await vi.waitFor(() => expect(media.asked).toHaveLength(1));
    settings().setSelectedCameraId('side');
    const newer = await getGlobalCameraStream('[B]');
    slow.resolve(cam('front'));
    await expect(older).rejects.toSatisfy(isOpeningSuperseded);

    expect(liveStreams(media)).toEqual([newer]);
    expect(await getGlobalCameraStream('[C]')).toBe(newer);
    expect(media.asked).toHaveLength(2);
  });

  it('a failed opening reaches the caller and the next call tries again', async () => {
    use([refusal('NotReadableError'), cam('front')]);
    await expect(getGlobalCameraStream('[A]')).rejects.toMatchObject({ name: 'NotReadableError' });
    const stream = await getGlobalCameraStream('[A]');
    expect(liveStreams(media)).toEqual([stream]);
  });
});

describe('finding the chosen camera again by its label', () => {
  const usb = { deviceId: 'usb-new', label: 'Studio Cam' };

  it.each([
    ['re-plugged under a new id: the id follows', [usb], [usb], 'usb-new', 'Studio Cam', { exact: 'usb-new' }],
    ['labels shown only after permission: found then', [{ deviceId: 'usb-new' }], [usb], 'usb-new', 'Studio Cam', { exact: 'usb-new' }],
    ['not connected: the choice is cleared', [{ deviceId: 'x', label: 'Other' }], undefined, 'front', null, undefined],
    ['labels stay hidden: the stored choice is used', [{ deviceId: 'x' }], undefined, 'usb-old', 'Studio Cam', { exact: 'usb-old' }],
  ] as const)('%s', async (_name, devices, afterPermission, id, label, asked) => {
    use([cam(id)]);
    media.devices = [...devices];
    media.devicesAfterPermission = afterPermission && [...afterPermission];
    useSettingsStore.setState({ selectedCameraId: 'usb-old', selectedCameraLabel: 'Studio Cam' });

    await getGlobalCameraStream('[A]');
    expect(settings()).toMatchObject({ selectedCameraId: id, selectedCameraLabel: label });
    expect(askedDevice(media.asked.length - 1)).toEqual(asked);
  });
});

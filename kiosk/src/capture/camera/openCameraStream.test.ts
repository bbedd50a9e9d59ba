import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../frame/stores/settingsStore';
import { buildVideoConstraints } from './constraints';
import { fakeMedia, liveStreams, refusal, type FakeAnswer, type FakeMedia } from './fakeCamera';
import { setCameraMedia } from './media';
import { openCameraStream } from './openCameraStream';

let media: FakeMedia;
const use = (answers: FakeAnswer[]) => {
  media = fakeMedia(answers);
  setCameraMedia(media);
};

beforeEach(() => {
  useSettingsStore.setState({ ...DEFAULT_SETTINGS });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  setCameraMedia(null);
  vi.restoreAllMocks();
});

describe('buildVideoConstraints', () => {
  it.each<[string, Parameters<typeof buildVideoConstraints>, MediaTrackConstraints]>([
    ['ideal size only', [1920, 1080], { width: { ideal: 1920 }, height: { ideal: 1080 } }],
    [
      'frame rate, facing mode and exact device',
      [1280, 720, 15, 'environment', false, 'cam-1'],
      { width: { ideal: 1280 }, height: { ideal: 720 }, frameRate: { ideal: 15 }, facingMode: { ideal: 'environment' }, deviceId: { exact: 'cam-1' } },
    ],
    [
      'exact size, device as a preference',
      [3840, 2160, undefined, undefined, true, 'cam-1', false],
      { width: { exact: 3840 }, height: { exact: 2160 }, deviceId: { ideal: 'cam-1' } },
    ],
  ])('%s', (_name, args, expected) => {
    expect(buildVideoConstraints(...args)).toEqual(expected);
  });
});

const fhd = (extra = {}) => ({ width: 1920, height: 1080, deviceId: 'default-cam', label: 'Front Cam', ...extra });
const size = (width: number, height: number) => ({ width, height, deviceId: 'small-cam', label: 'Small Cam' });
const videoOf = (constraints: MediaStreamConstraints) => constraints.video as MediaTrackConstraints;

describe('openCameraStream', () => {
  it.each<{
    name: string;
    chosen?: string;
    answers: FakeAnswer[];
    tries: number;
    size: [number, number];
    label: string;
  }>([
    {
      name: 'a camera able to do 4K is raised to it at once and the first try ends the search',
      answers: [fhd({ maxWidth: 3840, maxHeight: 2160 })],
      tries: 1,
      size: [3840, 2160],
      label: 'Front Cam',
    },
    {
      name: 'a 720p camera goes through all six tries and keeps the largest picture',
      answers: [size(640, 480), size(1280, 720), size(960, 540), size(640, 360), size(1280, 720), size(800, 600)],
      tries: 6,
      size: [1280, 720],
      label: 'Small Cam',
    },
    {
      name: 'a chosen camera opening at 720p on its second try is used at that size',
      chosen: 'usb-2',
      answers: [refusal('OverconstrainedError'), { width: 1280, height: 720, deviceId: 'usb-2', label: 'USB', maxWidth: 1920, maxHeight: 1080 }],
      tries: 2,
      size: [1280, 720],
      label: 'USB',
    },
    {
      name: 'no camera at all gives the black stand-in',
      answers: [],
      tries: 6,
      size: [1080, 1920],
      label: 'Mock Camera',
    },
    {
      name: 'a chosen camera that is gone, with no camera at all: the default camera twice, then the stand-in',
      chosen: 'gone',
      answers: [],
      tries: 2 + 6 + 6,
      size: [1080, 1920],
      label: 'Mock Camera',
    },
  ])('$name', async ({ chosen, answers, tries, size: [width, height], label }) => {
    use(answers);
    const opened = await openCameraStream(chosen ? { deviceId: chosen } : {});

    expect(media.asked).toHaveLength(tries);
    expect(opened.settings).toMatchObject({ width, height });
    expect(opened.area).toBe(width * height);
    expect(opened.label).toBe(label);
    expect(media.asked.every((c) => c.audio === false)).toBe(true);
    // Only the stream handed back is still running.
    expect(liveStreams(media)).toEqual([opened.stream]);
  });

  it('asks in the documented order: three sizes without a frame rate, then the same at 15 per second', async () => {
    use([]);
    await openCameraStream();
    expect(media.asked.map((c) => [videoOf(c).width, videoOf(c).height, videoOf(c).frameRate])).toEqual([
      [{ ideal: 1920 }, { ideal: 1080 }, undefined],
      [{ ideal: 1080 }, { ideal: 1920 }, undefined],
      [{ ideal: 1280 }, { ideal: 720 }, undefined],
      [{ ideal: 1920 }, { ideal: 1080 }, { ideal: 15 }],
      [{ ideal: 1080 }, { ideal: 1920 }, { ideal: 15 }],
      [{ ideal: 1280 }, { ideal: 720 }, { ideal: 15 }],
    ]);
  });

  it('a chosen camera is not pushed beyond the size it opened at', async () => {
    use([{ width: 1280, height: 720, deviceId: 'usb-2', maxWidth: 3840, maxHeight: 2160 }]);
    const opened = await openCameraStream({ deviceId: 'usb-2' });
    expect(opened.area).toBe(1280 * 720);
    expect(media.streams[0].track.applied).toEqual([]);
    expect(videoOf(media.asked[0]).deviceId).toEqual({ exact: 'usb-2' });
  });

  it('a camera held by another program fails the opening at once and leaves nothing running', async () => {
    use([size(640, 480), refusal('NotReadableError'), size(1280, 720)]);
    await expect(openCameraStream()).rejects.toMatchObject({ name: 'NotReadableError' });
    expect(media.asked).toHaveLength(2);
    expect(liveStreams(media)).toEqual([]);
  });

  it.each([
    ['granted as exact', undefined, [{ exact: 1920 }], 1920 * 1080],
    ['refused as exact, granted as ideal', 'exact', [{ exact: 1920 }, { ideal: 1920 }], 1920 * 1080],
    ['refused both ways: the opened size stays', 'all', [{ exact: 1920 }, { ideal: 1920 }], 1280 * 720],
  ] as const)('raising to the capability: %s', async (_name, refuses, asked, area) => {
    use([{ width: 1280, height: 720, maxWidth: 1920, maxHeight: 1080, refuses }, size(640, 360), size(640, 360)]);
    const opened = await openCameraStream();
    expect(media.streams[0].track.applied.map((c) => c.width)).toEqual(asked);
    expect(opened.area).toBe(area);
  });

  it('the choice follows what was opened: a failed chosen camera is forgotten, another reported id is stored', async () => {
    useSettingsStore.setState({ selectedCameraId: 'usb-9', selectedCameraLabel: 'Old USB' });
    use([refusal('OverconstrainedError'), refusal('NotFoundError'), fhd()]);
    await openCameraStream({ deviceId: 'usb-9' });
    expect(useSettingsStore.getState()).toMatchObject({ selectedCameraId: 'default-cam', selectedCameraLabel: null });

    useSettingsStore.setState({ selectedCameraId: 'gone', selectedCameraLabel: 'Gone' });
    use([]);
    const opened = await openCameraStream({ deviceId: 'gone' });
    expect(opened.deviceId).toBe('mock');
    expect(useSettingsStore.getState()).toMatchObject({ selectedCameraId: null, selectedCameraLabel: null });
    // The retry after the stand-in faces the environment.
    expect(media.asked.slice(8).every((c) => videoOf(c).facingMode !== undefined)).toBe(true);
    expect(videoOf(media.asked[8]).facingMode).toEqual({ ideal: 'environment' });
  });
});

// Fake cameras for tests: streams and tracks that behave as the web engine's
// do for the calls the camera code makes, and media facilities that answer
// each `getUserMedia` with the next scripted answer.

import type { CameraMedia } from './media';

export interface FakeCameraSpec {
  width: number;
  height: number;
  deviceId?: string;
  label?: string;
  /** Largest size the camera offers; `applyConstraints` grants up to it. */
  maxWidth?: number;
  maxHeight?: number;
  /** Refuses changes asked as exact sizes, or every change. */
  refuses?: 'exact' | 'all';
}

/** One scripted answer: a camera, a refusal, or a later answer (a promise). */
export type FakeAnswer = FakeCameraSpec | Error | Promise<FakeCameraSpec | Error>;

export class FakeTrack extends EventTarget {
  readonly kind = 'video';
  readyState: MediaStreamTrackState = 'live';
  readonly applied: MediaTrackConstraints[] = [];
  private settings: MediaTrackSettings;

  constructor(private readonly spec: FakeCameraSpec) {
    super();
    this.settings = { width: spec.width, height: spec.height, deviceId: spec.deviceId };
  }

  get label() {
    return this.spec.label ?? '';
  }

  getSettings(): MediaTrackSettings {
    return { ...this.settings };
  }

  getCapabilities(): MediaTrackCapabilities {
    const { maxWidth, maxHeight } = this.spec;
    return maxWidth && maxHeight ? { width: { min: 1, max: maxWidth }, height: { min: 1, max: maxHeight } } : {};
  }

  async applyConstraints(constraints: MediaTrackConstraints): Promise<void> {
    this.applied.push(constraints);
    const exact = typeof constraints.width === 'object' && constraints.width.exact !== undefined;
    if (this.spec.refuses === 'all' || (this.spec.refuses === 'exact' && exact)) {
      throw Object.assign(new Error('Refused'), { name: 'OverconstrainedError' });
    }
    const size = (value: MediaTrackConstraints['width']) => (typeof value === 'object' ? (value.exact ?? value.ideal) : value) as number;
    const width = size(constraints.width);
    const height = size(constraints.height);
    if (width > (this.spec.maxWidth ?? this.spec.width) || height > (this.spec.maxHeight ?? this.spec.height)) {
      throw Object.assign(new Error('Over the camera'), { name: 'OverconstrainedError' });
    }
    this.settings = { ...this.settings, width, height };
  }

  stop() {
    this.readyState = 'ended';
  }

  /** The camera goes away (unplugged): the track ends and says so. */
  end() {
    this.readyState = 'ended';
    this.dispatchEvent(new Event('ended'));
  }
}

/** The page's own MediaStream where there is one, so that a video element accepts the fake. */
const StreamBase = (globalThis.MediaStream ?? class {}) as unknown as new () => object;

export class FakeStream extends StreamBase {
  constructor(readonly track: FakeTrack) {
    super();
  }
  get live() {
    return this.track.readyState === 'live';
  }
  getTracks() {
    return [this.track];
  }
  getVideoTracks() {
    return [this.track];
  }
}

export const refusal = (name: string) => Object.assign(new Error(name), { name });

export interface FakeMedia extends CameraMedia {
  /** Constraints of every `getUserMedia` call, in order. */
  readonly asked: MediaStreamConstraints[];
  /** Every stream handed out, in order. */
  readonly streams: FakeStream[];
  readonly sleeps: number[];
  answers: FakeAnswer[];
  devices: Partial<MediaDeviceInfo>[];
  /** Devices listed after a plain stream has been opened (permission granted); `devices` before. */
  devicesAfterPermission?: Partial<MediaDeviceInfo>[];
  clock: number;
  /** Plain permission requests (`video: true`) are refused. */
  permissionRefused?: boolean;
}

/** Media facilities that answer from `answers` (refusing with NotFoundError when they run out). */
export function fakeMedia(answers: FakeAnswer[] = []): FakeMedia {
  let permitted = false;
  const media: FakeMedia = {
    asked: [],
    streams: [],
    sleeps: [],
    answers,
    devices: [],
    clock: 1_000_000,
    async getUserMedia(constraints) {
      if (constraints.video === true) {
        // A plain request for permission: answered by any camera, outside the script.
        if (media.permissionRefused) throw refusal('NotAllowedError');
        permitted = true;
        return new FakeStream(new FakeTrack({ width: 640, height: 480 })) as unknown as MediaStream;
      }
      media.asked.push(constraints);
      const answer = await (media.answers.shift() ?? refusal('NotFoundError'));
      if (answer instanceof Error) throw answer;
      permitted = true;
      const stream = new FakeStream(new FakeTrack(answer));
      media.streams.push(stream);
      return stream as unknown as MediaStream;
    },
    async enumerateDevices() {
      const listed = permitted && media.devicesAfterPermission ? media.devicesAfterPermission : media.devices;
      return listed.map((device) => ({ kind: 'videoinput', label: '', deviceId: '', groupId: '', ...device }) as MediaDeviceInfo);
    },
    createSubstituteStream() {
      const stream = new FakeStream(new FakeTrack({ width: 1080, height: 1920, label: 'Mock Camera' }));
      media.streams.push(stream);
      return stream as unknown as MediaStream;
    },
    async sleep(ms) {
      media.sleeps.push(ms);
      media.clock += ms;
    },
    now: () => media.clock,
  };
  return media;
}

/** A promise with its settle functions, for answers that arrive later. */
export function later<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

export const liveStreams = (media: FakeMedia) => media.streams.filter((stream) => stream.live);

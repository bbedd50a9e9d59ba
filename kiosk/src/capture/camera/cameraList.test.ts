import { describe, expect, it } from 'vitest';
import { buildCameraOptions } from './cameraList';

const input = (deviceId: string, label = '') => ({ kind: 'videoinput', deviceId, label, groupId: '' }) as MediaDeviceInfo;
const mic = { kind: 'audioinput', deviceId: 'mic', label: 'Microphone', groupId: '' } as MediaDeviceInfo;

describe('buildCameraOptions', () => {
  it.each([
    [
      'virtual and OBS cameras are dropped, OBSBOT kept',
      [input('a', 'HD Webcam'), input('b', 'OBS Virtual Camera'), input('c', 'obs-cam'), input('d', 'OBSBOT Tiny 2'), input('e', 'Virtual Cam X'), mic],
      ['a:HD Webcam', 'd:OBSBOT Tiny 2'],
    ],
    ['only virtual cameras: all are kept', [input('b', 'OBS Virtual Camera'), input('e', 'XSplit VirtualCam')], ['b:OBS Virtual Camera', 'e:XSplit VirtualCam']],
    ['cameras without labels are numbered', [input('a'), input('b')], ['a:Camera 1', 'b:Camera 2']],
    ['no cameras: the default camera only', [], []],
  ])('%s', (_name, devices, expected) => {
    const options = buildCameraOptions(devices, 'Default Camera', 'Camera');
    expect(options[0]).toEqual({ deviceId: null, label: 'Default Camera' });
    expect(options.slice(1).map((o) => `${o.deviceId}:${o.label}`)).toEqual(expected);
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_DETECTION_ZONE, parseDetectionZone, zoneRect } from './zone';

afterEach(() => vi.restoreAllMocks());

describe('the detection zone setting', () => {
  it.each([
    ['0.2,0.3,0.6,0.4', { x: 0.2, y: 0.3, width: 0.6, height: 0.4 }],
    [' 0.1, 0.25 ,0.8,0.5 ', { x: 0.1, y: 0.25, width: 0.8, height: 0.5 }],
    ['0,0,1,1', { x: 0, y: 0, width: 1, height: 1 }],
  ])('reads %j', (text, zone) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(parseDetectionZone(text)).toEqual(zone);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    ['three numbers', '0.2,0.3,0.6'],
    ['five numbers', '0.2,0.3,0.6,0.4,0.1'],
    ['a part that is not a number', '0.2,abc,0.6,0.4'],
    ['an empty part', '0.2,,0.6,0.4'],
    ['an empty setting', ''],
    ['a negative start', '-0.1,0.3,0.6,0.4'],
    ['a zone reaching past the right edge', '0.5,0.3,0.6,0.4'],
    ['a zone of no height', '0.2,0.3,0.6,0'],
    ['an infinite width', '0.2,0.3,Infinity,0.4'],
  ])('refuses %s with a warning naming the setting, and uses the default', (_name, text) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(parseDetectionZone(text)).toEqual(DEFAULT_DETECTION_ZONE);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toContain('HAND_DETECTION_ZONE');
    expect(warn.mock.calls[0][0]).toContain(`"${text}"`);
  });

  it.each([
    [180, { x: 36, y: 96, width: 108, height: 128 }],
    [240, { x: 48, y: 96, width: 144, height: 128 }],
  ])('gives the default zone on a %i x 320 frame in whole pixels', (width, rect) => {
    expect(zoneRect(DEFAULT_DETECTION_ZONE, width, 320)).toEqual(rect);
  });
});

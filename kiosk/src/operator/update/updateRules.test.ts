import { describe, expect, it } from 'vitest';
import {
  isNewerVersion, normaliseUpdateError, NO_DOWNLOAD, tallyDownload, type DownloadEvent,
} from './updateRules';

const run = (events: DownloadEvent[]) => {
  const shown: number[] = [];
  events.reduce((tally, e) => {
    const next = tallyDownload(tally, e);
    shown.push(next.progress);
    return next;
  }, NO_DOWNLOAD);
  return shown;
};
const chunk = (chunkLength: number): DownloadEvent => ({ event: 'Progress', data: { chunkLength } });

describe('download progress', () => {
  it.each<[string, DownloadEvent[], number[]]>([
    ['known size follows the bytes, rounded', [{ event: 'Started', data: { contentLength: 300 } }, chunk(100), chunk(1), chunk(99)], [0, 33, 34, 67]],
    ['known size stays below 100 until finished', [{ event: 'Started', data: { contentLength: 10 } }, chunk(10), chunk(5), { event: 'Finished' }], [0, 99, 99, 100]],
    ['unknown size creeps by 5 up to 95', [{ event: 'Started', data: {} }, ...Array.from({ length: 21 }, () => chunk(1000))], [0, ...Array.from({ length: 21 }, (_, i) => Math.min(95, 5 * (i + 1)))]],
    ['a zero size counts as unknown', [{ event: 'Started', data: { contentLength: 0 } }, chunk(50)], [0, 5]],
    ['a new start begins again', [{ event: 'Started', data: { contentLength: 100 } }, chunk(60), { event: 'Started', data: { contentLength: 100 } }, chunk(10)], [0, 60, 0, 10]],
  ])('%s', (_name, events, expected) => {
    expect(run(events)).toEqual(expected);
  });
});

describe('update failure texts', () => {
  it.each<[string, unknown, string]>([
    ['an error keeps its message', new Error('The signature verification failed'), 'The signature verification failed'],
    ['a text stays as it is', 'Download request failed with status: 404', 'Download request failed with status: 404'],
    ['an object with a message', { message: 'timed out' }, 'timed out'],
    ['the not-desktop phrase becomes the code', new Error('updater: NOT_DESKTOP_APP'), 'NOT_DESKTOP_APP'],
    ['an empty message', new Error(''), 'Failed to update'],
    ['an object without a text message', { message: 42 }, 'Failed to update'],
    ['anything else', 17, 'Failed to update'],
    ['nothing at all', undefined, 'Failed to update'],
  ])('%s', (_name, thrown, expected) => {
    expect(normaliseUpdateError(thrown)).toBe(expected);
  });
});

describe('Android release versions', () => {
  it.each<[string, string, boolean]>([
    ['2.6.4', '2.6.3', true],
    ['v2.6.3', '2.6.3', false],
    ['2.6.2', 'V2.6.3', false],
    ['2.10.0', '2.9.9', true],
    ['2.6.3.1', '2.6.3', true],
    ['2.6', '2.6.0', false],
    ['3.x.0', '2.9.9', true],
    ['2.beta', '2.0', false],
  ])('%s newer than %s: %s', (release, current, newer) => {
    expect(isNewerVersion(release, current)).toBe(newer);
  });
});

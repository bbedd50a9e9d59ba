import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { holdMedia, releaseMedia, STARTING_RELEASE_LIMIT_MS } from './releaseMedia';

/** The media elements' ready states (the test DOM does not name them). */
const ready = { HAVE_NOTHING: 0, HAVE_METADATA: 1, HAVE_CURRENT_DATA: 2, HAVE_ENOUGH_DATA: 4 };

/** A video holding `source` whose player is at `readyState`. */
function video(source: string, readyState: number) {
  const media = document.createElement('video');
  media.setAttribute('src', source);
  Object.defineProperty(media, 'readyState', { value: readyState, configurable: true });
  const pause = vi.spyOn(media, 'pause').mockImplementation(() => {});
  const load = vi.spyOn(media, 'load').mockImplementation(() => {});
  return { media, pause, load, released: () => load.mock.calls.length > 0 && !media.hasAttribute('src') };
}

describe('letting a media element go', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('lets a player that has its first frame go at once', () => {
    const v = video('/a.webm', ready.HAVE_CURRENT_DATA);
    releaseMedia(v.media);
    expect(v.pause).toHaveBeenCalled();
    expect(v.released()).toBe(true);
  });

  it.each(['loadeddata', 'error'])('pauses a starting player and lets it go on %s, not before', (event) => {
    const v = video('/a.webm', ready.HAVE_NOTHING);
    releaseMedia(v.media);
    expect(v.pause).toHaveBeenCalled();
    expect(v.released()).toBe(false);
    vi.advanceTimersByTime(STARTING_RELEASE_LIMIT_MS - 1);
    expect(v.released()).toBe(false);
    v.media.dispatchEvent(new Event(event));
    expect(v.released()).toBe(true);
    expect(v.load).toHaveBeenCalledTimes(1);
  });

  it('lets a player that never starts go after the limit, once', () => {
    const v = video('/a.webm', ready.HAVE_METADATA);
    releaseMedia(v.media);
    releaseMedia(v.media);
    vi.advanceTimersByTime(STARTING_RELEASE_LIMIT_MS);
    expect(v.released()).toBe(true);
    v.media.dispatchEvent(new Event('loadeddata'));
    expect(v.load).toHaveBeenCalledTimes(1);
  });

  it('keeps a starting player that is held again before it starts', () => {
    const v = video('/a.webm', ready.HAVE_NOTHING);
    releaseMedia(v.media);
    const release = holdMedia(v.media, '/a.webm');
    v.media.dispatchEvent(new Event('loadeddata'));
    vi.advanceTimersByTime(STARTING_RELEASE_LIMIT_MS);
    expect(v.media.getAttribute('src')).toBe('/a.webm');
    expect(v.load).not.toHaveBeenCalled();
    Object.defineProperty(v.media, 'readyState', { value: ready.HAVE_ENOUGH_DATA });
    release();
    expect(v.released()).toBe(true);
  });
});

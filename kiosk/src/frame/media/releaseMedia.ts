/**
 * Lets a media element that is going away give up its source: the desktop
 * engine otherwise keeps a whole media pipeline for it until the element is
 * collected, and standby and the result screen make one per video shown.
 *
 * Not while the player is still starting, though. Until its first frame is
 * ready, the engine's media threads wait on this page's thread as they
 * discover the file's streams, and tearing the pipeline down from this thread
 * at that moment waits on them in turn: the page freezes for good. (A video
 * that leaves as soon as it appears does exactly that: the waiting
 * animation's loop when a job ends just after it started.) Such a player is
 * paused at once and let go when its first frame is ready, when it fails, or
 * after `STARTING_RELEASE_LIMIT_MS` at the latest.
 */
export function releaseMedia(media: HTMLMediaElement): void {
  pendingRelease.get(media)?.();
  media.pause();
  if (!isStarting(media)) {
    letGo(media);
    return;
  }
  const done = () => {
    cancel();
    letGo(media);
  };
  const timer = setTimeout(done, STARTING_RELEASE_LIMIT_MS);
  const cancel = () => {
    clearTimeout(timer);
    media.removeEventListener('loadeddata', done);
    media.removeEventListener('error', done);
    pendingRelease.delete(media);
  };
  media.addEventListener('loadeddata', done);
  media.addEventListener('error', done);
  pendingRelease.set(media, cancel);
}

/** The longest a starting player is kept before it is let go all the same. */
export const STARTING_RELEASE_LIMIT_MS = 10_000;

/**
 * A media element on show holds `source`, also when it is shown again after a
 * release (the development build mounts every component twice, and a release
 * may still be waiting for the player to start); returns the release for when
 * it goes away.
 */
export function holdMedia(media: HTMLMediaElement, source: string): () => void {
  pendingRelease.get(media)?.();
  if (media.getAttribute('src') !== source) media.setAttribute('src', source);
  return () => releaseMedia(media);
}

/** Releases waiting for their player to start, by element: each entry cancels its wait. */
const pendingRelease = new WeakMap<HTMLMediaElement, () => void>();

/** The media element's `readyState` once its first frame is ready. */
const HAVE_CURRENT_DATA = 2;

/** Whether the element has a source whose player has not yet got its first frame (nor failed). */
function isStarting(media: HTMLMediaElement): boolean {
  return !!media.getAttribute('src') && !media.error && media.readyState < HAVE_CURRENT_DATA;
}

function letGo(media: HTMLMediaElement): void {
  media.removeAttribute('src');
  media.load();
}

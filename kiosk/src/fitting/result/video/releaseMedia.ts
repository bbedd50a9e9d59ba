/**
 * Lets a media element that is going away give up its source at once: the
 * desktop engine otherwise keeps a whole media pipeline for it until the
 * element is collected, and the result screen makes one per video shown.
 */
export function releaseMedia(media: HTMLMediaElement): void {
  media.pause();
  media.removeAttribute('src');
  media.load();
}

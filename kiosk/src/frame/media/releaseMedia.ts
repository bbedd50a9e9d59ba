/**
 * Lets a media element that is going away give up its source at once: the
 * desktop engine otherwise keeps a whole media pipeline for it until the
 * element is collected, and standby and the result screen make one per video
 * shown.
 */
export function releaseMedia(media: HTMLMediaElement): void {
  media.pause();
  media.removeAttribute('src');
  media.load();
}

/**
 * A media element on show holds `source`, also when it is shown again after a
 * release (the development build mounts every component twice); returns the
 * release for when it goes away.
 */
export function holdMedia(media: HTMLMediaElement, source: string): () => void {
  if (media.getAttribute('src') !== source) media.setAttribute('src', source);
  return () => releaseMedia(media);
}

// Media sources the engine can play.
//
// In the desktop shell the archive is served on the custom scheme "vestora://",
// which the engine's media pipeline cannot read (it plays only http, https and
// blob sources). There every audio and video file is fetched once through the
// page's own loader and played from a `blob:` URL kept for the rest of the run.
// In a browser the archive is served over http and a path plays as it is.

import { isDesktopShell } from '../../backend/host';

const blobUrls = new Map<string, Promise<string>>();

async function fetchAsBlobUrl(path: string): Promise<string> {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  return URL.createObjectURL(await response.blob());
}

/**
 * A URL from which `<audio>`/`<video>` can play the root-relative `path`: the
 * path itself in a browser; in the desktop shell a `blob:` URL of the file,
 * fetched on first request and shared by every later one. Rejects when the file
 * cannot be read; a failed file is fetched again on its next request.
 */
export function playableUrl(path: string): Promise<string> {
  if (!isDesktopShell()) return Promise.resolve(path);
  let url = blobUrls.get(path);
  if (!url) {
    url = fetchAsBlobUrl(path);
    blobUrls.set(path, url);
    url.catch(() => {
      if (blobUrls.get(path) === url) blobUrls.delete(path);
    });
  }
  return url;
}

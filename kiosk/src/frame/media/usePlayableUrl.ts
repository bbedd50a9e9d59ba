import { useEffect, useState } from 'react';
import { playableUrl } from './playableUrl';

/**
 * A playable source for the root-relative media `path` once `wanted` (see
 * `playableUrl`); undefined until then, and when the file cannot be read.
 */
export function usePlayableUrl(path: string, wanted: boolean): string | undefined {
  const [source, setSource] = useState<{ path: string; url: string }>();
  const ready = source?.path === path;
  useEffect(() => {
    if (!wanted || ready) return;
    let live = true;
    playableUrl(path).then(
      (url) => live && setSource({ path, url }),
      (error) => console.warn(`[Media] ${path} unavailable:`, error),
    );
    return () => {
      live = false;
    };
  }, [path, wanted, ready]);
  return ready ? source.url : undefined;
}

import { useEffect } from 'react';
import { makesClickSound, setAppVisible } from './globalSound';
import { useSoundStore } from './soundStore';

/**
 * Installed once by the frame; renders nothing. Plays the click for every tap
 * on a button-like element (seen before any screen handles the click) and
 * silences the kiosk while its window is hidden.
 */
export function GlobalSoundHandler(): null {
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      if (makesClickSound(event.target)) useSoundStore.getState().playClick();
    };
    const onVisibilityChange = () => setAppVisible(document.visibilityState !== 'hidden');
    window.addEventListener('click', onClick, true);
    document.addEventListener('visibilitychange', onVisibilityChange);
    return () => {
      window.removeEventListener('click', onClick, true);
      document.removeEventListener('visibilitychange', onVisibilityChange);
    };
  }, []);
  return null;
}

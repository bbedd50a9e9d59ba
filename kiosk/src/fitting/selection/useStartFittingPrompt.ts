// The spoken nudge to start the fitting: while `active`, the prompt plays
// 3000 ms after that state begins; every touch of the screen stops it and
// waits 3000 ms again.

import { useEffect } from 'react';
import { useSoundStore } from '../../frame/sound/soundStore';

export const START_FITTING_PROMPT_DELAY_MS = 3000;
const PROMPT = 'selection_start_fitting';

export function useStartFittingPrompt(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const wait = () => {
      clearTimeout(timer);
      timer = setTimeout(() => void useSoundStore.getState().playVoice(PROMPT), START_FITTING_PROMPT_DELAY_MS);
    };
    const touched = () => {
      useSoundStore.getState().stopVoice([PROMPT]);
      wait();
    };
    wait();
    window.addEventListener('pointerdown', touched, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('pointerdown', touched, true);
      useSoundStore.getState().stopVoice([PROMPT]);
    };
  }, [active]);
}

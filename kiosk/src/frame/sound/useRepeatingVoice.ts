import { useEffect } from 'react';
import type { VoicePrompt } from './soundFiles';
import { useSoundStore } from './soundStore';

/**
 * While `active`, plays `prompt` after `firstDelayMs`, then again every
 * `intervalMs` until it has played `maxPlays` times (no limit when undefined).
 * An interval of 0 or less plays it once. When it stops being active, or the
 * screen goes away, the timer is cancelled and the prompt, if playing, is
 * stopped.
 */
export function useRepeatingVoice(
  prompt: VoicePrompt,
  active: boolean,
  firstDelayMs: number,
  intervalMs: number,
  maxPlays?: number,
): void {
  useEffect(() => {
    if (!active) return;
    let plays = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const play = () => {
      timer = undefined;
      if (maxPlays !== undefined && plays >= maxPlays) return;
      plays++;
      void useSoundStore.getState().playVoice(prompt);
      if (intervalMs > 0) timer = setTimeout(play, intervalMs);
    };
    timer = setTimeout(play, firstDelayMs);
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      useSoundStore.getState().stopVoice([prompt]);
    };
  }, [prompt, active, firstDelayMs, intervalMs, maxPlays]);
}

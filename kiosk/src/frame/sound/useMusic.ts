import { useEffect, useRef } from 'react';
import { playSound, type SoundHandle } from './audioEngine';
import { useSoundStore } from './soundStore';

/** Music volume under a voice prompt, as a share of the master volume. */
export const MUSIC_DUCKING = 0.3;

interface MusicState {
  /** The loop now sounding or loading; null while paused or stopped. */
  sound: SoundHandle | null;
  /** File of `sound`, or of the place kept in `offset`. */
  file: string;
  /** Where to go on from, in seconds, when it plays again. */
  offset: number;
}

/**
 * Loops `file` while `playing` and the application is active. Nothing is
 * loaded until it first plays. The volume follows the master volume, ducked
 * under voice prompts; mute silences it without pausing. `playing` turning
 * false stops it and goes back to the start; the application going inactive
 * only pauses, so the music resumes where it was.
 */
export function useMusic(file: string, playing: boolean): void {
  const isMuted = useSoundStore((s) => s.isMuted);
  const volume = useSoundStore((s) => s.volume);
  const isVoicePlaying = useSoundStore((s) => s.isVoicePlaying);
  const isAppActive = useSoundStore((s) => s.isAppActive);
  const stateRef = useRef<MusicState>({ sound: null, file, offset: 0 });
  const level = (volume / 100) * (isVoicePlaying ? MUSIC_DUCKING : 1);
  const shouldPlay = playing && isAppActive;
  const levelRef = useRef({ level, isMuted });
  levelRef.current = { level, isMuted };

  useEffect(() => {
    stateRef.current.sound?.setVolume(level);
    stateRef.current.sound?.setMuted(isMuted);
  }, [level, isMuted]);

  useEffect(() => {
    const state = stateRef.current;
    if (state.sound && (!shouldPlay || state.file !== file)) {
      state.offset = playing && state.file === file ? state.sound.position() : 0;
      state.sound.stop();
      state.sound = null;
    }
    if (!playing || state.file !== file) state.offset = 0;
    state.file = file;
    if (!shouldPlay || state.sound) return;
    const sound = playSound(file, {
      loop: true, volume: levelRef.current.level, muted: levelRef.current.isMuted, offset: state.offset,
    });
    state.sound = sound;
    void sound.ended.then((end) => {
      // Refused or not loadable: silent; a later start tries again.
      if (end !== 'stopped' && state.sound === sound) state.sound = null;
    });
  }, [shouldPlay, playing, file]);

  useEffect(
    () => () => {
      const state = stateRef.current;
      state.sound?.stop();
      state.sound = null;
    },
    [],
  );
}

import { useEffect, useRef } from 'react';
import { playableUrl } from '../media/playableUrl';
import { createAudio } from './audioFactory';
import { useSoundStore } from './soundStore';

/** Music volume under a voice prompt, as a share of the master volume. */
export const MUSIC_DUCKING = 0.3;

interface MusicPlayer {
  audio: HTMLAudioElement;
  /** File whose source the player has, or is getting. */
  file: string;
  /** Settles when the player has the source of `file`. */
  source: Promise<void>;
}

/**
 * Loops `file` while `playing` and the application is active. Nothing is
 * loaded until it first plays. The volume follows the master volume, ducked
 * under voice prompts; mute silences it without pausing. `playing` turning
 * false pauses and rewinds; the application going inactive only pauses, so the
 * music resumes where it was.
 */
export function useMusic(file: string, playing: boolean): void {
  const isMuted = useSoundStore((s) => s.isMuted);
  const volume = useSoundStore((s) => s.volume);
  const isVoicePlaying = useSoundStore((s) => s.isVoicePlaying);
  const isAppActive = useSoundStore((s) => s.isAppActive);
  const playerRef = useRef<MusicPlayer | null>(null);
  const level = (volume / 100) * (isVoicePlaying ? MUSIC_DUCKING : 1);
  const shouldPlay = playing && isAppActive;
  const wantedRef = useRef(shouldPlay);
  wantedRef.current = shouldPlay;

  useEffect(() => {
    const player = playerRef.current;
    if (!player) return;
    player.audio.volume = level;
    player.audio.muted = isMuted;
  }, [level, isMuted]);

  useEffect(() => {
    let player = playerRef.current;
    if (!shouldPlay) {
      if (!player) return;
      player.audio.pause();
      if (!playing) player.audio.currentTime = 0;
      return;
    }
    if (!player || player.file !== file) {
      const audio = player?.audio ?? createAudio();
      audio.pause();
      audio.loop = true;
      audio.volume = level;
      audio.muted = isMuted;
      const loading: MusicPlayer = { audio, file, source: Promise.resolve() };
      loading.source = playableUrl(file).then((url) => {
        if (playerRef.current === loading) audio.src = url;
      });
      player = playerRef.current = loading;
    }
    const current = player;
    current.source.then(
      () => {
        if (wantedRef.current && playerRef.current === current) current.audio.play().catch(() => {});
      },
      (error: unknown) => {
        console.warn(`[Sound] Cannot load music ${file}:`, error);
        if (playerRef.current === current) playerRef.current = { ...current, file: '' }; // try again next time
      },
    );
    // Later changes of `level` and `isMuted` are applied by the effect above.
  }, [shouldPlay, playing, file]);

  useEffect(
    () => () => {
      const player = playerRef.current;
      if (!player) return;
      playerRef.current = null;
      player.audio.pause();
      player.audio.removeAttribute('src');
      player.audio.load(); // releases the file
    },
    [],
  );
}

// The sound store: master volume and mute (persisted under
// "vestora-sound-storage"), the activity flag that silences the kiosk while it
// is hidden, the short effects, the countdown effect and the voice channel.
//
// Every sound is a play of the sound engine (audioEngine.ts), which loads each
// file once for the run:
// - three slots per effect file, so quick repeats overlap instead of cutting
//   each other off; a fourth repeat while all three sound restarts the first;
// - one voice channel for every prompt, with a play counter that grows with
//   every start and every stop: the end of a stopped or replaced prompt carries
//   an old number and is ignored.

import { create } from 'zustand';
import { createJSONStorage, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { DEFAULT_LANGUAGE, isLanguageCode, type LanguageCode } from '../i18n';
import { useLanguageStore } from '../stores/languageStore';
import { kioskLocalStorage, persisted } from '../stores/persisted';
import { useSettingsStore } from '../stores/settingsStore';
import { playSound, type SoundHandle } from './audioEngine';
import {
  EFFECT_CLICK, EFFECT_COUNTDOWN, EFFECT_COUNTDOWN_LONG, EFFECT_SHUTTER, voicePath, type VoicePrompt,
} from './soundFiles';

export interface SoundStore {
  isMuted: boolean;
  /** Master volume in percent, an integer from 0 to 100. */
  volume: number;
  /** The application is visible and in front; nothing sounds while it is false. */
  isAppActive: boolean;
  isVoicePlaying: boolean;
  /** The countdown effect now playing. */
  activeCountdown: SoundHandle | null;
  /** The voice prompt now playing. */
  currentVoiceKey: VoicePrompt | null;

  toggleMute(): void;
  setIsMuted(muted: boolean): void;
  /** Rounds and clamps to 0..100; a value that is not a finite number is refused and changes nothing. */
  setVolume(volume: number): void;
  /** Going inactive also stops the countdown and the voice. */
  setIsAppActive(active: boolean): void;
  playClick(): void;
  playShutter(): void;
  /** Starts the countdown effect: the five-second one when `long`, else the short one. */
  playCountdown(long: boolean): void;
  stopCountdown(): void;
  /**
   * Plays a prompt in the current language, cutting off the one now playing.
   * Fulfilled when the prompt ends, fails, is replaced or stopped, and at once
   * when nothing is played (muted, inactive, voice guide off).
   */
  playVoice(prompt: VoicePrompt): Promise<void>;
  /** Stops the current prompt if it is one of `prompts` (any prompt when none are given). */
  stopVoice(prompts?: readonly VoicePrompt[]): void;
}

export const SOUND_STORAGE_KEY = 'vestora-sound-storage';
export const DEFAULT_VOLUME = 50;
const POOL_SIZE = 3;

const clampVolume = (volume: number) => Math.min(100, Math.max(0, Math.round(volume)));

type StoredSound = Partial<SoundStore>;

/** Local storage whose loaded `volume` is brought into range: a number outside 0..100 loads as the default. */
function soundStorage(): PersistStorage<StoredSound> | undefined {
  const base = createJSONStorage<StoredSound>(kioskLocalStorage);
  if (!base) return undefined;
  const checked = (value: StorageValue<StoredSound> | null): StorageValue<StoredSound> | null => {
    const volume: unknown = value?.state?.volume;
    if (typeof volume !== 'number' || !Number.isFinite(volume)) return value; // wrong kinds are dropped on merge
    const fixed = volume >= 0 && volume <= 100 ? Math.round(volume) : DEFAULT_VOLUME;
    if (fixed === volume) return value;
    console.warn(`[Sound] Stored volume ${volume} is out of range; using ${fixed}`);
    return { ...value!, state: { ...value!.state, volume: fixed } };
  };
  return {
    ...base,
    getItem: (name) => {
      const value = base.getItem(name);
      return value && 'then' in value ? Promise.resolve(value).then(checked) : checked(value);
    },
  };
}

// ---- effects -------------------------------------------------------------

/** The sounds of one effect file now or last playing, one per slot. */
const pools = new Map<string, (SoundHandle | null)[]>();
const sounding = new Set<SoundHandle>();

/**
 * Plays `file` in the first free slot of its pool (the first slot, cut off and
 * started again, when all three sound) at volume / 100.
 */
function playPooled(file: string): SoundHandle {
  let pool = pools.get(file);
  if (!pool) pools.set(file, (pool = Array.from({ length: POOL_SIZE }, () => null)));
  let slot = pool.findIndex((handle) => !handle || !sounding.has(handle));
  if (slot < 0) {
    slot = 0;
    pool[0]!.stop();
  }
  const handle = playSound(file, { volume: useSoundStore.getState().volume / 100 });
  pool[slot] = handle;
  sounding.add(handle);
  void handle.ended.then(() => {
    sounding.delete(handle);
    forgetCountdown(handle);
  });
  return handle;
}

/** The countdown effect `handle` is over (ended, stopped, refused, or its file could not be loaded). */
function forgetCountdown(handle: SoundHandle): void {
  if (useSoundStore.getState().activeCountdown === handle) useSoundStore.setState({ activeCountdown: null });
}

function soundAllowed(): boolean {
  const { isMuted, isAppActive } = useSoundStore.getState();
  return !isMuted && isAppActive;
}

function playEffect(file: string): void {
  if (soundAllowed()) playPooled(file);
}

// ---- voice ---------------------------------------------------------------

interface VoicePlay {
  id: number;
  prompt: VoicePrompt;
  /** Language folder the prompt was asked in. */
  folder: LanguageCode;
  /** Path now being tried: the language's recording, or the Korean one standing in. */
  source: string;
  finish: () => void;
}

const voice = {
  /** The recording now sounding or loading. */
  sound: null as SoundHandle | null,
  counter: 0,
  /** The play now pending, holding its completion. */
  current: null as VoicePlay | null,
};

/** Whether events of `play` still count: neither stopped, replaced nor ended. */
function isCurrent(play: VoicePlay): boolean {
  return play.id === voice.counter && voice.current === play;
}

function endVoice(play: VoicePlay): void {
  if (!isCurrent(play)) return;
  voice.current = null;
  voice.sound = null;
  useSoundStore.setState({ currentVoiceKey: null, isVoicePlaying: false });
  play.finish();
}

function stopVoiceSound(): void {
  voice.sound?.stop();
  voice.sound = null;
}

function playVoiceSource(play: VoicePlay, path: string): void {
  play.source = path;
  const { volume, isMuted } = useSoundStore.getState();
  const sound = playSound(path, { volume: volume / 100, muted: isMuted });
  voice.sound = sound;
  void sound.ended.then((end) => {
    if (!isCurrent(play) || play.source !== path) return; // stopped or replaced meanwhile
    if (end === 'failed') voiceSourceFailed(play, path);
    else endVoice(play); // played to its end, or refused: nothing waits on it
  });
}

function voiceSourceFailed(play: VoicePlay, path: string): void {
  if (play.folder !== DEFAULT_LANGUAGE && path === voicePath(play.folder, play.prompt)) {
    console.warn(`[Sound] No ${play.folder} recording of ${play.prompt}; playing the ${DEFAULT_LANGUAGE} one`);
    playVoiceSource(play, voicePath(DEFAULT_LANGUAGE, play.prompt));
  } else {
    console.warn(`[Sound] Cannot play ${path}`);
    endVoice(play);
  }
}

// ---- store ---------------------------------------------------------------

export const useSoundStore = create<SoundStore>()(
  persisted(
    (set, get) => ({
      isMuted: false,
      volume: DEFAULT_VOLUME,
      isAppActive: true,
      isVoicePlaying: false,
      activeCountdown: null,
      currentVoiceKey: null,

      toggleMute: () => set({ isMuted: !get().isMuted }),
      setIsMuted: (isMuted) => set({ isMuted }),
      setVolume: (volume) => {
        if (typeof volume !== 'number' || !Number.isFinite(volume)) {
          console.warn('[Sound] Ignoring a volume that is not a number:', volume);
          return;
        }
        set({ volume: clampVolume(volume) });
      },
      setIsAppActive: (isAppActive) => {
        set({ isAppActive });
        if (!isAppActive) {
          get().stopCountdown();
          get().stopVoice();
        }
      },

      playClick: () => playEffect(EFFECT_CLICK),
      playShutter: () => playEffect(EFFECT_SHUTTER),

      playCountdown: (long) => {
        get().stopCountdown();
        if (!soundAllowed()) return;
        set({ activeCountdown: playPooled(long ? EFFECT_COUNTDOWN_LONG : EFFECT_COUNTDOWN) });
      },
      stopCountdown: () => {
        const handle = get().activeCountdown;
        if (!handle) return;
        set({ activeCountdown: null });
        handle.stop();
      },

      playVoice: (prompt) => {
        if (!soundAllowed() || !useSettingsStore.getState().isVoiceGuideEnabled) return Promise.resolve();
        const language = useLanguageStore.getState().language;
        let finish!: () => void;
        const completion = new Promise<void>((resolve) => (finish = resolve));
        const play: VoicePlay = {
          id: ++voice.counter,
          prompt,
          folder: isLanguageCode(language) ? language : DEFAULT_LANGUAGE,
          source: '',
          finish,
        };
        const replaced = voice.current;
        voice.current = play;
        replaced?.finish();
        stopVoiceSound();
        set({ currentVoiceKey: prompt, isVoicePlaying: true });
        playVoiceSource(play, voicePath(play.folder, prompt));
        return completion;
      },
      stopVoice: (prompts) => {
        const play = voice.current;
        if (!play || (prompts && !prompts.includes(play.prompt))) return;
        voice.counter++;
        voice.current = null;
        stopVoiceSound();
        set({ currentVoiceKey: null, isVoicePlaying: false });
        play.finish();
      },
    }),
    { name: SOUND_STORAGE_KEY, fields: ['isMuted', 'volume'], storage: soundStorage() },
  ),
);

// Muting silences what is already sounding, without changing its timing.
useSoundStore.subscribe((sound, previous) => {
  if (sound.isMuted === previous.isMuted) return;
  voice.sound?.setMuted(sound.isMuted);
  sound.activeCountdown?.setMuted(sound.isMuted);
});

// Turning the voice guide off cuts the prompt now playing.
useSettingsStore.subscribe((settings, previous) => {
  if (previous.isVoiceGuideEnabled && !settings.isVoiceGuideEnabled) useSoundStore.getState().stopVoice();
});

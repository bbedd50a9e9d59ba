// The sound store: master volume and mute (persisted under
// "vestora-sound-storage"), the activity flag that silences the kiosk while it
// is hidden, the short effects, the countdown effect and the voice channel.
//
// Playback resources are made on first use and kept for the run:
// - three players per effect file, so quick repeats overlap instead of cutting
//   each other off;
// - one voice player for every prompt, with a play counter that grows with
//   every start and every stop: events of a stopped or replaced prompt carry an
//   old number and are ignored. The source of a prompt may arrive later than the
//   call (desktop shell: fetched into a blob first), so the same check guards
//   the start of the player.

import { create } from 'zustand';
import { createJSONStorage, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { DEFAULT_LANGUAGE, isLanguageCode, type LanguageCode } from '../i18n';
import { playableUrl } from '../media/playableUrl';
import { useLanguageStore } from '../stores/languageStore';
import { kioskLocalStorage, persisted } from '../stores/persisted';
import { useSettingsStore } from '../stores/settingsStore';
import { createAudio } from './audioFactory';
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
  activeCountdown: HTMLAudioElement | null;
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

interface EffectPool {
  players: HTMLAudioElement[];
  /** Settles when every player has its source. */
  source: Promise<void>;
  loaded: boolean;
}

const pools = new Map<string, EffectPool>();

function effectPool(file: string): EffectPool {
  const existing = pools.get(file);
  if (existing) return existing;
  const players = Array.from({ length: POOL_SIZE }, () => createAudio());
  for (const player of players) {
    player.preload = 'auto';
    player.addEventListener('ended', () => forgetCountdown(player));
  }
  const pool: EffectPool = {
    players,
    loaded: false,
    source: playableUrl(file).then((url) => {
      for (const player of players) player.src = url;
      pool.loaded = true;
    }),
  };
  pool.source.catch((error: unknown) => {
    console.warn(`[Sound] Cannot load ${file}:`, error);
    if (pools.get(file) === pool) pools.delete(file); // made again on the next use
  });
  pools.set(file, pool);
  return pool;
}

/** Takes the first idle player of the file's pool (the first one when all are busy), set to the volume and rewound. */
function takeEffectPlayer(file: string): { pool: EffectPool; player: HTMLAudioElement } {
  const pool = effectPool(file);
  const player = pool.players.find((p) => p.paused || p.ended) ?? pool.players[0];
  player.volume = useSoundStore.getState().volume / 100;
  player.muted = false;
  player.currentTime = 0;
  return { pool, player };
}

/** The countdown effect `player` is over (ended, or its file could not be loaded). */
function forgetCountdown(player: HTMLAudioElement): void {
  if (useSoundStore.getState().activeCountdown === player) useSoundStore.setState({ activeCountdown: null });
}

/** Plays once the pool has its source, if `wanted` still holds then; a refusal to play is ignored. */
function startEffect(pool: EffectPool, player: HTMLAudioElement, wanted: () => boolean): void {
  const start = () => {
    if (wanted()) player.play().catch(() => {});
  };
  if (pool.loaded) start();
  else pool.source.then(start, () => forgetCountdown(player));
}

function soundAllowed(): boolean {
  const { isMuted, isAppActive } = useSoundStore.getState();
  return !isMuted && isAppActive;
}

function playEffect(file: string): void {
  if (!soundAllowed()) return;
  const { pool, player } = takeEffectPlayer(file);
  startEffect(pool, player, soundAllowed);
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
  player: null as HTMLAudioElement | null,
  counter: 0,
  /** The play now pending, holding its completion. */
  current: null as VoicePlay | null,
};

function voicePlayer(): HTMLAudioElement {
  return (voice.player ??= createAudio());
}

/** Whether events of `play` still count: neither stopped, replaced nor ended. */
function isCurrent(play: VoicePlay): boolean {
  return play.id === voice.counter && voice.current === play;
}

function endVoice(play: VoicePlay): void {
  if (!isCurrent(play)) return;
  voice.current = null;
  useSoundStore.setState({ currentVoiceKey: null, isVoicePlaying: false });
  play.finish();
}

function playVoiceSource(play: VoicePlay, path: string): void {
  play.source = path;
  const stillTrying = () => isCurrent(play) && play.source === path;
  playableUrl(path).then(
    (url) => {
      if (!stillTrying()) return; // stopped or replaced while the source was fetched
      const player = voicePlayer();
      player.onended = () => {
        if (stillTrying()) endVoice(play);
      };
      player.onerror = () => voiceSourceFailed(play, path);
      player.src = url;
      player.play().catch((error: unknown) => {
        // A source that cannot be loaded also rejects the start; the error path decides what follows.
        if ((error as { name?: unknown } | null)?.name === 'NotSupportedError') voiceSourceFailed(play, path);
        else if (stillTrying()) endVoice(play);
      });
    },
    () => voiceSourceFailed(play, path),
  );
}

function voiceSourceFailed(play: VoicePlay, path: string): void {
  if (!isCurrent(play) || play.source !== path) return;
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
        const { pool, player } = takeEffectPlayer(long ? EFFECT_COUNTDOWN_LONG : EFFECT_COUNTDOWN);
        set({ activeCountdown: player });
        startEffect(pool, player, () => soundAllowed() && get().activeCountdown === player);
      },
      stopCountdown: () => {
        const player = get().activeCountdown;
        if (!player) return;
        player.pause();
        player.currentTime = 0;
        set({ activeCountdown: null });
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
        const player = voicePlayer();
        player.pause();
        player.volume = get().volume / 100;
        player.muted = false;
        set({ currentVoiceKey: prompt, isVoicePlaying: true });
        playVoiceSource(play, voicePath(play.folder, prompt));
        return completion;
      },
      stopVoice: (prompts) => {
        const play = voice.current;
        if (!play || (prompts && !prompts.includes(play.prompt))) return;
        voice.counter++;
        voice.current = null;
        voice.player?.pause();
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
  if (voice.player) voice.player.muted = sound.isMuted;
  if (sound.activeCountdown) sound.activeCountdown.muted = sound.isMuted;
});

// Turning the voice guide off cuts the prompt now playing.
useSettingsStore.subscribe((settings, previous) => {
  if (previous.isVoiceGuideEnabled && !settings.isVoiceGuideEnabled) useSoundStore.getState().stopVoice();
});

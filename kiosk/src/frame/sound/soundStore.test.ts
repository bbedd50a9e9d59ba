import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../../backend/host';
import { FakeAudio, installFakeAudio } from './fakeAudio';

const KEY = 'vestora-sound-storage';
const CLICK = '/sound/ButtonClick.mp3';
const SHUTTER = '/sound/camera-shutter.mp3';
const COUNTDOWN = '/sound/countdown.mp3';
const COUNTDOWN_LONG = '/sound/countdown_5s.mp3';

// Each case loads the sound store, its player factory and the stores it reads afresh.
async function load() {
  vi.resetModules();
  const [sound, factory, settings, language] = await Promise.all([
    import('./soundStore'),
    import('./audioFactory'),
    import('../stores/settingsStore'),
    import('../stores/languageStore'),
  ]);
  const players = installFakeAudio(factory.setAudioFactory);
  const store = sound.useSoundStore;
  return {
    store,
    settings: settings.useSettingsStore,
    language: language.useLanguageStore,
    players,
    /** Every accepted start of any player, in order. */
    started: () => players.flatMap((p) => p.started),
    pool: (file: string) => players.filter((p) => p.src === file),
  };
}

/** Lets pending sources arrive and promise callbacks run. */
const settle = () => vi.advanceTimersByTimeAsync(0);

/** Tracks whether a completion has been fulfilled. */
function watch(completion: Promise<void>) {
  const state = { done: false };
  void completion.then(() => (state.done = true));
  return state;
}

beforeEach(() => {
  localStorage.clear();
  FakeAudio.reset();
  vi.useFakeTimers();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete window.__VESTORA_HOST__;
});

describe('volume and mute record', () => {
  it.each([
    ['an ordinary volume', 80, 80],
    ['a volume above 100', 150, 50],
    ['a negative volume', -1, 50],
    ['a fractional volume', 42.6, 43],
    ['a text', 'loud', 50],
    ['null', null, 50],
  ])('loads %s as the volume to use, keeps mute, and leaves the stored text until a change', async (_name, volume, expected) => {
    const text = JSON.stringify({ state: { volume, isMuted: true }, version: 0 });
    localStorage.setItem(KEY, text);
    const { store } = await load();
    expect(store.getState()).toMatchObject({ volume: expected, isMuted: true });
    expect(localStorage.getItem(KEY)).toBe(text);
  });

  it('starts unmuted at 50 and writes only the persisted fields', async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { volume: 80 }, version: 0 }));
    const { store } = await load();
    expect(store.getState()).toMatchObject({ volume: 80, isMuted: false, isAppActive: true, isVoicePlaying: false });
    store.getState().toggleMute();
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ state: { isMuted: true, volume: 80 }, version: 0 });
  });

  it.each([
    [130, 100],
    [-5, 0],
    [33.4, 33],
    [Number.NaN, 70],
    [Number.POSITIVE_INFINITY, 70],
  ])('setVolume(%s) leaves volume %s', async (input, expected) => {
    const { store } = await load();
    store.getState().setVolume(70);
    store.getState().setVolume(input);
    expect(store.getState().volume).toBe(expected);
    expect(JSON.parse(localStorage.getItem(KEY)!).state.volume).toBe(expected);
  });
});

describe('silence', () => {
  it.each([
    ['muted', (s: { setIsMuted(m: boolean): void }) => s.setIsMuted(true)],
    ['inactive', (s: { setIsAppActive(a: boolean): void }) => s.setIsAppActive(false)],
  ] as const)('while %s no effect or voice plays and the voice completion is fulfilled at once', async (_name, silence) => {
    const { store, started } = await load();
    silence(store.getState() as never);
    const s = store.getState();
    s.playClick();
    s.playShutter();
    s.playCountdown(true);
    const voice = watch(s.playVoice('standby_intro'));
    await settle();
    expect(voice.done).toBe(true);
    expect(started()).toEqual([]);
    expect(store.getState()).toMatchObject({ isVoicePlaying: false, currentVoiceKey: null, activeCountdown: null });
  });

  it('muting during a prompt silences it without ending it; unmuting brings it back', async () => {
    const { store, players } = await load();
    const voice = watch(store.getState().playVoice('capture_start'));
    await settle();
    const [player] = players;
    store.getState().setIsMuted(true);
    await settle();
    expect(player).toMatchObject({ muted: true, paused: false });
    expect(voice.done).toBe(false);
    store.getState().setIsMuted(false);
    expect(player.muted).toBe(false);
  });

  it('going inactive stops the countdown and the voice', async () => {
    const { store, players, pool } = await load();
    store.getState().playCountdown(true);
    const voice = watch(store.getState().playVoice('count_5'));
    await settle();
    store.getState().setIsAppActive(false);
    await settle();
    expect(voice.done).toBe(true);
    expect(pool(COUNTDOWN_LONG).every((p) => p.paused)).toBe(true);
    expect(players.every((p) => p.paused)).toBe(true);
    expect(store.getState()).toMatchObject({ isAppActive: false, isVoicePlaying: false, activeCountdown: null });
  });
});

describe('effects', () => {
  it('play at volume / 100 from a pool of three players per file', async () => {
    const { store, pool, started } = await load();
    store.getState().playShutter();
    await settle();
    expect(pool(SHUTTER)).toHaveLength(3);
    expect(pool(SHUTTER)[0]).toMatchObject({ volume: 0.5, paused: false });
    expect(started()).toEqual([SHUTTER]);
  });

  it('reuse a finished player and overlap on the first one when all three are busy', async () => {
    const { store, pool } = await load();
    const click = () => store.getState().playClick();
    click();
    await settle();
    const [a, b, c] = pool(CLICK);
    a.finish();
    click();
    expect(a.started).toHaveLength(2);
    expect(b.started).toHaveLength(0);

    click();
    click();
    expect([a, b, c].map((p) => p.started.length)).toEqual([2, 1, 1]);
    a.currentTime = 0.3;
    click(); // all busy: the first is rewound and started again
    expect(a.currentTime).toBe(0);
    expect([a, b, c].map((p) => p.started.length)).toEqual([3, 1, 1]);
  });

  it('ignore a refusal to play', async () => {
    const { store, started } = await load();
    FakeAudio.refusing = true;
    store.getState().playClick();
    await settle();
    expect(started()).toEqual([]);
  });

  it('countdown: a new one stops the running one; its end or stopCountdown forgets it', async () => {
    const { store, pool } = await load();
    store.getState().playCountdown(true);
    await settle();
    const long = pool(COUNTDOWN_LONG)[0];
    long.currentTime = 2;
    expect(store.getState().activeCountdown).toBe(long);

    store.getState().playCountdown(false);
    await settle();
    const short = pool(COUNTDOWN)[0];
    expect(long).toMatchObject({ paused: true, currentTime: 0 });
    expect(short.paused).toBe(false);
    expect(store.getState().activeCountdown).toBe(short);

    short.finish();
    expect(store.getState().activeCountdown).toBeNull();

    store.getState().playCountdown(false);
    await settle();
    store.getState().stopCountdown();
    expect(short.paused).toBe(true);
    expect(store.getState().activeCountdown).toBeNull();
  });
});

describe('voice', () => {
  it('plays the prompt of the current language at volume / 100 until it ends', async () => {
    const { store, language, players } = await load();
    language.getState().setLanguage('en');
    const voice = watch(store.getState().playVoice('home_press_start'));
    expect(store.getState()).toMatchObject({ isVoicePlaying: true, currentVoiceKey: 'home_press_start' });
    await settle();
    const [player] = players;
    expect(player).toMatchObject({ src: '/sound/voice/en/home_press_start.mp3', volume: 0.5, paused: false });

    player.finish();
    await settle();
    expect(voice.done).toBe(true);
    expect(store.getState()).toMatchObject({ isVoicePlaying: false, currentVoiceKey: null });
  });

  it.each([
    ['a missing Thai recording', 'th', ['/sound/voice/th/video_ready.mp3'], ['/sound/voice/ko/video_ready.mp3'], false],
    ['an unknown language', 'xx', [], ['/sound/voice/ko/video_ready.mp3'], false],
    ['a missing Korean recording', 'ko', ['/sound/voice/ko/video_ready.mp3'], [], true],
    ['both recordings missing', 'vi', ['/sound/voice/vi/video_ready.mp3', '/sound/voice/ko/video_ready.mp3'], [], true],
  ])('%s', async (_name, code, missing, expectedStarts, endsAtOnce) => {
    const { store, language, started } = await load();
    missing.forEach((path) => FakeAudio.missing.add(path));
    language.getState().setLanguage(code);
    const voice = watch(store.getState().playVoice('video_ready'));
    await settle();
    await settle();
    expect(started()).toEqual(expectedStarts);
    expect(voice.done).toBe(endsAtOnce);
    expect(store.getState().isVoicePlaying).toBe(!endsAtOnce);
  });

  it('falls back to Korean on a load error reported after the start', async () => {
    const { store, language, players, started } = await load();
    language.getState().setLanguage('ja');
    const voice = watch(store.getState().playVoice('measure_input_guide'));
    await settle();
    players[0].fail();
    await settle();
    expect(started()).toEqual(['/sound/voice/ja/measure_input_guide.mp3', '/sound/voice/ko/measure_input_guide.mp3']);
    players[0].fail();
    await settle();
    expect(voice.done).toBe(true);
  });

  it('counts a refused start as finished at once', async () => {
    const { store } = await load();
    FakeAudio.refusing = true;
    const voice = watch(store.getState().playVoice('capture_start'));
    await settle();
    expect(voice.done).toBe(true);
    expect(store.getState()).toMatchObject({ isVoicePlaying: false, currentVoiceKey: null });
  });

  it('a prompt started 100 ms after another cuts it off and fulfils its completion', async () => {
    const { store, players } = await load();
    const first = watch(store.getState().playVoice('count_2'));
    await vi.advanceTimersByTimeAsync(100);
    const second = watch(store.getState().playVoice('count_1'));
    await settle();
    const [player] = players;
    expect(players).toHaveLength(1);
    expect(first.done).toBe(true);
    expect(second.done).toBe(false);
    expect(player).toMatchObject({ src: '/sound/voice/ko/count_1.mp3', paused: false });
    expect(store.getState().currentVoiceKey).toBe('count_1');
    player.finish();
    await settle();
    expect(second.done).toBe(true);
  });

  it.each([
    ['no list', undefined, true],
    ['a list with the current prompt', ['count_5', 'capture_start'] as const, true],
    ['a list without the current prompt', ['standby_intro'] as const, false],
  ])('stopVoice with %s (stops: %s)', async (_name, prompts, stops) => {
    const { store, players } = await load();
    const voice = watch(store.getState().playVoice('capture_start'));
    await settle();
    store.getState().stopVoice(prompts);
    await settle();
    expect(voice.done).toBe(stops);
    expect(players[0].paused).toBe(stops);
    expect(store.getState().currentVoiceKey).toBe(stops ? null : 'capture_start');

    // A late end of the earlier prompt must not end the next one.
    const next = watch(store.getState().playVoice('count_5'));
    players[0].finish();
    await settle();
    expect(next.done).toBe(false);
    expect(players[0]).toMatchObject({ src: '/sound/voice/ko/count_5.mp3', paused: false });
  });

  it('voice guide off: nothing plays and the completion is fulfilled at once; turning it off cuts the prompt', async () => {
    const { store, settings, started, players } = await load();
    const voice = watch(store.getState().playVoice('selection_choose_outfit'));
    await settle();
    settings.getState().setIsVoiceGuideEnabled(false);
    await settle();
    expect(voice.done).toBe(true);
    expect(players[0].paused).toBe(true);
    expect(store.getState().isVoicePlaying).toBe(false);

    const again = watch(store.getState().playVoice('selection_choose_outfit'));
    await settle();
    expect(again.done).toBe(true);
    expect(started()).toEqual(['/sound/voice/ko/selection_choose_outfit.mp3']);
  });
});

describe('in the desktop shell', () => {
  // Sources are fetched into blobs; each fetch waits until the test lets it answer.
  function shellFetch(missing: string[] = []) {
    const blobPaths = new WeakMap<Blob, string>();
    const waiting = new Map<string, () => void>();
    vi.stubGlobal('fetch', vi.fn((path: string) => new Promise((resolve) => {
      waiting.set(path, () => {
        const blob = new Blob([path]);
        blobPaths.set(blob, path);
        resolve({ ok: !missing.includes(path), status: missing.includes(path) ? 404 : 200, blob: async () => blob });
      });
    })));
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => `blob:${blobPaths.get(blob as Blob)}`);
    window.__VESTORA_HOST__ = { invoke: vi.fn(), listen: vi.fn(), emit: vi.fn() } as unknown as HostBridge;
    return async (path: string) => {
      waiting.get(path)!();
      await settle();
    };
  }

  it('a prompt replaced while its file is fetched never starts', async () => {
    const answer = shellFetch();
    const { store, started } = await load();
    const first = watch(store.getState().playVoice('count_3'));
    const second = watch(store.getState().playVoice('count_2'));
    await settle();
    await answer('/sound/voice/ko/count_3.mp3');
    await answer('/sound/voice/ko/count_2.mp3');
    expect(first.done).toBe(true);
    expect(second.done).toBe(false);
    expect(started()).toEqual(['blob:/sound/voice/ko/count_2.mp3']);
  });

  it('a stopped prompt whose file arrives later stays silent', async () => {
    const answer = shellFetch();
    const { store, started } = await load();
    const voice = watch(store.getState().playVoice('count_3'));
    store.getState().stopVoice();
    await answer('/sound/voice/ko/count_3.mp3');
    expect(voice.done).toBe(true);
    expect(started()).toEqual([]);
  });

  it('a Thai file that cannot be fetched falls back to the Korean one', async () => {
    const answer = shellFetch(['/sound/voice/th/fitting_completed.mp3']);
    const { store, language, started } = await load();
    language.getState().setLanguage('th');
    const voice = watch(store.getState().playVoice('fitting_completed'));
    await answer('/sound/voice/th/fitting_completed.mp3');
    await answer('/sound/voice/ko/fitting_completed.mp3');
    expect(started()).toEqual(['blob:/sound/voice/ko/fitting_completed.mp3']);
    expect(voice.done).toBe(false);
  });

  it('effects wait for their file and play from the blob', async () => {
    const answer = shellFetch();
    const { store, started } = await load();
    store.getState().playClick();
    await settle();
    expect(started()).toEqual([]);
    await answer(CLICK);
    expect(started()).toEqual([`blob:${CLICK}`]);
  });

  it('a countdown whose file cannot be read is forgotten, and the file is tried again next time', async () => {
    const answer = shellFetch([COUNTDOWN_LONG]);
    const { store } = await load();
    store.getState().playCountdown(true);
    expect(store.getState().activeCountdown).not.toBeNull();
    await answer(COUNTDOWN_LONG);
    expect(store.getState().activeCountdown).toBeNull();
    store.getState().playCountdown(true);
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});

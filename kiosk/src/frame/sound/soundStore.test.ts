import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeAudioEngine } from './fakeAudioEngine';

const KEY = 'vestora-sound-storage';
const CLICK = '/sound/ButtonClick.mp3';
const SHUTTER = '/sound/camera-shutter.mp3';
const COUNTDOWN = '/sound/countdown.mp3';
const COUNTDOWN_LONG = '/sound/countdown_5s.mp3';

// Each case loads the sound store, its engine and the stores it reads afresh.
async function load() {
  vi.resetModules();
  const [sound, engineModule, settings, language] = await Promise.all([
    import('./soundStore'),
    import('./audioEngine'),
    import('../stores/settingsStore'),
    import('../stores/languageStore'),
  ]);
  const engine = installFakeAudioEngine(engineModule.setAudioEngine);
  const store = sound.useSoundStore;
  return {
    store,
    settings: settings.useSettingsStore,
    language: language.useLanguageStore,
    engine,
    sounds: engine.sounds,
    /** The file of every play that started, in order. */
    started: () => engine.started(),
    of: (file: string) => engine.of(file),
  };
}

/** Lets pending loads finish and promise callbacks run. */
const settle = () => vi.advanceTimersByTimeAsync(0);

/** Tracks whether a completion has been fulfilled. */
function watch(completion: Promise<void>) {
  const state = { done: false };
  void completion.then(() => (state.done = true));
  return state;
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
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
    const { store, sounds } = await load();
    silence(store.getState() as never);
    const s = store.getState();
    s.playClick();
    s.playShutter();
    s.playCountdown(true);
    const voice = watch(s.playVoice('standby_intro'));
    await settle();
    expect(voice.done).toBe(true);
    expect(sounds).toEqual([]);
    expect(store.getState()).toMatchObject({ isVoicePlaying: false, currentVoiceKey: null, activeCountdown: null });
  });

  it('muting silences the prompt and the countdown without ending them; unmuting brings them back', async () => {
    const { store, sounds } = await load();
    const voice = watch(store.getState().playVoice('capture_start'));
    store.getState().playCountdown(false);
    await settle();
    store.getState().setIsMuted(true);
    await settle();
    expect(sounds.map((s) => [s.muted, s.state])).toEqual([[true, 'playing'], [true, 'playing']]);
    expect(voice.done).toBe(false);
    store.getState().setIsMuted(false);
    expect(sounds.map((s) => s.muted)).toEqual([false, false]);
  });

  it('going inactive stops the countdown and the voice', async () => {
    const { store, sounds } = await load();
    store.getState().playCountdown(true);
    const voice = watch(store.getState().playVoice('count_5'));
    await settle();
    store.getState().setIsAppActive(false);
    await settle();
    expect(voice.done).toBe(true);
    expect(sounds.map((s) => s.state)).toEqual(['stopped', 'stopped']);
    expect(store.getState()).toMatchObject({ isAppActive: false, isVoicePlaying: false, activeCountdown: null });
  });
});

describe('effects', () => {
  it('play at volume / 100, once each', async () => {
    const { store, sounds, started } = await load();
    store.getState().setVolume(80);
    store.getState().playShutter();
    await settle();
    expect(sounds).toHaveLength(1);
    expect(sounds[0]).toMatchObject({ file: SHUTTER, volume: 0.8, loop: false, state: 'playing' });
    expect(started()).toEqual([SHUTTER]);
  });

  it('overlap up to three of a file; a fourth cuts off the first slot, and a finished slot is reused', async () => {
    const { store, of } = await load();
    const click = () => store.getState().playClick();
    click();
    click();
    click();
    await settle();
    const [a, b, c] = of(CLICK);
    expect([a, b, c].map((s) => s.state)).toEqual(['playing', 'playing', 'playing']);
    click(); // all busy: the first slot starts again
    await settle();
    expect(of(CLICK).map((s) => s.state)).toEqual(['stopped', 'playing', 'playing', 'playing']);

    b.finish();
    await settle();
    click(); // the second slot is free now: nothing is cut off
    await settle();
    expect(of(CLICK).filter((s) => s.playing)).toHaveLength(3);
    click(); // busy again: the first slot (the fourth play) is cut off
    await settle();
    expect(of(CLICK)[3].state).toBe('stopped');
    expect(of(CLICK).filter((s) => s.playing)).toHaveLength(3);
  });

  it('ignore a refusal to play and a file that cannot be loaded, and try again on the next use', async () => {
    const { store, engine, started } = await load();
    engine.refusing = true;
    store.getState().playClick();
    await settle();
    engine.refusing = false;
    engine.missing.add(SHUTTER);
    store.getState().playShutter();
    await settle();
    expect(started()).toEqual([]);
    engine.missing.clear();
    store.getState().playClick();
    store.getState().playShutter();
    await settle();
    expect(started()).toEqual([CLICK, SHUTTER]);
  });

  it('countdown: a new one stops the running one; its end or stopCountdown forgets it', async () => {
    const { store, of } = await load();
    store.getState().playCountdown(true);
    await settle();
    const [long] = of(COUNTDOWN_LONG);
    expect(store.getState().activeCountdown).toBe(long);

    store.getState().playCountdown(false);
    await settle();
    const [short] = of(COUNTDOWN);
    expect(long.state).toBe('stopped');
    expect(short.state).toBe('playing');
    expect(store.getState().activeCountdown).toBe(short);

    short.finish();
    await settle();
    expect(store.getState().activeCountdown).toBeNull();

    store.getState().playCountdown(false);
    await settle();
    store.getState().stopCountdown();
    expect(of(COUNTDOWN)[1].state).toBe('stopped');
    expect(store.getState().activeCountdown).toBeNull();
  });

  it('a countdown whose file cannot be loaded is forgotten', async () => {
    const { store, engine } = await load();
    engine.holding = true;
    store.getState().playCountdown(true);
    expect(store.getState().activeCountdown).not.toBeNull();
    engine.missing.add(COUNTDOWN_LONG);
    engine.answer(COUNTDOWN_LONG);
    await settle();
    expect(store.getState().activeCountdown).toBeNull();
  });
});

describe('voice', () => {
  it('plays the prompt of the current language at volume / 100 until it ends', async () => {
    const { store, language, sounds } = await load();
    language.getState().setLanguage('en');
    const voice = watch(store.getState().playVoice('home_press_start'));
    expect(store.getState()).toMatchObject({ isVoicePlaying: true, currentVoiceKey: 'home_press_start' });
    await settle();
    const [sound] = sounds;
    expect(sound).toMatchObject({ file: '/sound/voice/en/home_press_start.mp3', volume: 0.5, loop: false, state: 'playing' });

    sound.finish();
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
    const { store, language, engine, started } = await load();
    missing.forEach((path) => engine.missing.add(path));
    language.getState().setLanguage(code);
    const voice = watch(store.getState().playVoice('video_ready'));
    await settle();
    expect(started()).toEqual(expectedStarts);
    expect(voice.done).toBe(endsAtOnce);
    expect(store.getState().isVoicePlaying).toBe(!endsAtOnce);
  });

  it('counts a refused start as finished at once, without trying Korean', async () => {
    const { store, engine, language } = await load();
    language.getState().setLanguage('ja');
    engine.refusing = true;
    const voice = watch(store.getState().playVoice('capture_start'));
    await settle();
    expect(voice.done).toBe(true);
    expect(engine.sounds.map((s) => s.file)).toEqual(['/sound/voice/ja/capture_start.mp3']);
    expect(store.getState()).toMatchObject({ isVoicePlaying: false, currentVoiceKey: null });
  });

  it('a prompt started 100 ms after another cuts it off and fulfils its completion', async () => {
    const { store, sounds } = await load();
    const first = watch(store.getState().playVoice('count_2'));
    await vi.advanceTimersByTimeAsync(100);
    const second = watch(store.getState().playVoice('count_1'));
    await settle();
    expect(first.done).toBe(true);
    expect(second.done).toBe(false);
    expect(sounds.map((s) => [s.file, s.state])).toEqual([
      ['/sound/voice/ko/count_2.mp3', 'stopped'],
      ['/sound/voice/ko/count_1.mp3', 'playing'],
    ]);
    expect(store.getState().currentVoiceKey).toBe('count_1');
    sounds[1].finish();
    await settle();
    expect(second.done).toBe(true);
  });

  it.each([
    ['no list', undefined, true],
    ['a list with the current prompt', ['count_5', 'capture_start'] as const, true],
    ['a list without the current prompt', ['standby_intro'] as const, false],
  ])('stopVoice with %s (stops: %s)', async (_name, prompts, stops) => {
    const { store, sounds } = await load();
    const voice = watch(store.getState().playVoice('capture_start'));
    await settle();
    store.getState().stopVoice(prompts);
    await settle();
    expect(voice.done).toBe(stops);
    expect(sounds[0].state).toBe(stops ? 'stopped' : 'playing');
    expect(store.getState().currentVoiceKey).toBe(stops ? null : 'capture_start');

    // A late end of the earlier prompt must not end the next one.
    const next = watch(store.getState().playVoice('count_5'));
    sounds[0].end('ended');
    await settle();
    expect(next.done).toBe(false);
    expect(sounds[1]).toMatchObject({ file: '/sound/voice/ko/count_5.mp3', state: 'playing' });
  });

  it('voice guide off: nothing plays and the completion is fulfilled at once; turning it off cuts the prompt', async () => {
    const { store, settings, started, sounds } = await load();
    const voice = watch(store.getState().playVoice('selection_choose_outfit'));
    await settle();
    settings.getState().setIsVoiceGuideEnabled(false);
    await settle();
    expect(voice.done).toBe(true);
    expect(sounds[0].state).toBe('stopped');
    expect(store.getState().isVoicePlaying).toBe(false);

    const again = watch(store.getState().playVoice('selection_choose_outfit'));
    await settle();
    expect(again.done).toBe(true);
    expect(started()).toEqual(['/sound/voice/ko/selection_choose_outfit.mp3']);
  });
});

describe('while files are still loading', () => {
  it('a prompt replaced before its file arrives never starts', async () => {
    const { store, engine, started } = await load();
    engine.holding = true;
    const first = watch(store.getState().playVoice('count_3'));
    const second = watch(store.getState().playVoice('count_2'));
    await settle();
    engine.answer('/sound/voice/ko/count_3.mp3');
    engine.answer('/sound/voice/ko/count_2.mp3');
    await settle();
    expect(first.done).toBe(true);
    expect(second.done).toBe(false);
    expect(started()).toEqual(['/sound/voice/ko/count_2.mp3']);
  });

  it('a stopped prompt whose file arrives later stays silent', async () => {
    const { store, engine, started } = await load();
    engine.holding = true;
    const voice = watch(store.getState().playVoice('count_3'));
    store.getState().stopVoice();
    engine.answer('/sound/voice/ko/count_3.mp3');
    await settle();
    expect(voice.done).toBe(true);
    expect(started()).toEqual([]);
  });

  it('a Thai file that cannot be loaded falls back to the Korean one once it fails', async () => {
    const { store, engine, language, started } = await load();
    engine.holding = true;
    engine.missing.add('/sound/voice/th/fitting_completed.mp3');
    language.getState().setLanguage('th');
    const voice = watch(store.getState().playVoice('fitting_completed'));
    engine.answer('/sound/voice/th/fitting_completed.mp3');
    await settle();
    expect(engine.sounds.map((s) => s.file)).toEqual([
      '/sound/voice/th/fitting_completed.mp3', '/sound/voice/ko/fitting_completed.mp3',
    ]);
    engine.answer('/sound/voice/ko/fitting_completed.mp3');
    await settle();
    expect(started()).toEqual(['/sound/voice/ko/fitting_completed.mp3']);
    expect(voice.done).toBe(false);
  });
});

import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { setAudioEngine } from './audioEngine';
import { type FakeAudioEngine, installFakeAudioEngine } from './fakeAudioEngine';
import { MUSIC_STANDBY, MUSIC_WORKING, type VoicePrompt } from './soundFiles';
import { useSoundStore, type SoundStore } from './soundStore';
import { useMusic } from './useMusic';
import { useRepeatingVoice } from './useRepeatingVoice';

const initial = useSoundStore.getState();
let engine: FakeAudioEngine;

beforeEach(() => {
  vi.useFakeTimers();
  engine = installFakeAudioEngine(setAudioEngine);
  useSoundStore.setState({ ...initial }, true);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setAudioEngine(null);
});

describe('useRepeatingVoice', () => {
  let playVoice: Mock<SoundStore['playVoice']>;
  let stopVoice: Mock<SoundStore['stopVoice']>;
  beforeEach(() => {
    playVoice = vi.fn<SoundStore['playVoice']>(async () => {});
    stopVoice = vi.fn<SoundStore['stopVoice']>();
    useSoundStore.setState({ playVoice, stopVoice });
  });

  it.each([
    // first delay, interval, maximum plays, [time in ms, plays so far]...
    ['standby, unlimited', 5000, 60_000, undefined, [[4999, 0], [5000, 1], [64_999, 1], [65_000, 2], [185_000, 4]]],
    ['home, at most twice', 800, 15_000, 2, [[799, 0], [800, 1], [15_800, 2], [200_000, 2]]],
    ['once after a delay', 800, 0, 1, [[800, 1], [100_000, 1]]],
    ['once at once', 0, 0, 1, [[0, 1], [100_000, 1]]],
  ] as const)('%s', (_name, first, interval, max, checkpoints) => {
    renderHook(() => useRepeatingVoice('standby_intro', true, first, interval, max));
    let now = 0;
    for (const [at, plays] of checkpoints) {
      vi.advanceTimersByTime(at - now);
      now = at;
      expect(playVoice, `at ${at} ms`).toHaveBeenCalledTimes(plays);
    }
    expect(playVoice.mock.calls.every(([prompt]) => prompt === 'standby_intro')).toBe(true);
  });

  it.each([
    ['becomes inactive', (r: { rerender(p: { active: boolean }): void; unmount(): void }) => r.rerender({ active: false })],
    ['goes away', (r: { rerender(p: { active: boolean }): void; unmount(): void }) => r.unmount()],
  ])('stops its prompt and its timer when the screen %s', (_name, end) => {
    const prompt: VoicePrompt = 'home_press_start';
    const view = renderHook(({ active }) => useRepeatingVoice(prompt, active, 800, 15_000), {
      initialProps: { active: true },
    });
    vi.advanceTimersByTime(800);
    end(view);
    expect(stopVoice).toHaveBeenCalledWith([prompt]);
    vi.advanceTimersByTime(60_000);
    expect(playVoice).toHaveBeenCalledTimes(1);
  });

  it('waits while inactive', () => {
    renderHook(() => useRepeatingVoice('camera_raise_hand', false, 1500, 15_000, 3));
    vi.advanceTimersByTime(60_000);
    expect(playVoice).not.toHaveBeenCalled();
  });
});

describe('useMusic', () => {
  const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
  const mount = (file = MUSIC_STANDBY, playing = true) =>
    renderHook(({ file, playing }) => useMusic(file, playing), { initialProps: { file, playing } });

  it('loads nothing until it first plays, then loops the file', async () => {
    const view = mount(MUSIC_WORKING, false);
    await settle();
    expect(engine.sounds).toHaveLength(0);
    view.rerender({ file: MUSIC_WORKING, playing: true });
    await settle();
    expect(engine.sounds).toHaveLength(1);
    expect(engine.sounds[0]).toMatchObject({ file: MUSIC_WORKING, loop: true, offset: 0, state: 'playing' });
  });

  it('follows the volume, ducks under a prompt and is muted without stopping', async () => {
    mount();
    await settle();
    const [music] = engine.sounds;
    expect(music.volume).toBeCloseTo(0.5);
    act(() => useSoundStore.setState({ isVoicePlaying: true }));
    expect(music.volume).toBeCloseTo(0.15);
    act(() => useSoundStore.getState().setVolume(80));
    expect(music.volume).toBeCloseTo(0.24);
    act(() => useSoundStore.setState({ isVoicePlaying: false }));
    expect(music.volume).toBeCloseTo(0.8);

    act(() => useSoundStore.getState().setIsMuted(true));
    expect(music).toMatchObject({ muted: true, state: 'playing' });
    act(() => useSoundStore.getState().setIsMuted(false));
    expect(music).toMatchObject({ muted: false, state: 'playing' });
    expect(engine.sounds).toHaveLength(1);
  });

  it('starts muted and ducked when it starts under a prompt while muted', async () => {
    act(() => useSoundStore.setState({ isVoicePlaying: true, isMuted: true }));
    mount();
    await settle();
    expect(engine.sounds[0].volume).toBeCloseTo(0.15);
    expect(engine.sounds[0].muted).toBe(true);
  });

  it('goes back to the start when stopped but resumes in place after the application was inactive', async () => {
    const view = mount();
    await settle();
    engine.sounds[0].time = 12;
    act(() => useSoundStore.getState().setIsAppActive(false));
    expect(engine.sounds[0].state).toBe('stopped');
    act(() => useSoundStore.getState().setIsAppActive(true));
    await settle();
    expect(engine.sounds[1]).toMatchObject({ file: MUSIC_STANDBY, offset: 12, state: 'playing' });

    view.rerender({ file: MUSIC_STANDBY, playing: false });
    expect(engine.sounds[1].state).toBe('stopped');
    view.rerender({ file: MUSIC_STANDBY, playing: true });
    await settle();
    expect(engine.sounds[2]).toMatchObject({ offset: 0, state: 'playing' });

    view.rerender({ file: MUSIC_WORKING, playing: true });
    await settle();
    expect(engine.sounds.map((s) => [s.file, s.offset, s.state])).toEqual([
      [MUSIC_STANDBY, 0, 'stopped'], [MUSIC_STANDBY, 12, 'stopped'], [MUSIC_STANDBY, 0, 'stopped'], [MUSIC_WORKING, 0, 'playing'],
    ]);
  });

  it('never starts when playing ends before its file is loaded, and stops when the screen goes away', async () => {
    engine.holding = true;
    const view = mount();
    view.rerender({ file: MUSIC_STANDBY, playing: false });
    engine.answer(MUSIC_STANDBY);
    await settle();
    expect(engine.started()).toEqual([]);

    engine.holding = false;
    view.rerender({ file: MUSIC_STANDBY, playing: true });
    await settle();
    view.unmount();
    expect(engine.sounds.map((s) => s.state)).toEqual(['stopped', 'stopped']);
  });

  it('stays silent when refused or its file cannot be loaded, and tries again on its next start', async () => {
    engine.refusing = true;
    const view = mount();
    await settle();
    engine.refusing = false;
    view.rerender({ file: MUSIC_STANDBY, playing: false });
    view.rerender({ file: MUSIC_STANDBY, playing: true });
    await settle();
    expect(engine.sounds.map((s) => s.state)).toEqual(['refused', 'playing']);
  });
});

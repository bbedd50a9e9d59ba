import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { setAudioFactory } from './audioFactory';
import { FakeAudio, installFakeAudio } from './fakeAudio';
import { MUSIC_STANDBY, MUSIC_WORKING, type VoicePrompt } from './soundFiles';
import { useSoundStore, type SoundStore } from './soundStore';
import { useMusic } from './useMusic';
import { useRepeatingVoice } from './useRepeatingVoice';

const initial = useSoundStore.getState();
let players: FakeAudio[];

beforeEach(() => {
  vi.useFakeTimers();
  FakeAudio.reset();
  players = installFakeAudio(setAudioFactory);
  useSoundStore.setState({ ...initial }, true);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setAudioFactory(null);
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
    expect(players).toHaveLength(0);
    view.rerender({ file: MUSIC_WORKING, playing: true });
    await settle();
    expect(players).toHaveLength(1);
    expect(players[0]).toMatchObject({ src: MUSIC_WORKING, loop: true, paused: false });
  });

  it('follows the volume, ducks under a prompt and is muted without pausing', async () => {
    mount();
    await settle();
    const [music] = players;
    expect(music.volume).toBeCloseTo(0.5);
    act(() => useSoundStore.setState({ isVoicePlaying: true }));
    expect(music.volume).toBeCloseTo(0.15);
    act(() => useSoundStore.getState().setVolume(80));
    expect(music.volume).toBeCloseTo(0.24);
    act(() => useSoundStore.setState({ isVoicePlaying: false }));
    expect(music.volume).toBeCloseTo(0.8);

    act(() => useSoundStore.getState().setIsMuted(true));
    expect(music).toMatchObject({ muted: true, paused: false });
    act(() => useSoundStore.getState().setIsMuted(false));
    expect(music).toMatchObject({ muted: false, paused: false });
  });

  it('rewinds when stopped but resumes in place after the application was inactive', async () => {
    const view = mount();
    await settle();
    const [music] = players;
    music.currentTime = 12;
    act(() => useSoundStore.getState().setIsAppActive(false));
    expect(music).toMatchObject({ paused: true, currentTime: 12 });
    act(() => useSoundStore.getState().setIsAppActive(true));
    await settle();
    expect(music).toMatchObject({ paused: false, currentTime: 12 });

    view.rerender({ file: MUSIC_STANDBY, playing: false });
    expect(music).toMatchObject({ paused: true, currentTime: 0 });
  });

  it('does not start when playing ends before its source is ready, and releases the file when the screen goes away', async () => {
    const view = mount();
    view.rerender({ file: MUSIC_STANDBY, playing: false });
    await settle();
    const [music] = players;
    expect(music.started).toEqual([]);

    view.rerender({ file: MUSIC_STANDBY, playing: true });
    await settle();
    view.unmount();
    expect(music).toMatchObject({ paused: true, src: '' });
  });

  it('ignores a refusal to play', async () => {
    FakeAudio.refusing = true;
    mount();
    await settle();
    expect(players[0].started).toEqual([]);
  });
});

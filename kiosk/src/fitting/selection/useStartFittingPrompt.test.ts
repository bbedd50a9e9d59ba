import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useStartFittingPrompt } from './useStartFittingPrompt';

const playVoice = vi.fn(async () => {});
const stopVoice = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  useSoundStore.setState({ playVoice, stopVoice });
  playVoice.mockClear();
  stopVoice.mockClear();
});
afterEach(() => vi.useRealTimers());

describe('the start-fitting prompt', () => {
  it('plays 3 s after the state begins, and a touch stops it and waits 3 s again', () => {
    const { rerender, unmount } = renderHook(({ active }) => useStartFittingPrompt(active), { initialProps: { active: true } });
    act(() => vi.advanceTimersByTime(2999));
    expect(playVoice).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(playVoice).toHaveBeenCalledWith('selection_start_fitting');

    act(() => vi.advanceTimersByTime(2000));
    window.dispatchEvent(new Event('pointerdown'));
    expect(stopVoice).toHaveBeenLastCalledWith(['selection_start_fitting']);
    act(() => vi.advanceTimersByTime(2999));
    expect(playVoice).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(1));
    expect(playVoice).toHaveBeenCalledTimes(2);

    rerender({ active: false }); // a picker opened
    expect(stopVoice).toHaveBeenCalledTimes(2);
    window.dispatchEvent(new Event('pointerdown'));
    act(() => vi.advanceTimersByTime(10_000));
    expect(playVoice).toHaveBeenCalledTimes(2);
    unmount();
  });
});

import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { useSettingsStore } from '../stores/settingsStore';
import { InactivityWatcher } from './InactivityWatcher';
import { watchInactivity } from './inactivityTimer';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('watchInactivity', () => {
  it('fires after the timeout; taps restart it at once, movement at most every 250 ms', () => {
    const target = new EventTarget();
    const onIdle = vi.fn();
    const stop = watchInactivity(target, 30_000, onIdle);

    vi.advanceTimersByTime(29_000);
    target.dispatchEvent(new Event('pointerdown'));
    vi.advanceTimersByTime(29_000);
    expect(onIdle).not.toHaveBeenCalled();

    // Continuous movement every 100 ms keeps the kiosk from returning.
    for (let i = 0; i < 600; i++) {
      target.dispatchEvent(new Event('mousemove'));
      vi.advanceTimersByTime(100);
    }
    expect(onIdle).not.toHaveBeenCalled();

    // The last restart came at most 250 ms after the last movement.
    vi.advanceTimersByTime(29_500);
    expect(onIdle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(500);
    expect(onIdle).toHaveBeenCalledTimes(1);
    stop();
  });

  it('stops listening and timing when stopped', () => {
    const target = new EventTarget();
    const onIdle = vi.fn();
    const stop = watchInactivity(target, 1000, onIdle);
    target.dispatchEvent(new Event('scroll'));
    stop();
    vi.advanceTimersByTime(10_000);
    expect(onIdle).not.toHaveBeenCalled();
  });
});

describe('InactivityWatcher', () => {
  function mount(path: string) {
    const location = memoryLocation({ path, record: true });
    render(
      <Router hook={location.hook}>
        <InactivityWatcher />
      </Router>,
    );
    return location;
  }

  beforeEach(() => {
    useSettingsStore.getState().resetSettings();
    useSettingsStore.getState().setAutoIdleTimeout(30);
  });

  it.each(['/home', '/selection', '/no-such-page'])('returns to standby from %s after the idle time', (path) => {
    const location = mount(path);
    act(() => void vi.advanceTimersByTime(30_000));
    expect(location.history.at(-1)).toBe('/');
  });

  it.each(['/', '/login'])('never returns by itself from %s', (path) => {
    const location = mount(path);
    act(() => void vi.advanceTimersByTime(600_000));
    expect(location.history).toEqual([path]);
  });

  it('does nothing while the setting is off', () => {
    useSettingsStore.getState().setAutoIdleEnabled(false);
    const location = mount('/home');
    act(() => void vi.advanceTimersByTime(600_000));
    expect(location.history).toEqual(['/home']);
  });

  it('restarts at once with the new length when the timeout changes', () => {
    const location = mount('/home');
    act(() => void vi.advanceTimersByTime(20_000));
    act(() => useSettingsStore.getState().setAutoIdleTimeout(60));
    act(() => void vi.advanceTimersByTime(59_999));
    expect(location.history).toEqual(['/home']);
    act(() => void vi.advanceTimersByTime(1));
    expect(location.history.at(-1)).toBe('/');
  });
});

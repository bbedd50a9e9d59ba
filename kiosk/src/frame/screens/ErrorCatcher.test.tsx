import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Route, Router, Switch } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { InactivityWatcher } from '../inactivity/InactivityWatcher';
import { useSettingsStore } from '../stores/settingsStore';
import { ErrorCatcher, ScreensCatcher } from './ErrorCatcher';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function Broken({ error }: { error: unknown }): never {
  throw error;
}

describe('ErrorCatcher', () => {
  it.each([
    [new Error('Cannot read the garment'), 'Cannot read the garment'],
    [new Error(''), 'An unexpected error occurred'],
    ['a bare text', 'a bare text'],
  ])('replaces a failing screen with the failure page (%s)', (error, shown) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <ErrorCatcher>
        <Broken error={error} />
      </ErrorCatcher>,
    );
    expect(screen.getByRole('heading').textContent).toBe('Something went wrong');
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByRole('button').textContent).toBe('Reload');
    expect(logged.mock.calls.some((call) => call[0] === '[ErrorBoundary]')).toBe(true);
  });

  it('shows the screen itself while nothing fails', () => {
    render(
      <ErrorCatcher>
        <p>fine</p>
      </ErrorCatcher>,
    );
    expect(screen.getByText('fine')).toBeTruthy();
  });

  it('shows nothing when quiet, and leaves what sits beside it working', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <>
        <ErrorCatcher quiet>
          <Broken error={new Error('chunk failed to load')} />
        </ErrorCatcher>
        <p>screen</p>
      </>,
    );
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('screen')).toBeTruthy();
    expect(logged.mock.calls.some((call) => call[0] === '[ErrorBoundary]')).toBe(true);
  });

  it('gives way to standby on the inactivity return, and catches a later failure again', () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    useSettingsStore.getState().resetSettings();
    useSettingsStore.getState().setAutoIdleTimeout(30);
    const location = memoryLocation({ path: '/camera', record: true });
    render(
      <Router hook={location.hook}>
        <InactivityWatcher>
          <ScreensCatcher>
            <Switch>
              <Route path="/">
                <p>standby</p>
              </Route>
              <Route>
                <Broken error={new Error('camera screen failed')} />
              </Route>
            </Switch>
          </ScreensCatcher>
        </InactivityWatcher>
      </Router>,
    );
    expect(screen.getByRole('alert')).toBeTruthy();

    act(() => void vi.advanceTimersByTime(30_000));
    expect(location.history.at(-1)).toBe('/');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('standby')).toBeTruthy();

    act(() => location.navigate('/home'));
    expect(screen.getByText('camera screen failed')).toBeTruthy();
    act(() => void vi.advanceTimersByTime(30_000));
    expect(screen.getByText('standby')).toBeTruthy();
  });
});

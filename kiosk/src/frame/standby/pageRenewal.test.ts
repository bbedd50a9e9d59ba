import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeSettingsPanel, openSettingsPanel } from '../settingsPanel';
import { noteVisitBegan, STANDBY_QUIET_EVENT, STANDBY_QUIET_MS, standbyShown, VISIT_ENDED_EVENT } from './pageRenewal';

describe('what standby tells the shell for the page renewal', () => {
  const emit = vi.fn(async (_event: string) => {});
  const sent = () => emit.mock.calls.map(([event]) => event);

  beforeEach(() => {
    vi.useFakeTimers();
    emit.mockClear();
    window.__VESTORA_HOST__ = { emit, invoke: vi.fn(), listen: vi.fn() } as never;
    // Whatever an earlier case left owed is paid.
    noteVisitBegan();
    standbyShown();
    vi.advanceTimersByTime(STANDBY_QUIET_MS);
    emit.mockClear();
  });
  afterEach(() => {
    vi.useRealTimers();
    delete window.__VESTORA_HOST__;
  });

  it('sends nothing for a standby no visit led to (the start, the return from the login screen)', () => {
    standbyShown();
    vi.advanceTimersByTime(10 * STANDBY_QUIET_MS);
    expect(sent()).toEqual([]);
  });

  it('sends the end of a visit at once and the quiet once standby has stayed', () => {
    noteVisitBegan();
    standbyShown();
    expect(sent()).toEqual([VISIT_ENDED_EVENT]);
    vi.advanceTimersByTime(STANDBY_QUIET_MS - 1);
    expect(sent()).toEqual([VISIT_ENDED_EVENT]);
    vi.advanceTimersByTime(1);
    expect(sent()).toEqual([VISIT_ENDED_EVENT, STANDBY_QUIET_EVENT]);
    // Shown again with no visit between: nothing more.
    standbyShown();
    vi.advanceTimersByTime(STANDBY_QUIET_MS);
    expect(sent()).toEqual([VISIT_ENDED_EVENT, STANDBY_QUIET_EVENT]);
  });

  it('sends no quiet while shoppers follow each other, and owes it past a second mount', () => {
    noteVisitBegan();
    const leave = standbyShown();
    vi.advanceTimersByTime(2000);
    leave(); // the next shopper taps standby
    noteVisitBegan();
    vi.advanceTimersByTime(STANDBY_QUIET_MS);
    expect(sent()).toEqual([VISIT_ENDED_EVENT]);
    // The next visit ends; standby is mounted twice (as the development build does).
    standbyShown()();
    standbyShown();
    vi.advanceTimersByTime(STANDBY_QUIET_MS);
    expect(sent()).toEqual([VISIT_ENDED_EVENT, VISIT_ENDED_EVENT, STANDBY_QUIET_EVENT]);
  });

  it('waits while a dialog or the settings panel is open over standby', () => {
    noteVisitBegan();
    standbyShown();
    const dialog = document.createElement('div');
    dialog.setAttribute('aria-modal', 'true');
    document.body.append(dialog);
    vi.advanceTimersByTime(3 * STANDBY_QUIET_MS);
    dialog.remove();
    openSettingsPanel();
    vi.advanceTimersByTime(3 * STANDBY_QUIET_MS);
    expect(sent()).toEqual([VISIT_ENDED_EVENT]);
    closeSettingsPanel();
    vi.advanceTimersByTime(STANDBY_QUIET_MS);
    expect(sent()).toEqual([VISIT_ENDED_EVENT, STANDBY_QUIET_EVENT]);
  });

  it('sends nothing outside the desktop shell', () => {
    delete window.__VESTORA_HOST__;
    noteVisitBegan();
    standbyShown();
    vi.advanceTimersByTime(STANDBY_QUIET_MS);
    expect(emit).not.toHaveBeenCalled();
  });
});

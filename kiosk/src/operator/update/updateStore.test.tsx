import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../../backend/host';
import { useLanguageStore } from '../../frame/stores/languageStore';
import { UpdateDialogs } from './UpdateDialogs';
import { INITIAL_UPDATE_STATE, useUpdateStore } from './updateStore';

/** A desktop shell whose updater answers each job with an id; the test sends the events. */
function fakeShell() {
  const handlers = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
  let nextId = 1;
  const calls: Array<{ cmd: string; args?: Record<string, unknown> }> = [];
  const bridge: HostBridge = {
    invoke: vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
      calls.push({ cmd, args });
      if (cmd.startsWith('updater:')) return { id: nextId++ };
      if (cmd === 'app:version') return '2.6.3';
      return null;
    }) as HostBridge['invoke'],
    listen: vi.fn(async (event: string, handler: (e: { event: string; payload: unknown }) => void) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => handlers.get(event)!.delete(handler);
    }) as HostBridge['listen'],
    emit: vi.fn(async () => {}),
  };
  window.__VESTORA_HOST__ = bridge;
  const emit = async (event: string, payload: unknown) => {
    await act(async () => {
      for (const handler of handlers.get(event) ?? []) handler({ event, payload });
    });
  };
  const listeners = () => [...handlers.values()].reduce((n, set) => n + set.size, 0);
  return { calls, emit, listeners };
}

const flush = () => act(async () => {});

beforeEach(() => {
  useLanguageStore.setState({ language: 'en' });
  useUpdateStore.setState({ ...INITIAL_UPDATE_STATE });
});
afterEach(() => {
  cleanup();
  delete window.__VESTORA_HOST__;
  vi.useRealTimers();
});

describe('outside the desktop shell', () => {
  it.each([
    [true, true],
    [false, false],
  ])('a check (show notice %s) ends in NOT_DESKTOP_APP, dialog open: %s', async (showNotice, open) => {
    await useUpdateStore.getState().checkUpdate(showNotice);
    expect(useUpdateStore.getState()).toMatchObject({ isChecking: false, error: 'NOT_DESKTOP_APP', isNoticeVisible: open });
  });

  it('installing shows the not-desktop message', async () => {
    render(<UpdateDialogs />);
    await act(() => useUpdateStore.getState().installUpdate());
    expect(screen.getByRole('dialog').textContent).toContain('Desktop app only feature.');
  });
});

describe('inside the desktop shell', () => {
  it('a check that finds nothing is up to date', async () => {
    const shell = fakeShell();
    render(<UpdateDialogs />);
    const checking = useUpdateStore.getState().checkUpdate(true);
    await flush();
    expect(useUpdateStore.getState().isChecking).toBe(true);
    expect(shell.calls[0]).toEqual({ cmd: 'updater:check', args: { timeout: 30000 } });
    await shell.emit('updater:check-done', { id: 1, available: false });
    await checking;
    expect(useUpdateStore.getState()).toMatchObject({ isChecking: false, isUpToDate: true, isNoticeVisible: true });
    expect(screen.getByRole('dialog').textContent).toContain("You're up to date");
    expect(shell.listeners()).toBe(0);
  });

  it('a check failure shows the host text; events of other jobs are ignored', async () => {
    const shell = fakeShell();
    const checking = useUpdateStore.getState().checkUpdate(true);
    await flush();
    await shell.emit('updater:check-done', { id: 99, available: true, version: '9.9.9' });
    expect(useUpdateStore.getState().isChecking).toBe(true);
    await shell.emit('updater:check-done', { id: 1, error: 'Could not fetch a valid release JSON from the remote' });
    await checking;
    expect(useUpdateStore.getState()).toMatchObject({
      isChecking: false, error: 'Could not fetch a valid release JSON from the remote', isNoticeVisible: true, availableUpdate: null,
    });
  });

  it('finds a release, downloads it with progress, and restarts 1000 ms after the install', async () => {
    const shell = fakeShell();
    render(<UpdateDialogs />);
    const checking = useUpdateStore.getState().checkUpdate();
    await flush();
    await shell.emit('updater:check-done', {
      id: 1, available: true, currentVersion: '2.6.3', version: '2.6.4', date: null, body: 'Fixes', rawJson: {},
    });
    await checking;
    expect(useUpdateStore.getState().availableUpdate).toEqual({ currentVersion: '2.6.3', version: '2.6.4', body: 'Fixes', date: null });
    expect(screen.getByRole('dialog').textContent).toContain('Update available\n\nv2.6.3 → v2.6.4');

    vi.useFakeTimers({ toFake: ['setTimeout'] });
    fireEvent.click(screen.getByRole('button', { name: 'Update Now' }));
    await flush();
    expect(shell.calls.at(-1)).toEqual({ cmd: 'updater:download_and_install', args: { id: 1 } });
    await shell.emit('updater:progress', { id: 2, event: 'Started', data: { contentLength: 200 } });
    await shell.emit('updater:progress', { id: 2, event: 'Progress', data: { chunkLength: 50 } });
    expect(useUpdateStore.getState()).toMatchObject({ isDownloading: true, downloadProgress: 25 });
    expect(screen.getByRole('button', { name: '25%' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Later' })).toBeNull();
    await shell.emit('updater:progress', { id: 2, event: 'Finished' });
    await shell.emit('updater:install-done', { id: 2 });
    expect(useUpdateStore.getState().downloadProgress).toBe(100);
    expect(shell.calls.some((c) => c.cmd === 'process:restart')).toBe(false);
    await act(async () => vi.advanceTimersByTime(1000));
    expect(shell.calls.at(-1)?.cmd).toBe('process:restart');
  });

  it('an install failure ends the download and shows the failure', async () => {
    const shell = fakeShell();
    render(<UpdateDialogs />);
    const checking = useUpdateStore.getState().checkUpdate();
    await flush();
    await shell.emit('updater:check-done', { id: 1, available: true, currentVersion: '2.6.3', version: '2.6.4' });
    await checking;
    const installing = useUpdateStore.getState().installUpdate();
    await flush();
    await shell.emit('updater:install-done', { id: 2, error: 'The signature verification failed' });
    await installing;
    expect(useUpdateStore.getState()).toMatchObject({ isDownloading: false, error: 'The signature verification failed', isNoticeVisible: true });
    expect(screen.getByRole('dialog').textContent).toContain('The signature verification failed');
    fireEvent.click(screen.getByRole('button', { name: 'Update Now' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('only the newest check writes its answer', async () => {
    const shell = fakeShell();
    const first = useUpdateStore.getState().checkUpdate();
    await flush();
    const second = useUpdateStore.getState().checkUpdate();
    await flush();
    await shell.emit('updater:check-done', { id: 2, available: false });
    await shell.emit('updater:check-done', { id: 1, available: true, currentVersion: '2.6.3', version: '2.7.0' });
    await Promise.all([first, second]);
    expect(useUpdateStore.getState()).toMatchObject({ isUpToDate: true, availableUpdate: null, pendingUpdate: null });
  });
});

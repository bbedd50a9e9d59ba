import { afterEach, describe, expect, it, vi } from 'vitest';
import { invokeHost, isDesktopShell, type HostBridge } from './host';

describe('desktop shell bridge', () => {
  afterEach(() => {
    delete window.__VESTORA_HOST__;
  });

  it('is absent in a plain browser, where host calls reject with NOT_DESKTOP_APP', async () => {
    expect(isDesktopShell()).toBe(false);
    await expect(invokeHost('get_machine_id')).rejects.toThrow('NOT_DESKTOP_APP');
  });

  it('passes calls and the host error text through when the shell injected its bridge', async () => {
    const invoke = vi.fn(async (cmd: string) => {
      if (cmd === 'window:close') throw 'window:close not allowed';
      return '2.6.3';
    });
    window.__VESTORA_HOST__ = { invoke, listen: vi.fn(), emit: vi.fn() } as unknown as HostBridge;
    expect(isDesktopShell()).toBe(true);
    await expect(invokeHost('app:version')).resolves.toBe('2.6.3');
    await expect(invokeHost('window:close')).rejects.toBe('window:close not allowed');
    expect(invoke).toHaveBeenCalledWith('app:version', undefined);
  });
});

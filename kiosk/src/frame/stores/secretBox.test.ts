import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../../backend/host';

const TOKEN = 'eyJhbGciOiJIUzI1NiJ9.operator.c2ln';

// A fresh module (no cached key) over the IndexedDB of the current case.
async function loadBox() {
  vi.resetModules();
  return import('./secretBox');
}

function readStoredKey(): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('vestora_kiosk_keys');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction('keys').objectStore('keys').getAll();
      get.onsuccess = () => {
        open.result.close();
        resolve(get.result);
      };
    };
  });
}

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__VESTORA_HOST__;
});

describe('secret box in a browser', () => {
  it.each([['a token', TOKEN], ['an empty text', ''], ['unicode', '토큰 🔑 โทเค็น 令牌']])(
    'seals %s as w1: text without the clear text and opens it again',
    async (_name, text) => {
      const box = await loadBox();
      const sealed = await box.protectSecret(text);
      expect(sealed).toMatch(/^w1:[A-Za-z0-9+/]+=*$/);
      if (text) expect(sealed).not.toContain(text);
      expect(await box.unprotectSecret(sealed)).toBe(text);
      expect(await box.protectSecret(text)).not.toBe(sealed); // a new iv every time
    },
  );

  it('keeps one non-extractable key in IndexedDB that opens the texts after a reload', async () => {
    const first = await loadBox();
    const sealed = await first.protectSecret(TOKEN);
    const keys = (await readStoredKey()) as CryptoKey[];
    expect(keys).toHaveLength(1);
    expect(keys[0]).toBeInstanceOf(CryptoKey);
    expect(keys[0].extractable).toBe(false);

    const reloaded = await loadBox();
    expect(await reloaded.unprotectSecret(sealed)).toBe(TOKEN);
    await reloaded.protectSecret('more');
    expect(await readStoredKey()).toHaveLength(1);
  });

  it('refuses damaged, foreign and unsealed texts with a reason that does not contain the secret', async () => {
    const box = await loadBox();
    const sealed = await box.protectSecret(TOKEN);
    const flipped = sealed.slice(0, 10) + (sealed[10] === 'A' ? 'B' : 'A') + sealed.slice(11);
    const ours = globalThis.indexedDB;
    globalThis.indexedDB = new IDBFactory();
    const foreign = await (await loadBox()).protectSecret(TOKEN);
    globalThis.indexedDB = ours;
    const cases: [string, string, RegExp][] = [
      ['one character changed', flipped, /altered or sealed with another key/],
      ['another key', foreign, /altered or sealed with another key/],
      ['cut short', sealed.slice(0, 20), /too short|not base64/],
      ['not base64', 'w1:@@@@', /not base64/],
      ['the host form outside the shell', 'v1:AAAA', /sealed by the desktop host/],
      ['clear text', TOKEN, /not in a sealed form/],
    ];
    const reloaded = await loadBox();
    for (const [name, input, reason] of cases) {
      const error = await reloaded.unprotectSecret(input).then(() => undefined, (e: Error) => e);
      expect(error, name).toBeInstanceOf(Error);
      expect(error!.message, name).toMatch(reason);
      expect(error!.message, name).not.toContain(TOKEN);
    }
  });

  it.each([
    ['WebCrypto', () => vi.stubGlobal('crypto', {})],
    ['IndexedDB', () => vi.stubGlobal('indexedDB', undefined)],
  ])('without %s nothing can be sealed', async (_name, remove) => {
    remove();
    const box = await loadBox();
    expect(box.canProtectSecrets()).toBe(false);
    await expect(box.protectSecret(TOKEN)).rejects.toThrow(box.SECRET_PROTECTION_UNAVAILABLE);
  });
});

describe('secret box in the desktop shell', () => {
  it('asks the host to seal and to open, and passes its refusal on', async () => {
    const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
      if (cmd === 'secret:protect') return `v1:sealed(${String(args?.text).length})`;
      if (args?.sealed === 'v1:bad') throw new Error('secret:unprotect: the sealed text was altered or sealed with another key');
      return TOKEN;
    });
    window.__VESTORA_HOST__ = { invoke, listen: vi.fn(), emit: vi.fn() } as unknown as HostBridge;
    const box = await loadBox();

    expect(box.canProtectSecrets()).toBe(true);
    expect(await box.protectSecret(TOKEN)).toBe(`v1:sealed(${TOKEN.length})`);
    expect(await box.unprotectSecret('v1:good')).toBe(TOKEN);
    await expect(box.unprotectSecret('v1:bad')).rejects.toThrow(/altered/);
    expect(invoke.mock.calls).toEqual([
      ['secret:protect', { text: TOKEN }],
      ['secret:unprotect', { sealed: 'v1:good' }],
      ['secret:unprotect', { sealed: 'v1:bad' }],
    ]);
  });
});

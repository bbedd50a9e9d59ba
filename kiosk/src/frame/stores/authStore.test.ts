import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { HostBridge } from '../../backend/host';

const KEY = 'auth-storage';
const TOKEN = 'eyJhbGciOiJIUzI1NiJ9.operator-token.c2ln';
const QR_SECRET = 'qr-poll-secret-5f1c';
const USER = { email: 'owner@store.test', name: 'Owner' };
const DEVICE = { deviceId: 'dev-1', deviceName: 'Kiosk', platform: 'DESKTOP', presetId: null, presetName: null };

// A fresh store (as after a restart) over the storage the case prepared.
async function loadAuth() {
  vi.resetModules();
  const auth = await import('./authStore');
  await auth.authReady();
  return auth;
}
const storedText = () => localStorage.getItem(KEY) ?? '';
const stored = () => JSON.parse(storedText() || 'null');

let logs: MockInstance[];
const logged = () => logs.flatMap((spy) => spy.mock.calls.map((args) => args.map(String).join(' ')));

beforeEach(() => {
  localStorage.clear();
  globalThis.indexedDB = new IDBFactory();
  logs = (['log', 'info', 'warn', 'error', 'debug'] as const).map((level) =>
    vi.spyOn(console, level).mockImplementation(() => {}),
  );
});
afterEach(() => {
  // Secrets never reach the console, whatever happened in the case.
  for (const line of logged()) {
    expect(line).not.toContain(TOKEN);
    expect(line).not.toContain(QR_SECRET);
  }
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete window.__VESTORA_HOST__;
});

describe('auth store', () => {
  it('starts signed out on empty storage and writes nothing', async () => {
    const { useAuthStore } = await loadAuth();
    expect(useAuthStore.persist.hasHydrated()).toBe(true);
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: false, token: null, user: null, device: null, hwidHash: null, macHash: null,
      qrSessionId: null, qrSessionSecret: null, qrSessionStatus: null, qrSessionExpiresAt: null,
      isLoading: false, errorCode: null, availablePresets: null, qrSessionError: null,
    });
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('stores the record with the secrets sealed and memory-only fields left out, and loads it back', async () => {
    const first = await loadAuth();
    first.useAuthStore.getState().setAuth({
      isLoggedIn: true, token: TOKEN, user: USER, device: DEVICE, hwidHash: 'h1', macHash: 'm1',
      qrSessionId: 'qr-1', qrSessionSecret: QR_SECRET, qrSessionStatus: 'PENDING', qrSessionExpiresAt: '2030-01-01T00:00:00Z',
      isLoading: true, errorCode: 'AUTH_REQUIRED', availablePresets: [{ id: 'p1', name: 'Store', createdAt: 'x' }], qrSessionError: 'late',
    });
    await first.authSaved();

    expect(storedText()).not.toContain(TOKEN);
    expect(storedText()).not.toContain(QR_SECRET);
    const envelope = stored();
    expect(envelope.version).toBe(0);
    expect(Object.keys(envelope.state).sort()).toEqual([
      'device', 'hwidHash', 'isLoggedIn', 'macHash', 'passwordVerifier', 'qrSessionExpiresAt', 'qrSessionId',
      'qrSessionSecret', 'qrSessionStatus', 'token', 'user',
    ]);
    expect(envelope.state.token).toEqual({ $sealed: expect.stringMatching(/^w1:/) });
    expect(envelope.state.qrSessionSecret).toEqual({ $sealed: expect.stringMatching(/^w1:/) });
    expect(envelope.state).toMatchObject({ isLoggedIn: true, user: USER, device: DEVICE, qrSessionStatus: 'PENDING' });

    const { useAuthStore } = await loadAuth();
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: true, token: TOKEN, qrSessionSecret: QR_SECRET, user: USER, device: DEVICE, hwidHash: 'h1',
      isLoading: false, errorCode: null, availablePresets: null, qrSessionError: null,
    });
  });

  it('reads a record with clear-text secrets from an older build and stores it sealed at once', async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { isLoggedIn: true, token: TOKEN, user: USER, qrSessionSecret: null }, version: 0 }));
    const { useAuthStore, authSaved } = await loadAuth();
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: true, token: TOKEN, user: USER });
    await authSaved();
    expect(storedText()).not.toContain(TOKEN);
    expect(stored().state).toMatchObject({ isLoggedIn: true, token: { $sealed: expect.stringMatching(/^w1:/) }, user: USER, qrSessionSecret: null });
    expect((await loadAuth()).useAuthStore.getState().token).toBe(TOKEN);
  });

  it.each([
    ['altered', (sealed: string) => ({ $sealed: sealed.slice(0, 12) + (sealed[12] === 'A' ? 'B' : 'A') + sealed.slice(13) })],
    ['sealed by the host', () => ({ $sealed: 'v1:AAAAAAAA' })],
    ['of the wrong kind', () => ({ sealed: 42 })],
  ])('starts signed out, with a warning, from a token %s and keeps the QR session', async (_name, damage) => {
    const first = await loadAuth();
    first.useAuthStore.getState().setAuth({
      isLoggedIn: true, token: TOKEN, qrSessionSecret: QR_SECRET, user: USER, device: DEVICE, hwidHash: 'h1', macHash: 'm1',
    });
    await first.authSaved();
    const envelope = stored();
    envelope.state.token = damage(envelope.state.token.$sealed);
    localStorage.setItem(KEY, JSON.stringify(envelope));

    const { useAuthStore } = await loadAuth();
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: false, token: null, user: null, device: null, hwidHash: null, macHash: null, qrSessionSecret: QR_SECRET,
    });
    expect(logged().some((line) => line.startsWith('[Auth]') && line.includes('token'))).toBe(true);
  });

  it('loads no password verifier from a sealed one that was altered, keeping the sign-in', async () => {
    const first = await loadAuth();
    first.useAuthStore.getState().setAuth({
      isLoggedIn: true, token: TOKEN, user: USER, device: DEVICE, passwordVerifier: '{"v":1,"salt":"s","hash":"h"}',
    });
    await first.authSaved();
    const envelope = stored();
    const sealed: string = envelope.state.passwordVerifier.$sealed;
    envelope.state.passwordVerifier = { $sealed: sealed.slice(0, -6) + (sealed.at(-6) === 'A' ? 'B' : 'A') + sealed.slice(-5) };
    localStorage.setItem(KEY, JSON.stringify(envelope));

    const { useAuthStore } = await loadAuth();
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: true, token: TOKEN, user: USER, passwordVerifier: null });
  });

  it('drops a QR session whose poll secret cannot be opened (its polls would be refused), keeping the sign-in', async () => {
    const first = await loadAuth();
    first.useAuthStore.getState().setAuth({
      isLoggedIn: true, token: TOKEN, user: USER, device: DEVICE,
      qrSessionId: 'qr-1', qrSessionSecret: QR_SECRET, qrSessionStatus: 'PENDING', qrSessionExpiresAt: '2099-01-01T00:00:00Z',
    });
    await first.authSaved();
    const envelope = stored();
    envelope.state.qrSessionSecret = { $sealed: 'w1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' };
    localStorage.setItem(KEY, JSON.stringify(envelope));

    const { useAuthStore } = await loadAuth();
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: true, token: TOKEN, user: USER,
      qrSessionId: null, qrSessionSecret: null, qrSessionStatus: null, qrSessionExpiresAt: null,
    });
  });

  it.each([
    ['without a token', { isLoggedIn: true, token: null, user: USER, device: DEVICE }],
    ['with an empty token', { isLoggedIn: true, token: '', user: USER, device: DEVICE }],
    ['whose account is not a record', { isLoggedIn: true, token: TOKEN, user: 42, device: DEVICE }],
    ['whose account has no e-mail', { isLoggedIn: true, token: TOKEN, user: { name: 'Owner' }, device: DEVICE }],
  ])('starts signed out from a signed-in record %s', async (_name, state) => {
    localStorage.setItem(KEY, JSON.stringify({ state, version: 0 }));
    const { useAuthStore, authSaved } = await loadAuth();
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: false, token: null, user: null, device: null });
    await authSaved(); // a clear-text token is stored sealed after loading
  });

  it('drops stored fields of the wrong kind that default to null, and keeps those of the right kind', async () => {
    localStorage.setItem(KEY, JSON.stringify({
      state: {
        isLoggedIn: true, token: TOKEN, user: USER, device: { ...DEVICE, presetId: 7 }, hwidHash: { evil: true }, macHash: 'm1',
        qrSessionId: ['qr-1'], qrSessionStatus: 'PENDING', qrSessionExpiresAt: 20300101,
      },
      version: 0,
    }));
    const { useAuthStore, authSaved } = await loadAuth();
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: true, token: TOKEN, user: USER, device: null, hwidHash: null, macHash: 'm1',
      qrSessionId: null, qrSessionStatus: 'PENDING', qrSessionExpiresAt: null,
    });
    await authSaved();
  });

  it('starts signed out from an unreadable record and keeps its text until the next change', async () => {
    localStorage.setItem(KEY, '{"state":');
    const { useAuthStore, authSaved } = await loadAuth();
    expect(useAuthStore.persist.hasHydrated()).toBe(true);
    expect(useAuthStore.getState().isLoggedIn).toBe(false);
    expect(storedText()).toBe('{"state":');
    useAuthStore.getState().setAuth({ hwidHash: 'h2' });
    await authSaved();
    expect(stored().state.hwidHash).toBe('h2');
  });

  it('clearAuth puts every field back and stores the empty record', async () => {
    const { useAuthStore, authSaved } = await loadAuth();
    useAuthStore.getState().setAuth({ isLoggedIn: true, token: TOKEN, user: USER, errorCode: 'X', isLoading: true });
    useAuthStore.getState().clearAuth();
    await authSaved();
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: false, token: null, user: null, errorCode: null, isLoading: false });
    expect(stored().state).toMatchObject({ isLoggedIn: false, token: null, user: null });
  });

  it('keeps the sign-in in memory only, with one warning, where nothing can seal it; the stored record is signed out', async () => {
    vi.stubGlobal('indexedDB', undefined);
    const { useAuthStore, authSaved } = await loadAuth();
    useAuthStore.getState().setAuth({ isLoggedIn: true, token: TOKEN, user: USER, device: DEVICE });
    await authSaved();
    useAuthStore.getState().setAuth({ qrSessionSecret: QR_SECRET });
    await authSaved();

    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: true, token: TOKEN, user: USER, qrSessionSecret: QR_SECRET });
    expect(stored().state).toMatchObject({ isLoggedIn: false, user: null, device: null, token: null, qrSessionSecret: null });
    expect(logged().filter((line) => line.startsWith('[Auth]'))).toHaveLength(1);
    expect((await loadAuth()).useAuthStore.getState()).toMatchObject({ isLoggedIn: false, token: null });
  });
});

describe('auth store in the desktop shell', () => {
  // A host that "seals" by wrapping, and is slow for the texts named in `slow`.
  function stubHost(slow: Record<string, number> = {}) {
    const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
      if (cmd === 'secret:protect') {
        const text = String(args?.text);
        await new Promise((resolve) => setTimeout(resolve, slow[text] ?? 0));
        return `v1:${btoa(text)}`;
      }
      if (cmd === 'secret:unprotect') return atob(String(args?.sealed).slice(3));
      throw new Error(`command ${cmd} not found`);
    });
    window.__VESTORA_HOST__ = { invoke, listen: vi.fn(), emit: vi.fn() } as unknown as HostBridge;
    return invoke;
  }

  it('seals and opens the secrets through the host', async () => {
    const invoke = stubHost();
    const first = await loadAuth();
    first.useAuthStore.getState().setAuth({ isLoggedIn: true, token: TOKEN, user: USER });
    await first.authSaved();
    expect(invoke).toHaveBeenCalledWith('secret:protect', { text: TOKEN });
    expect(stored().state.token).toEqual({ $sealed: `v1:${btoa(TOKEN)}` });

    const { useAuthStore } = await loadAuth();
    expect(invoke).toHaveBeenCalledWith('secret:unprotect', { sealed: `v1:${btoa(TOKEN)}` });
    expect(useAuthStore.getState().token).toBe(TOKEN);
  });

  it('does not store a QR session whose poll secret cannot be sealed; it stays in memory', async () => {
    const invoke = stubHost();
    const seal = invoke.getMockImplementation()!;
    invoke.mockImplementation(async (cmd, args) => {
      if (cmd === 'secret:protect' && args?.text === QR_SECRET) throw new Error('the keyring is locked');
      return seal(cmd, args);
    });
    const { useAuthStore, authSaved } = await loadAuth();
    const session = { qrSessionId: 'qr-1', qrSessionSecret: QR_SECRET, qrSessionStatus: 'PENDING', qrSessionExpiresAt: '2099-01-01T00:00:00Z' };
    useAuthStore.getState().setAuth({ isLoggedIn: true, token: TOKEN, user: USER, device: DEVICE, ...session });
    await authSaved();
    expect(useAuthStore.getState()).toMatchObject(session);
    expect(stored().state).toMatchObject({
      isLoggedIn: true, token: { $sealed: `v1:${btoa(TOKEN)}` },
      qrSessionId: null, qrSessionSecret: null, qrSessionStatus: null, qrSessionExpiresAt: null,
    });
  });

  it('ends with the last of two quick changes stored, even when the first seals slowly', async () => {
    const invoke = stubHost({ 'token-old': 50 });
    const { useAuthStore, authSaved } = await loadAuth();
    useAuthStore.getState().setAuth({ token: 'token-old' });
    await new Promise((resolve) => setTimeout(resolve, 5)); // the first write is sealing now
    useAuthStore.getState().setAuth({ token: 'token-new' });
    await authSaved();
    // Let every sealing finish, the slow one included, and any write after it land.
    await Promise.allSettled(invoke.mock.results.map((r) => r.value));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(stored().state.token).toEqual({ $sealed: `v1:${btoa('token-new')}` });
  });
});

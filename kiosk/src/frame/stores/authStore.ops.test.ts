import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { DeviceIdentity } from '../../backend/deviceIdentity';

// The identity this kiosk reports; collecting a real one needs a browser.
const identity = vi.hoisted(() => ({
  collect: vi.fn<() => Promise<DeviceIdentity>>(),
}));
vi.mock('../../backend/deviceIdentity', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../backend/deviceIdentity')>()),
  collectDeviceIdentity: identity.collect,
}));

// The password verifier is a deliberately slow hash (passwordVerifier.test.ts
// checks it); here a stand-in record shows what the store does with it.
const verifier = vi.hoisted(() => ({
  make: vi.fn(async (password: string) => JSON.stringify({ v: 1, salt: 'c2FsdA==', hash: `stand-in-${password.length}` })),
}));
vi.mock('./passwordVerifier', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./passwordVerifier')>()),
  makePasswordVerifier: verifier.make,
}));

const TOKEN = 'eyJhbGciOiJIUzI1NiJ9.operator-token.c2ln';
const PASSWORD = 'correct horse 42';
const POLL_SECRET = 'qr-poll-secret-5f1c';
const IDENTITY: DeviceIdentity = {
  installId: '6f1d2c3e-0000-4000-8000-000000000001',
  hwidHash: 'a'.repeat(64),
  macHash: 'b'.repeat(64),
  platform: 'WEB',
};
const PRESETS = [
  { id: '1', name: 'Main floor', createdAt: '2030-01-01T00:00:00.000Z' },
  { id: '3', name: 'Pop-up corner', createdAt: '2030-01-03T00:00:00.000Z' },
];
const FUTURE = '2099-01-01T00:00:00.000Z';
const PAST = '2000-01-01T00:00:00.000Z';

// ---------------------------------------------------------------- a fake back end

type Answer = unknown | Response | Error;
type Handler = (variables: Record<string, unknown>) => Answer | Promise<Answer>;
interface Sent {
  name: string;
  variables: Record<string, unknown>;
  authorization?: string;
}

let sent: Sent[];
const sentNames = () => sent.map((s) => s.name);
let arrivals: { name: string; arrived: () => void }[];

/** Settles once the fake back end has received `name`. */
const received = (name: string) =>
  sent.some((s) => s.name === name) ? Promise.resolve() : new Promise<void>((arrived) => arrivals.push({ name, arrived }));

/** Answers each operation by name, as the back end would; an Error answer is a network failure. */
function backend(handlers: Record<string, Answer | Handler>) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (_url: unknown, init?: RequestInit) => {
      const body = JSON.parse(String(init?.body)) as { query: string; variables: Record<string, unknown> };
      const name = /^(?:query|mutation) (\w+)/.exec(body.query)?.[1] ?? '?';
      const headers = init?.headers as Record<string, string>;
      sent.push({ name, variables: body.variables, authorization: headers.Authorization });
      for (const waiter of arrivals.filter((w) => w.name === name)) waiter.arrived();
      if (!(name in handlers)) throw new Error(`the fake back end does not know ${name}`);
      const handler = handlers[name];
      const answer = await (typeof handler === 'function' ? (handler as Handler)(body.variables) : handler);
      if (answer instanceof Error) throw answer;
      if (answer instanceof Response) return answer;
      return new Response(JSON.stringify(answer), { status: 200, headers: { 'Content-Type': 'application/json' } });
    }),
  );
}

const networkDown = () => new TypeError('Failed to fetch');
const graphqlError = (message: string) => ({ data: null, errors: [{ message, extensions: { code: message } }] });

const loginAnswer = (login: unknown) => ({ data: { login } });
const LOGIN_OK = loginAnswer({ success: true, token: TOKEN, message: null });

const myInfo = (over: Record<string, unknown> = {}) => ({
  data: {
    getMyInfo: {
      id: '7', email: 'owner@store.test', name: 'Owner Store', isAdmin: false, isSuperAdmin: false,
      isSuspended: false, maxDevices: 3, presets: PRESETS, devices: [], ...over,
    },
  },
});

const deviceAnswer = (over: Record<string, unknown> = {}) => ({
  id: '12', deviceId: 'dev-12', deviceName: 'Kiosk 1', platform: 'WEB',
  activePresetId: null, activePreset: null, publicIp: '203.0.113.9', localIp: null, ...over,
});
const resolved = (payload: unknown) => ({ data: { resolveOrRegisterDevice: payload } });
const RESOLVED_OK = resolved({ success: true, message: null, device: deviceAnswer() });

const SIGNED_IN_DEVICE = { deviceId: 'dev-12', deviceName: 'Kiosk 1', platform: 'WEB', presetId: null, presetName: null };

const session = (status: string, expiresAt = FUTURE) => ({ id: 'sess-1', status, expiresAt });
const created = (payload: unknown) => ({ data: { createAuthSession: payload } });
const polled = (payload: unknown) => ({ data: { getAuthSessionStatus: payload } });

// ---------------------------------------------------------------- store and console

async function loadAuth() {
  vi.resetModules();
  const auth = await import('./authStore');
  await auth.authReady();
  return auth;
}
type Auth = Awaited<ReturnType<typeof loadAuth>>;

let logs: MockInstance[];
const logged = () => logs.flatMap((spy) => spy.mock.calls.map((args) => args.map(String).join(' ')));
const storedText = () => localStorage.getItem('auth-storage') ?? '';

/** A store signed in as after a good sign-in. */
async function signedIn(over: Record<string, unknown> = {}) {
  const auth = await loadAuth();
  auth.useAuthStore.getState().setAuth({
    isLoggedIn: true, token: TOKEN, user: { email: 'owner@store.test', name: 'Owner Store' },
    device: SIGNED_IN_DEVICE, hwidHash: IDENTITY.hwidHash, macHash: IDENTITY.macHash, ...over,
  });
  localStorage.setItem('kiosk_device_id', 'dev-12');
  return auth;
}

// The store's modules are compiled once here rather than inside the first test's time.
beforeAll(() => import('./authStore'));

beforeEach(() => {
  localStorage.clear();
  globalThis.indexedDB = new IDBFactory();
  sent = [];
  arrivals = [];
  identity.collect.mockResolvedValue(IDENTITY);
  logs = (['log', 'info', 'warn', 'error', 'debug'] as const).map((level) =>
    vi.spyOn(console, level).mockImplementation(() => {}),
  );
});
afterEach(() => {
  for (const line of logged()) {
    expect(line).not.toContain(TOKEN);
    expect(line).not.toContain(POLL_SECRET);
    expect(line).not.toContain(PASSWORD);
  }
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// ---------------------------------------------------------------- sign-in

describe('login', () => {
  it('signs in, resolves the device and keeps the sign-in in one sealed record', async () => {
    backend({ Login: LOGIN_OK, GetMyInfo: myInfo(), ResolveOrRegisterDevice: RESOLVED_OK });
    const { useAuthStore, authSaved } = await loadAuth();
    const seen: boolean[] = [];
    useAuthStore.subscribe((s) => seen.push(s.isLoggedIn && s.device === null));

    await expect(useAuthStore.getState().login('owner@store.test', PASSWORD)).resolves.toBe(true);

    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: true, token: TOKEN, user: { email: 'owner@store.test', name: 'Owner Store' },
      device: SIGNED_IN_DEVICE, hwidHash: IDENTITY.hwidHash, macHash: IDENTITY.macHash,
      availablePresets: PRESETS, isLoading: false, errorCode: null,
    });
    expect(seen).not.toContain(true); // never signed in without a device
    expect(localStorage.getItem('kiosk_device_id')).toBe('dev-12');
    expect(sent).toEqual([
      { name: 'Login', variables: { email: 'owner@store.test', password: PASSWORD }, authorization: undefined },
      { name: 'GetMyInfo', variables: {}, authorization: `Bearer ${TOKEN}` },
      { name: 'ResolveOrRegisterDevice', variables: { input: IDENTITY }, authorization: `Bearer ${TOKEN}` },
    ]);
    await authSaved();
    expect(storedText()).not.toContain(TOKEN);
    expect(storedText()).not.toContain(PASSWORD);
    expect((await loadAuth()).useAuthStore.getState()).toMatchObject({ isLoggedIn: true, token: TOKEN, device: SIGNED_IN_DEVICE });
  });

  it.each([
    ['a name, a named device and its preset', {}, deviceAnswer({ activePresetId: '3', activePreset: { id: '3', name: 'Pop-up corner' } }),
      { email: 'owner@store.test', name: 'Owner Store' }, { deviceName: 'Kiosk 1', presetId: '3', presetName: 'Pop-up corner' }],
    ['no name and an unnamed device', { name: '' }, deviceAnswer({ deviceName: '' }),
      { email: 'owner@store.test', name: 'owner' }, { deviceName: 'Kiosk', presetId: null, presetName: null }],
    ['a null name and a preset without a name', { name: null }, deviceAnswer({ deviceName: null, activePresetId: '1', activePreset: { id: '1', name: null } }),
      { email: 'owner@store.test', name: 'owner' }, { deviceName: 'Kiosk', presetId: '1', presetName: null }],
  ])('maps an account with %s', async (_case, account, device, user, expectedDevice) => {
    backend({ Login: LOGIN_OK, GetMyInfo: myInfo(account), ResolveOrRegisterDevice: resolved({ success: true, message: null, device }) });
    const { useAuthStore } = await loadAuth();
    await useAuthStore.getState().login('owner@store.test', PASSWORD);
    expect(useAuthStore.getState().user).toEqual(user);
    expect(useAuthStore.getState().device).toEqual({ deviceId: 'dev-12', platform: 'WEB', ...expectedDevice });
  });

  it.each([
    ['a wrong password', { Login: loginAnswer({ success: false, token: null, message: 'AUTH_FAILED' }) }, 'AUTH_FAILED', true],
    ['a refusal without a message', { Login: loginAnswer({ success: false, token: null, message: null }) }, 'Login failed', true],
    ['a back-end sentence', { Login: loginAnswer({ success: false, token: null, message: 'Try again in 5 minutes' }) }, 'Try again in 5 minutes', true],
    ['an account suspended at login', { Login: loginAnswer({ success: false, token: null, message: 'ACCOUNT_DISABLED' }) }, 'ACCOUNT_DISABLED', true],
    ['an account suspended in its profile', { Login: LOGIN_OK, GetMyInfo: myInfo({ isSuspended: true }) }, 'ACCOUNT_DISABLED', false],
    ['a missing profile', { Login: LOGIN_OK, GetMyInfo: { data: { getMyInfo: null } } }, 'User profile not found', true],
    ['the device quota', { Login: LOGIN_OK, GetMyInfo: myInfo(), ResolveOrRegisterDevice: resolved({ success: false, message: 'DEVICE_QUOTA_EXCEEDED', device: null }) }, 'DEVICE_QUOTA_EXCEEDED', false],
    ['a device of another account', { Login: LOGIN_OK, GetMyInfo: myInfo(), ResolveOrRegisterDevice: resolved({ success: false, message: 'DEVICE_OWNED_BY_ANOTHER_USER', device: null }) }, 'DEVICE_OWNED_BY_ANOTHER_USER', false],
    ['a resolution without reason', { Login: LOGIN_OK, GetMyInfo: myInfo(), ResolveOrRegisterDevice: resolved({ success: true, message: null, device: null }) }, 'DEVICE_RESOLVE_FAILED', false],
    ['a rejected identity', { Login: LOGIN_OK, GetMyInfo: myInfo(), ResolveOrRegisterDevice: graphqlError('INVALID_INPUT') }, 'INVALID_INPUT', true],
    ['the back end down', { Login: networkDown() }, 'Failed to fetch', true],
    ['a gateway failure', { Login: new Response('bad gateway', { status: 502 }) }, 'GraphQL mutation failed with status 502', true],
    ['the network lost after the password', { Login: LOGIN_OK, GetMyInfo: networkDown() }, 'Failed to fetch', true],
  ])('with %s keeps nothing and sets the error code', async (_case, handlers, errorCode, logsFailure) => {
    backend(handlers);
    const { useAuthStore, authSaved } = await loadAuth();
    useAuthStore.getState().setAuth({ availablePresets: PRESETS });

    await expect(useAuthStore.getState().login('owner@store.test', PASSWORD)).resolves.toBe(false);

    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: false, token: null, user: null, device: null, hwidHash: null, macHash: null,
      availablePresets: null, isLoading: false, errorCode,
    });
    expect(localStorage.getItem('kiosk_device_id')).toBeNull();
    await authSaved();
    expect(storedText()).not.toContain(TOKEN);
    expect(logged().some((line) => line.startsWith('[Auth] Login failed:'))).toBe(logsFailure);
  });

  it('keeps a sealed verifier of the accepted password with the sign-in, which logout forgets', async () => {
    backend({ Login: LOGIN_OK, GetMyInfo: myInfo(), ResolveOrRegisterDevice: RESOLVED_OK, UnregisterDevice: networkDown() });
    const { useAuthStore, authSaved } = await loadAuth();
    await useAuthStore.getState().login('owner@store.test', PASSWORD);
    const { passwordVerifier } = useAuthStore.getState();
    expect(verifier.make).toHaveBeenCalledWith(PASSWORD);
    expect(passwordVerifier).toBe(await verifier.make.mock.results[0].value);
    await authSaved();
    const stored = JSON.parse(storedText()).state;
    expect(stored.passwordVerifier).toEqual({ $sealed: expect.stringMatching(/^w1:/) });
    expect(storedText()).not.toContain(JSON.parse(passwordVerifier!).hash);

    const restarted = (await loadAuth()).useAuthStore;
    expect(restarted.getState().passwordVerifier).toBe(passwordVerifier);
    await restarted.getState().logout(); // the back end is down: the kiosk forgets all the same
    expect(restarted.getState().passwordVerifier).toBeNull();
    await authSaved();
    expect(JSON.parse(storedText()).state.passwordVerifier).toBeNull();
  });

  it('shows loading while the sign-in runs', async () => {
    let answerLogin: ((answer: Answer) => void) | undefined;
    backend({ Login: () => new Promise<Answer>((resolve) => { answerLogin = resolve; }) });
    const { useAuthStore } = await loadAuth();
    useAuthStore.getState().setErrorCode('AUTH_FAILED');

    const running = useAuthStore.getState().login('owner@store.test', 'wrong');
    await received('Login');
    expect(useAuthStore.getState()).toMatchObject({ isLoading: true, errorCode: null });
    answerLogin?.(loginAnswer({ success: false, token: null, message: 'AUTH_FAILED' }));
    await running;
    expect(useAuthStore.getState()).toMatchObject({ isLoading: false, errorCode: 'AUTH_FAILED' });
  });
});

describe('error code', () => {
  it('clears itself 3000 ms after every set, the same code set again included', async () => {
    const { useAuthStore } = await loadAuth();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const { setErrorCode } = useAuthStore.getState();
    const code = () => useAuthStore.getState().errorCode;

    setErrorCode('AUTH_FAILED');
    vi.advanceTimersByTime(2000);
    setErrorCode('AUTH_FAILED'); // counted again from here
    vi.advanceTimersByTime(2999);
    expect(code()).toBe('AUTH_FAILED');
    vi.advanceTimersByTime(1);
    expect(code()).toBeNull();

    setErrorCode('AUTH_FAILED');
    vi.advanceTimersByTime(3000);
    expect(code()).toBeNull();

    setErrorCode('NETWORK_ERROR');
    setErrorCode(null);
    setErrorCode('MISSING_FIELDS');
    vi.advanceTimersByTime(2999);
    expect(code()).toBe('MISSING_FIELDS');
  });

  it('set by a failed sign-in clears itself too', async () => {
    backend({ Login: loginAnswer({ success: false, token: null, message: 'AUTH_FAILED' }) });
    const { useAuthStore } = await loadAuth();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    await useAuthStore.getState().login('owner@store.test', PASSWORD);
    expect(useAuthStore.getState().errorCode).toBe('AUTH_FAILED');
    vi.advanceTimersByTime(3000);
    expect(useAuthStore.getState().errorCode).toBeNull();
  });
});

// ---------------------------------------------------------------- presets

describe('selectPreset', () => {
  const assigned = (over: Record<string, unknown>) => ({ data: { assignDevicePreset: deviceAnswer(over) } });

  it.each([
    ['the answer names the preset', assigned({ activePresetId: '3', activePreset: { id: '3', name: 'Pop-up corner' } }), { presetId: '3', presetName: 'Pop-up corner' }],
    ['the answer leaves it empty', assigned({ activePresetId: null, activePreset: null }), { presetId: '3', presetName: 'Chosen name' }],
  ])('links the preset when %s', async (_case, answer, expected) => {
    backend({ AssignDevicePreset: answer });
    const { useAuthStore } = await signedIn();
    await expect(useAuthStore.getState().selectPreset('3', 'Chosen name')).resolves.toBe(true);
    expect(useAuthStore.getState().device).toEqual({ ...SIGNED_IN_DEVICE, ...expected });
    expect(useAuthStore.getState()).toMatchObject({ isLoading: false, errorCode: null });
    expect(sent).toEqual([{ name: 'AssignDevicePreset', variables: { deviceId: 'dev-12', presetId: '3' }, authorization: `Bearer ${TOKEN}` }]);
  });

  it.each([
    ['a refusal', graphqlError('PRESET_NOT_FOUND'), 'PRESET_NOT_FOUND'],
    ['the network down', networkDown(), 'Failed to fetch'],
  ])('keeps the device and sets the error code on %s', async (_case, answer, errorCode) => {
    backend({ AssignDevicePreset: answer });
    const { useAuthStore } = await signedIn();
    await expect(useAuthStore.getState().selectPreset('3', 'Pop-up corner')).resolves.toBe(false);
    expect(useAuthStore.getState()).toMatchObject({ device: SIGNED_IN_DEVICE, isLoading: false, errorCode, isLoggedIn: true });
    expect(logged().some((line) => line.startsWith('[Auth] Preset selection failed:'))).toBe(true);
  });

  it.each([
    ['no token', { token: null }],
    ['no device', { device: null }],
  ])('sends nothing with %s', async (_case, over) => {
    backend({});
    const { useAuthStore } = await signedIn(over);
    await expect(useAuthStore.getState().selectPreset('3', 'Pop-up corner')).resolves.toBe(false);
    expect(sent).toEqual([]);
  });
});

describe('fetchAvailablePresets', () => {
  it('replaces the list with the account presets', async () => {
    backend({ GetMyInfo: myInfo() });
    const { useAuthStore } = await signedIn({ availablePresets: null });
    await useAuthStore.getState().fetchAvailablePresets();
    expect(useAuthStore.getState().availablePresets).toEqual(PRESETS);
    expect(sent[0]).toMatchObject({ name: 'GetMyInfo', authorization: `Bearer ${TOKEN}` });
  });

  it.each([
    ['a rejected token', graphqlError('INVALID_TOKEN')],
    ['the network down', networkDown()],
  ])('changes nothing on %s', async (_case, answer) => {
    backend({ GetMyInfo: answer });
    const { useAuthStore } = await signedIn({ availablePresets: [PRESETS[0]] });
    await useAuthStore.getState().fetchAvailablePresets();
    expect(useAuthStore.getState()).toMatchObject({ availablePresets: [PRESETS[0]], isLoggedIn: true, errorCode: null });
    expect(logged().some((line) => line.startsWith('[Auth] Failed to refresh presets:'))).toBe(true);
  });

  it('sends nothing without a token', async () => {
    backend({});
    const { useAuthStore } = await signedIn({ token: null });
    await useAuthStore.getState().fetchAvailablePresets();
    expect(sent).toEqual([]);
    expect(useAuthStore.getState().availablePresets).toBeNull();
  });
});

// ---------------------------------------------------------------- logout

describe('logout', () => {
  const SIGNED_OUT = {
    isLoggedIn: false, user: null, device: null, token: null, hwidHash: null, macHash: null, availablePresets: null,
    qrSessionId: null, qrSessionSecret: null, qrSessionStatus: null, qrSessionExpiresAt: null, qrSessionError: null,
  };

  it.each([
    ['accepted', { data: { unregisterDevice: { success: true, message: null } } }, false],
    ['refused', { data: { unregisterDevice: { success: false, message: 'DEVICE_NOT_FOUND' } } }, false],
    ['failing on a rejected token', graphqlError('INVALID_TOKEN'), true],
    ['unreachable', networkDown(), true],
  ])('with the unregistering %s forgets the whole sign-in', async (_case, answer, logsFailure) => {
    backend({ UnregisterDevice: answer });
    const { useAuthStore, authSaved } = await signedIn({
      availablePresets: PRESETS, qrSessionId: 'sess-1', qrSessionSecret: POLL_SECRET, qrSessionStatus: 'PENDING',
      qrSessionExpiresAt: FUTURE, qrSessionError: 'x',
    });

    await useAuthStore.getState().logout();

    expect(sent).toEqual([{ name: 'UnregisterDevice', variables: { deviceId: 'dev-12' }, authorization: `Bearer ${TOKEN}` }]);
    expect(useAuthStore.getState()).toMatchObject(SIGNED_OUT);
    expect(localStorage.getItem('kiosk_device_id')).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 0)); // the unregistering ends after the logout
    expect(logged().some((line) => line.startsWith('[Auth] Failed to unregister device on server during logout:'))).toBe(logsFailure);
    await authSaved();
    expect(JSON.parse(storedText()).state).toMatchObject({ isLoggedIn: false, token: null, qrSessionSecret: null, device: null });
  });

  it('without a device sends nothing and still forgets the sign-in', async () => {
    backend({});
    const { useAuthStore } = await signedIn({ device: null });
    await useAuthStore.getState().logout();
    expect(sent).toEqual([]);
    expect(useAuthStore.getState()).toMatchObject(SIGNED_OUT);
    expect(localStorage.getItem('kiosk_device_id')).toBeNull();
  });
});

// ---------------------------------------------------------------- a back end that never answers

describe('a back end that never answers', () => {
  const hang = () => new Promise<never>(() => {});
  const afterTheLimit = async () => {
    const { AUTH_CALL_TIMEOUT_MS } = await import('./authStore');
    await vi.advanceTimersByTimeAsync(AUTH_CALL_TIMEOUT_MS);
  };

  it('logout forgets the sign-in at once, and gives the unregistering up after the time limit', async () => {
    backend({ UnregisterDevice: hang });
    const { useAuthStore } = await signedIn();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await useAuthStore.getState().logout();
    expect(sentNames()).toEqual(['UnregisterDevice']);
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: false, token: null, device: null });
    expect(localStorage.getItem('kiosk_device_id')).toBeNull();
    const gaveUp = () => logged().some((line) => line.startsWith('[Auth] Failed to unregister device on server during logout:'));
    expect(gaveUp()).toBe(false);
    await afterTheLimit();
    expect(gaveUp()).toBe(true);
  });

  it('a sign-in right after a logout waits for the unregistering, so it cannot unlink the new sign-in', async () => {
    let unregistered!: (answer: unknown) => void;
    backend({
      UnregisterDevice: () => new Promise((resolve) => (unregistered = resolve)),
      Login: LOGIN_OK, GetMyInfo: myInfo(), ResolveOrRegisterDevice: RESOLVED_OK,
    });
    const { useAuthStore } = await signedIn();
    await useAuthStore.getState().logout();
    expect(sentNames()).toEqual(['UnregisterDevice']);
    const login = useAuthStore.getState().login('owner@store.test', PASSWORD);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(sentNames()).toEqual(['UnregisterDevice']);
    unregistered({ data: { unregisterDevice: { success: true, message: null } } });
    await expect(login).resolves.toBe(true);
    expect(sentNames()).toEqual(['UnregisterDevice', 'Login', 'GetMyInfo', 'ResolveOrRegisterDevice']);
  });

  // The login screen shows its own network text for these, not the engine's "The operation timed out."
  it.each([
    ['Login', (s: Auth['useAuthStore']) => s.getState().login('owner@store.test', PASSWORD), false, { errorCode: 'NETWORK_ERROR' }],
    ['CreateAuthSession', (s: Auth['useAuthStore']) => s.getState().createQrSession(), undefined, { qrSessionError: 'NETWORK_ERROR' }],
  ])('%s that hangs is given up: loading ends with the network error', async (operation, start, result, error) => {
    backend({ [operation]: hang });
    const { useAuthStore } = await loadAuth();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const call = start(useAuthStore);
    await received(operation);
    expect(sentNames()).toEqual([operation]);
    expect(useAuthStore.getState().isLoading).toBe(true);
    await afterTheLimit();
    await expect(call).resolves.toBe(result);
    expect(useAuthStore.getState()).toMatchObject({ isLoading: false, isLoggedIn: false, ...error });
  });
});

// ---------------------------------------------------------------- double taps

describe('one request at a time', () => {
  type Store = Auth['useAuthStore'];
  it.each([
    ['logout', 'UnregisterDevice', { data: { unregisterDevice: { success: true, message: null } } }, (s: Store) => s.getState().logout()],
    ['selectPreset', 'AssignDevicePreset', { data: { assignDevicePreset: deviceAnswer() } }, (s: Store) => s.getState().selectPreset('3', 'Pop-up corner')],
  ])('%s tapped twice sends one request; a tap after it has ended sends another', async (_name, operation, answer, tap) => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    backend({ [operation]: async () => (await held, answer) });
    const { useAuthStore } = await signedIn();

    const taps = [tap(useAuthStore), tap(useAuthStore)];
    await new Promise((resolve) => setTimeout(resolve, 0));
    release();
    const [first, second] = await Promise.all(taps);
    expect(second).toEqual(first);
    expect(sentNames()).toEqual([operation]);

    useAuthStore.getState().setAuth({ isLoggedIn: true, token: TOKEN, device: SIGNED_IN_DEVICE });
    await tap(useAuthStore);
    expect(sentNames()).toEqual([operation, operation]);
  });
});

// ---------------------------------------------------------------- QR sign-in

describe('QR sign-in', () => {
  const CREATED = created({ success: true, message: null, pollSecret: POLL_SECRET, session: session('PENDING') });

  it('sends one request for two overlapping session requests', async () => {
    backend({ CreateAuthSession: CREATED });
    const { useAuthStore } = await loadAuth();
    const both = await Promise.all([useAuthStore.getState().createQrSession(), useAuthStore.getState().createQrSession()]);
    expect(both).toEqual(['sess-1', 'sess-1']);
    expect(sent).toHaveLength(1);
  });

  async function withSession(status = 'PENDING', expiresAt = FUTURE): Promise<Auth> {
    const auth = await loadAuth();
    auth.useAuthStore.getState().setAuth({
      qrSessionId: 'sess-1', qrSessionSecret: POLL_SECRET, qrSessionStatus: status, qrSessionExpiresAt: expiresAt,
    });
    return auth;
  }

  it('creates a session, keeps its secret sealed, and hands the held one out while it is valid', async () => {
    backend({ CreateAuthSession: CREATED });
    const { useAuthStore, authSaved } = await loadAuth();

    await expect(useAuthStore.getState().createQrSession()).resolves.toBe('sess-1');
    expect(useAuthStore.getState()).toMatchObject({
      qrSessionId: 'sess-1', qrSessionSecret: POLL_SECRET, qrSessionStatus: 'PENDING', qrSessionExpiresAt: FUTURE,
      qrSessionError: null, isLoading: false,
    });
    expect(sent).toEqual([{ name: 'CreateAuthSession', variables: {}, authorization: undefined }]);

    await useAuthStore.getState().cancelQrSession(); // leaving the tab
    await expect(useAuthStore.getState().createQrSession()).resolves.toBe('sess-1');
    expect(sent).toHaveLength(1);
    await authSaved();
    expect(storedText()).not.toContain(POLL_SECRET);
  });

  it.each([
    ['expired', 'PENDING', PAST],
    ['no longer pending', 'EXPIRED', FUTURE],
  ])('replaces a held session that is %s', async (_case, status, expiresAt) => {
    backend({ CreateAuthSession: created({ success: true, message: null, pollSecret: 'next', session: { ...session('PENDING'), id: 'sess-2' } }) });
    const { useAuthStore } = await withSession(status, expiresAt);
    await expect(useAuthStore.getState().createQrSession()).resolves.toBe('sess-2');
    expect(useAuthStore.getState()).toMatchObject({ qrSessionId: 'sess-2', qrSessionSecret: 'next', qrSessionStatus: 'PENDING' });
  });

  it.each([
    ['a refusal with a reason', created({ success: false, message: 'TOO_MANY_REQUESTS', pollSecret: null, session: null }), 'TOO_MANY_REQUESTS'],
    ['a refusal without one', created({ success: false, message: null, pollSecret: null, session: null }), 'QR_INIT_FAILED'],
    ['the network down', networkDown(), 'Failed to fetch'],
  ])('reports %s in qrSessionError', async (_case, answer, qrSessionError) => {
    backend({ CreateAuthSession: answer });
    const { useAuthStore } = await loadAuth();
    await expect(useAuthStore.getState().createQrSession()).resolves.toBeUndefined();
    expect(useAuthStore.getState()).toMatchObject({ qrSessionError, qrSessionId: null, isLoading: false });
  });

  it('polls a pending session until it is confirmed, then signs in with its token', async () => {
    let status = 'PENDING';
    backend({
      GetAuthSessionStatus: () => polled({ success: true, message: null, token: status === 'CONFIRMED' ? TOKEN : null, session: session(status) }),
      GetMyInfo: myInfo(),
      ResolveOrRegisterDevice: RESOLVED_OK,
    });
    const { useAuthStore } = await withSession();

    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(false);
    expect(useAuthStore.getState()).toMatchObject({ qrSessionId: 'sess-1', qrSessionStatus: 'PENDING', isLoggedIn: false });
    expect(sent[0]).toEqual({ name: 'GetAuthSessionStatus', variables: { id: 'sess-1', pollSecret: POLL_SECRET }, authorization: undefined });

    status = 'CONFIRMED';
    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(true);
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: true, token: TOKEN, device: SIGNED_IN_DEVICE, user: { email: 'owner@store.test', name: 'Owner Store' },
      hwidHash: IDENTITY.hwidHash, availablePresets: PRESETS, errorCode: null, isLoading: false,
      qrSessionId: null, qrSessionSecret: null, qrSessionStatus: null, qrSessionExpiresAt: null,
      passwordVerifier: null, // no password is known to a QR sign-in
    });
    expect(localStorage.getItem('kiosk_device_id')).toBe('dev-12');
    expect(sentNames()).toEqual(['GetAuthSessionStatus', 'GetAuthSessionStatus', 'GetMyInfo', 'ResolveOrRegisterDevice']);
    expect(sent.slice(2).map((s) => s.authorization)).toEqual([`Bearer ${TOKEN}`, `Bearer ${TOKEN}`]);
  });

  it.each(['EXPIRED', 'CANCELLED'])('forgets a session reported %s but keeps its status', async (status) => {
    backend({ GetAuthSessionStatus: polled({ success: true, message: null, token: null, session: session(status) }) });
    const { useAuthStore } = await withSession();
    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(false);
    expect(useAuthStore.getState()).toMatchObject({ qrSessionId: null, qrSessionExpiresAt: null, qrSessionStatus: status });
  });

  it.each([
    ['a suspended account', myInfo({ isSuspended: true }), RESOLVED_OK, 'ACCOUNT_DISABLED'],
    ['the device quota', myInfo(), resolved({ success: false, message: 'DEVICE_QUOTA_EXCEEDED', device: null }), 'DEVICE_QUOTA_EXCEEDED'],
    ['an unresolved device', myInfo(), resolved({ success: false, message: null, device: null }), 'DEVICE_RESOLVE_FAILED'],
  ])('drops a confirmed token with %s and clears the session', async (_case, info, resolution, errorCode) => {
    backend({
      GetAuthSessionStatus: polled({ success: true, message: null, token: TOKEN, session: session('CONFIRMED') }),
      GetMyInfo: info,
      ResolveOrRegisterDevice: resolution,
    });
    const { useAuthStore } = await withSession();
    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(false);
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: false, token: null, device: null, errorCode, qrSessionId: null, qrSessionStatus: null, qrSessionExpiresAt: null,
    });
    expect(localStorage.getItem('kiosk_device_id')).toBeNull();
  });

  it('drops a confirmed session whose sign-in fails on the network, so a new code can be made', async () => {
    backend({
      GetAuthSessionStatus: polled({ success: true, message: null, token: TOKEN, session: session('CONFIRMED') }),
      GetMyInfo: networkDown(),
    });
    const { useAuthStore } = await withSession();
    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(false);
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: false, token: null, qrSessionError: 'Failed to fetch', qrSessionId: null, qrSessionStatus: null,
    });
    expect(localStorage.getItem('kiosk_device_id')).toBeNull();
  });

  it('keeps the session as it was when the poll fails on the network', async () => {
    backend({ GetAuthSessionStatus: networkDown() });
    const { useAuthStore } = await withSession();
    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(false);
    expect(useAuthStore.getState()).toMatchObject({ qrSessionId: 'sess-1', qrSessionStatus: 'PENDING', qrSessionSecret: POLL_SECRET, qrSessionError: null });
    expect(logged().some((line) => line.startsWith('[Auth] QR session poll failed:'))).toBe(true);
  });

  // The back end hands the token out once: when the answer carrying it is lost, the next poll
  // reads CONFIRMED without one. A refused poll (the secret lost or wrong, the session gone) is
  // refused again every time. Either way the code on screen can no longer sign in.
  it.each([
    ['confirmed after its token was handed out', polled({ success: true, message: 'TOKEN_ALREADY_ISSUED', token: null, session: session('CONFIRMED') }), 'QR_SESSION_LOST'],
    ['confirmed without a token or reason', polled({ success: true, message: null, token: null, session: session('CONFIRMED') }), 'QR_SESSION_LOST'],
    ['refused for its poll secret', polled({ success: false, message: 'INVALID_POLL_SECRET', token: null, session: null }), 'INVALID_POLL_SECRET'],
    ['refused for a disabled account', polled({ success: false, message: 'ACCOUNT_DISABLED', token: null, session: null }), 'ACCOUNT_DISABLED'],
    ['refused without a reason', polled({ success: false, message: null, token: null, session: null }), 'QR_SESSION_LOST'],
  ])('ends a session %s in the error view, so a new code can be made', async (_case, answer, qrSessionError) => {
    backend({ GetAuthSessionStatus: answer, CreateAuthSession: created({ success: true, message: null, pollSecret: 'next', session: { ...session('PENDING'), id: 'sess-2' } }) });
    const { useAuthStore } = await withSession();
    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(false);
    expect(useAuthStore.getState()).toMatchObject({
      isLoggedIn: false, qrSessionError, qrSessionId: null, qrSessionSecret: null, qrSessionStatus: null, qrSessionExpiresAt: null,
    });
    expect(sentNames()).toEqual(['GetAuthSessionStatus']);
    // The refresh makes a new session rather than handing the dead one out again.
    await expect(useAuthStore.getState().createQrSession()).resolves.toBe('sess-2');
    expect(useAuthStore.getState()).toMatchObject({ qrSessionId: 'sess-2', qrSessionSecret: 'next', qrSessionError: null });
  });

  it('sends nothing without a held session, and a null secret when none is held', async () => {
    backend({ GetAuthSessionStatus: polled({ success: true, message: null, token: null, session: session('PENDING') }) });
    const { useAuthStore } = await loadAuth();
    await expect(useAuthStore.getState().checkQrSessionStatus()).resolves.toBe(false);
    expect(sent).toEqual([]);
    useAuthStore.getState().setAuth({ qrSessionId: 'sess-1', qrSessionStatus: 'PENDING' });
    await useAuthStore.getState().checkQrSessionStatus();
    expect(sent[0].variables).toEqual({ id: 'sess-1', pollSecret: null });
  });

  it.each([
    ['expired', PAST, null],
    ['without an expiry', null, null],
    ['still valid', FUTURE, 'sess-1'],
  ])('cancelling a session %s leaves the id %s', async (_case, expiresAt, id) => {
    const { useAuthStore } = await withSession('PENDING', expiresAt as string);
    useAuthStore.getState().setAuth({ qrSessionError: 'late', qrSessionExpiresAt: expiresAt });
    await useAuthStore.getState().cancelQrSession();
    expect(useAuthStore.getState().qrSessionId).toBe(id);
    if (id === null) {
      expect(useAuthStore.getState()).toMatchObject({ qrSessionStatus: null, qrSessionExpiresAt: null, qrSessionError: null });
    }
  });
});

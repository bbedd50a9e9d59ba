import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { DeviceIdentity } from '../backend/deviceIdentity';
import { GraphQLTransportError } from '../backend/transport';

const mocks = vi.hoisted(() => ({
  send: vi.fn(),
  build: vi.fn(),
  collect: vi.fn(),
  refresh: vi.fn(),
}));
vi.mock('../backend/transport', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../backend/transport')>()),
  sendOperation: mocks.send,
}));
vi.mock('../backend/deviceIdentity', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../backend/deviceIdentity')>()),
  buildHeartbeatIdentity: mocks.build,
  collectDeviceIdentity: mocks.collect,
  refreshLocation: mocks.refresh,
}));

import { AUTH_CALL_TIMEOUT_MS, authReady, useAuthStore } from '../frame/stores/authStore';
import { sendHeartbeat, startOperatorServices } from './heartbeat';

const TOKEN = 'eyJhbGciOiJIUzI1NiJ9.operator-token.c2ln';
const HASHES = { hwidHash: 'a'.repeat(64), macHash: 'b'.repeat(64) };
const HEARTBEAT_IDENTITY: DeviceIdentity = { installId: 'install-1', ...HASHES, platform: 'WEB' };
const COLLECTED_IDENTITY: DeviceIdentity = { installId: 'install-1', hwidHash: 'c'.repeat(64), macHash: 'd'.repeat(64), platform: 'WEB' };
const DEVICE = { deviceId: 'dev-12', deviceName: 'Kiosk 1', platform: 'WEB', presetId: '3', presetName: 'Pop-up corner' };
const UNLINK_WARNING = '[Auth] Device is unlinked from the server. Forcing logout.';

/** The back end's answer to ResolveOrRegisterDevice; an Error is thrown as the call's failure. */
let heartbeatAnswer: () => unknown;

const heartbeatsSent = () => mocks.send.mock.calls.filter(([name]) => name === 'ResolveOrRegisterDevice');
const unregistersSent = () => mocks.send.mock.calls.filter(([name]) => name === 'UnregisterDevice');

let logs: MockInstance[];
const logged = () => logs.flatMap((spy) => spy.mock.calls.map((args) => args.map(String).join(' ')));

function signIn(over: Record<string, unknown> = {}) {
  useAuthStore.getState().setAuth({
    isLoggedIn: true, token: TOKEN, user: { email: 'owner@store.test', name: 'Owner' }, device: DEVICE, ...HASHES, ...over,
  });
  localStorage.setItem('kiosk_device_id', 'dev-12');
}

beforeEach(async () => {
  await authReady();
  useAuthStore.getState().clearAuth();
  localStorage.clear();
  heartbeatAnswer = () => ({ resolveOrRegisterDevice: { success: true, message: null, device: { deviceId: 'dev-12' } } });
  mocks.send.mockImplementation(async (name: string) => {
    if (name === 'UnregisterDevice') return { unregisterDevice: { success: true, message: null } };
    const answer = await heartbeatAnswer();
    if (answer instanceof Error) throw answer;
    return answer;
  });
  mocks.build.mockResolvedValue(HEARTBEAT_IDENTITY);
  mocks.collect.mockResolvedValue(COLLECTED_IDENTITY);
  mocks.refresh.mockResolvedValue({});
  logs = (['log', 'info', 'warn', 'error', 'debug'] as const).map((level) =>
    vi.spyOn(console, level).mockImplementation(() => {}),
  );
});
afterEach(() => {
  for (const line of logged()) expect(line).not.toContain(TOKEN);
  vi.useRealTimers();
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe('heartbeat', () => {
  it('reports the stored hashes as a heartbeat with the token of the moment', async () => {
    signIn();
    await sendHeartbeat();
    expect(mocks.build).toHaveBeenCalledWith(HASHES);
    expect(mocks.collect).not.toHaveBeenCalled();
    expect(heartbeatsSent()).toEqual([
      ['ResolveOrRegisterDevice', { input: { ...HEARTBEAT_IDENTITY, isHeartbeat: true } }, { token: TOKEN, timeoutMs: AUTH_CALL_TIMEOUT_MS }],
    ]);
  });

  it('collects a full identity when the hashes are missing', async () => {
    signIn({ macHash: null });
    await sendHeartbeat();
    expect(mocks.build).not.toHaveBeenCalled();
    expect(heartbeatsSent()[0][1]).toEqual({ input: { ...COLLECTED_IDENTITY, isHeartbeat: true } });
  });

  it.each([
    ['signed out', { isLoggedIn: false }],
    ['without a token', { token: null }],
  ])('sends nothing while %s', async (_case, over) => {
    signIn(over);
    await sendHeartbeat();
    expect(mocks.send).not.toHaveBeenCalled();
  });

  it.each([
    ['the device unlinked', { success: false, message: 'DEVICE_UNLINKED', device: null }],
    ['the account disabled', { success: false, message: 'ACCOUNT_DISABLED', device: null }],
    ['a refusal without reason', { success: false, message: null, device: null }],
    ['success but the device unlinked', { success: true, message: 'DEVICE_UNLINKED', device: null }],
    ['no answer at all', null],
  ])('forces a logout on %s', async (_case, payload) => {
    heartbeatAnswer = () => ({ resolveOrRegisterDevice: payload });
    signIn();
    await sendHeartbeat();
    expect(logged()).toContain(UNLINK_WARNING);
    expect(unregistersSent()).toEqual([['UnregisterDevice', { deviceId: 'dev-12' }, { token: TOKEN, timeoutMs: AUTH_CALL_TIMEOUT_MS }]]);
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: false, token: null, device: null, user: null, hwidHash: null });
    expect(localStorage.getItem('kiosk_device_id')).toBeNull();
  });

  it.each([
    ['the network down', new TypeError('Failed to fetch')],
    ['a rejected token', new GraphQLTransportError('INVALID_TOKEN', [{ message: 'INVALID_TOKEN' }])],
    ['a gateway failure', new Error('GraphQL mutation failed with status 502')],
  ])('keeps the sign-in on %s', async (_case, failure) => {
    heartbeatAnswer = () => failure;
    signIn();
    await sendHeartbeat();
    expect(logged()).toContain(`[Auth] Heartbeat failed: ${failure.message}`);
    expect(logged()).not.toContain(UNLINK_WARNING);
    expect(unregistersSent()).toEqual([]);
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: true, token: TOKEN, device: DEVICE });
    expect(localStorage.getItem('kiosk_device_id')).toBe('dev-12');
  });

  it('overlapping heartbeats send one beat and log out once', async () => {
    let answer!: (value: unknown) => void;
    heartbeatAnswer = () => new Promise((resolve) => { answer = resolve; });
    signIn();
    const beats = [sendHeartbeat(), sendHeartbeat()];
    await vi.waitFor(() => expect(heartbeatsSent()).toHaveLength(1));
    answer({ resolveOrRegisterDevice: { success: false, message: 'DEVICE_UNLINKED', device: null } });
    await vi.waitFor(() => expect(unregistersSent()).toHaveLength(1));
    await Promise.all(beats);
    expect(heartbeatsSent()).toHaveLength(1);
    expect(unregistersSent()).toHaveLength(1);
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: false, token: null });
  });

  it('ignores an unlinked answer that arrives after the sign-in it spoke for was replaced', async () => {
    let answer!: (value: unknown) => void;
    heartbeatAnswer = () => new Promise((resolve) => { answer = resolve; });
    signIn();
    const beat = sendHeartbeat();
    await vi.waitFor(() => expect(heartbeatsSent()).toHaveLength(1));
    signIn({ token: 'token-of-the-next-sign-in' });
    answer({ resolveOrRegisterDevice: { success: false, message: 'DEVICE_UNLINKED', device: null } });
    await beat;
    expect(unregistersSent()).toEqual([]);
    expect(useAuthStore.getState()).toMatchObject({ isLoggedIn: true, token: 'token-of-the-next-sign-in' });
  });
});

describe('operator services', () => {
  const runFor = (ms: number) => vi.advanceTimersByTimeAsync(ms);
  const goOnline = async () => {
    window.dispatchEvent(new Event('online'));
    await runFor(0);
  };

  it('refresh the position and beat on their schedule and when the machine comes online, until stopped', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    mocks.refresh.mockRejectedValue(new Error('position unavailable')); // of no consequence
    signIn();
    const stop = startOperatorServices();

    await runFor(0);
    expect(mocks.refresh).toHaveBeenCalledTimes(1);
    await runFor(999);
    expect(heartbeatsSent()).toHaveLength(0);
    await runFor(1);
    expect(heartbeatsSent()).toHaveLength(1);
    await runFor(60_000);
    expect(heartbeatsSent()).toHaveLength(2);

    await goOnline();
    expect(heartbeatsSent()).toHaveLength(3);
    expect(mocks.refresh).toHaveBeenCalledTimes(2);

    await runFor(600_000 - 61_000 - 1);
    expect(mocks.refresh).toHaveBeenCalledTimes(2);
    await runFor(1);
    expect(mocks.refresh).toHaveBeenCalledTimes(3);
    expect(useAuthStore.getState().isLoggedIn).toBe(true);

    stop();
    const beats = heartbeatsSent().length;
    await runFor(1_200_000);
    await goOnline();
    expect(heartbeatsSent()).toHaveLength(beats);
    expect(mocks.refresh).toHaveBeenCalledTimes(3);
  });

  it('stopped before the first beat, send nothing', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    signIn();
    startOperatorServices()();
    await runFor(120_000);
    expect(mocks.send).not.toHaveBeenCalled();
  });
});

// Auth store: the operator's sign-in on this kiosk, persisted under
// "auth-storage". The access token, the QR poll secret and the verifier of the
// operator's password (passwordVerifier.ts; made at a sign-in with the
// password, kept so the settings panel's password check works while the back
// end is down) are stored sealed ({"$sealed": "v1:…"} or {"$sealed": "w1:…"},
// see secretBox.ts), never as clear text, and never written to the console.
// Signing out forgets the verifier with the rest of the sign-in.
//
// Sealing is asynchronous, so loading is too: wait for `authReady()` before
// reading the sign-in at start. Writes run one after another and each writes
// the newest record, so an earlier write finishing late never replaces a later
// one. Every call to the back end is bounded (`AUTH_CALL_TIMEOUT_MS`): one that
// hangs fails like an unreachable back end (a sign-in then shows the code
// "NETWORK_ERROR"). A record from an older build with clear-text secrets is
// read as is and written sealed right after loading. A
// kiosk without a usable token is signed out: a sealed token that cannot be
// opened at start loads a signed-out record (the operator signs in again; the
// QR session is kept), and a token that cannot be sealed is kept in memory only
// while the stored record says signed out.
//
// Operations: sign-in with e-mail and password or by QR code from a phone
// (each resolving this kiosk's device record with the new token), the
// device's preset, the account's preset list and logout. Every operation waits
// for the stored record first. A sign-in writes the store in one change at its
// end, so nothing half-signed-in is ever seen or stored: a token whose device
// cannot be resolved is dropped. `errorCode` clears itself 3000 ms after it is
// set (counted again from every set, the same code included). Creating a QR
// session, choosing a preset and logging out run one at a time: a call while
// one is on its way joins it. Logout forgets the sign-in at once and
// unregisters the device afterwards, whatever the back end does; a sign-in
// waits for that to end. A QR session that can no longer sign in (a poll
// refused, or confirmed after the answer carrying its one token was lost) is
// forgotten with `qrSessionError` set, and one whose poll secret was lost in
// storage is not kept, so the QR tab never shows a dead code. The password is
// never kept or logged.

import { create } from 'zustand';
import type { PersistStorage, StorageValue } from 'zustand/middleware';
import { oneAtATime } from './oneAtATime';
import { isText, kioskLocalStorage, nullOr, persisted, persistedSubset, recordOf, type NullableChecks } from './persisted';
import { makePasswordVerifier } from './passwordVerifier';
import { protectSecret, SECRET_PROTECTION_UNAVAILABLE, unprotectSecret } from './secretBox';
import { clearDeviceId, collectDeviceIdentity, setDeviceId } from '../../backend/deviceIdentity';
import type { Device, MyInfo, Preset, ResolveOrRegisterDevicePayload } from '../../backend/documents';
import { sendOperation } from '../../backend/transport';

export interface AuthUser {
  email: string;
  name: string;
}

export interface AuthDevice {
  deviceId: string;
  deviceName: string;
  platform: string;
  presetId: string | null;
  presetName: string | null;
}

export interface AuthPreset {
  id: string;
  name: string;
  createdAt: string;
}

/** Fields written to storage. */
export interface AuthRecord {
  isLoggedIn: boolean;
  token: string | null;
  user: AuthUser | null;
  device: AuthDevice | null;
  hwidHash: string | null;
  macHash: string | null;
  qrSessionId: string | null;
  qrSessionSecret: string | null;
  qrSessionStatus: string | null;
  qrSessionExpiresAt: string | null;
  /** The verifier of the signed-in account's last accepted password (passwordVerifier.ts), sealed in storage. */
  passwordVerifier: string | null;
}

/** Fields held in memory only. */
export interface AuthMemory {
  isLoading: boolean;
  errorCode: string | null;
  availablePresets: AuthPreset[] | null;
  qrSessionError: string | null;
}

export type AuthState = AuthRecord & AuthMemory;

export interface AuthStore extends AuthState {
  /** Replaces the named fields; the rest stay. */
  setAuth(partial: Partial<AuthState>): void;
  /** Puts every field back to its default. */
  clearAuth(): void;
  /** Signs in with e-mail and password and resolves this kiosk's device; true when signed in. */
  login(email: string, password: string): Promise<boolean>;
  /** The held QR session's id while it is pending and valid, else a new session's id; undefined on failure. */
  createQrSession(): Promise<string | undefined>;
  /** One poll of the held QR session; true when it signed the kiosk in. */
  checkQrSessionStatus(): Promise<boolean>;
  /** Forgets the held QR session once it has expired (or has no expiry); a valid one is kept. */
  cancelQrSession(): Promise<void>;
  /** Links a preset to this kiosk's device; true on success. */
  selectPreset(presetId: string, presetName: string): Promise<boolean>;
  /** Reloads the account's presets into `availablePresets`; a failure changes nothing. */
  /** Reloads the account's presets; fulfilled with false when they could not be loaded. */
  fetchAvailablePresets(): Promise<boolean>;
  /** Forgets the sign-in; the device is then unregistered in the background (bounded; a failure is ignored). */
  logout(): Promise<void>;
  setErrorCode(code: string | null): void;
  setIsLoading(isLoading: boolean): void;
}

export const AUTH_STORAGE_KEY = 'auth-storage';

/** How long a call to the back end for the sign-in may take before it is given up (a failure like no network). */
export const AUTH_CALL_TIMEOUT_MS = 10_000;

/** `qrSessionError` of a session that can no longer sign in (its token or poll secret lost, or refused). */
export const QR_SESSION_LOST = 'QR_SESSION_LOST';

/** How long an error code stays before it clears itself. */
export const ERROR_CODE_CLEAR_MS = 3000;

export const DEFAULT_AUTH: Readonly<AuthState> = Object.freeze({
  isLoggedIn: false,
  token: null,
  user: null,
  device: null,
  hwidHash: null,
  macHash: null,
  qrSessionId: null,
  qrSessionSecret: null,
  qrSessionStatus: null,
  qrSessionExpiresAt: null,
  passwordVerifier: null,
  isLoading: false,
  errorCode: null,
  availablePresets: null,
  qrSessionError: null,
});

const PERSISTED_FIELDS = [
  'isLoggedIn', 'token', 'user', 'device', 'hwidHash', 'macHash',
  'qrSessionId', 'qrSessionSecret', 'qrSessionStatus', 'qrSessionExpiresAt', 'passwordVerifier',
] as const satisfies readonly (keyof AuthRecord)[];

const isAuthUser = recordOf({ email: isText, name: isText });

/** The kind of every stored field that defaults to null. */
const NULLABLE_FIELDS: NullableChecks<AuthStore> = {
  token: isText,
  user: isAuthUser,
  device: recordOf({
    deviceId: isText,
    deviceName: isText,
    platform: isText,
    presetId: nullOr(isText),
    presetName: nullOr(isText),
  }),
  hwidHash: isText,
  macHash: isText,
  qrSessionId: isText,
  qrSessionSecret: isText,
  qrSessionStatus: isText,
  qrSessionExpiresAt: isText,
  passwordVerifier: isText,
};

const SECRET_FIELDS = ['token', 'qrSessionSecret', 'passwordVerifier'] as const satisfies readonly (keyof AuthRecord)[];
type SecretField = (typeof SECRET_FIELDS)[number];

type Stored = StorageValue<Partial<AuthStore>>;

function isSealed(value: unknown): value is { $sealed: string } {
  return typeof value === 'object' && value !== null && typeof (value as { $sealed?: unknown }).$sealed === 'string';
}

let warnedUnprotected = false;

/** The sealed form of one secret, or null (with a warning) when it cannot be sealed here. */
async function sealField(field: SecretField, value: unknown): Promise<unknown> {
  if (typeof value !== 'string') return value ?? null;
  try {
    return { $sealed: await protectSecret(value) };
  } catch (error) {
    const unavailable = error instanceof Error && error.message === SECRET_PROTECTION_UNAVAILABLE;
    if (!unavailable) console.warn(`[Auth] Could not seal ${field}; it is kept in memory only:`, describe(error));
    else if (!warnedUnprotected) {
      warnedUnprotected = true;
      console.warn('[Auth] Secrets cannot be protected here; the sign-in is kept in memory only');
    }
    return null;
  }
}

/** The clear text of one stored secret, or null (with a warning) when it cannot be opened. */
async function openField(field: SecretField, value: unknown): Promise<{ value: string | null; clearText: boolean }> {
  if (value === null || value === undefined) return { value: null, clearText: false };
  if (typeof value === 'string') return { value, clearText: true };
  if (!isSealed(value)) {
    console.warn(`[Auth] Ignoring stored ${field} of the wrong kind`);
    return { value: null, clearText: false };
  }
  let lastError: unknown;
  // Twice: a keyring that is slow to answer at start is no reason to drop the sign-in.
  for (let attempt = 0; attempt < 2; attempt++) {
    try {
      return { value: await unprotectSecret(value.$sealed), clearText: false };
    } catch (error) {
      lastError = error;
    }
  }
  console.warn(`[Auth] Could not open the stored ${field}; signing in again is needed:`, describe(lastError));
  return { value: null, clearText: false };
}

/** The fields a sign-in holds; a record without a usable token is signed out, so they are all cleared. */
const SIGNED_OUT = (({ isLoggedIn, token, user, device, hwidHash, macHash, passwordVerifier }) => ({
  isLoggedIn,
  token,
  user,
  device,
  hwidHash,
  macHash,
  passwordVerifier,
}))(DEFAULT_AUTH) satisfies Partial<AuthRecord>;

/** The held QR session is forgotten with its poll secret, which serves no other session. */
const NO_QR_SESSION = {
  qrSessionId: null,
  qrSessionSecret: null,
  qrSessionStatus: null,
  qrSessionExpiresAt: null,
} as const satisfies Partial<AuthState>;

/**
 * The record as it may be kept (token clear or sealed): one that says signed
 * in without a token, or without the account's e-mail and name, is signed out.
 */
function withUsableToken(state: Record<string, unknown>): Record<string, unknown> {
  const token = state.token;
  const hasToken = (typeof token === 'string' && token !== '') || isSealed(token);
  if (state.isLoggedIn !== true || (hasToken && isAuthUser(state.user))) return state;
  return { ...state, ...SIGNED_OUT };
}

/**
 * The record without its QR session when the session's poll secret was lost
 * (it could not be sealed, or not opened again): the back end refuses every
 * poll without it, so showing that code again would leave a dead code on screen.
 */
function withPollableQrSession(state: Record<string, unknown>, secretLost: boolean): Record<string, unknown> {
  return secretLost ? { ...state, ...NO_QR_SESSION } : state;
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

let resolveReady: () => void;
const ready = new Promise<void>((resolve) => {
  resolveReady = resolve;
});
let loaded = false;
let writeAfterLoad = false;
let pending: Stored | undefined;
let writes: Promise<void> = Promise.resolve();

/** Local storage with the two secrets sealed; loads and saves asynchronously. */
function sealedStorage(): PersistStorage<Partial<AuthStore>> {
  let local: ReturnType<typeof kioskLocalStorage> | undefined;
  try {
    local = kioskLocalStorage();
  } catch (error) {
    console.warn('[Auth] Local storage is unavailable; the sign-in is kept in memory only:', describe(error));
  }

  const writeNewest = async () => {
    const value = pending;
    pending = undefined;
    if (!value || !local) return;
    let state: Record<string, unknown> = { ...value.state };
    const lost = new Set<SecretField>();
    for (const field of SECRET_FIELDS) {
      const clear = state[field];
      state[field] = await sealField(field, clear);
      if (typeof clear === 'string' && state[field] === null) lost.add(field);
    }
    // A token that cannot be sealed is kept in memory only; the stored record then says signed out.
    // Likewise a QR session whose poll secret cannot be sealed is not stored.
    state = withPollableQrSession(withUsableToken(state), lost.has('qrSessionSecret'));
    local.setItem(AUTH_STORAGE_KEY, JSON.stringify({ state, version: value.version }));
  };

  return {
    async getItem(name) {
      const text = (await local?.getItem(name)) ?? null;
      if (text === null) return null;
      let stored: unknown;
      try {
        stored = JSON.parse(text);
      } catch {
        console.warn('[Auth] The stored sign-in is unreadable; starting signed out');
        return null;
      }
      if (typeof stored !== 'object' || stored === null) return null;
      const envelope = stored as { state?: unknown; version?: unknown };
      if (typeof envelope.state !== 'object' || envelope.state === null) return envelope as Stored;
      const state: Record<string, unknown> = { ...(envelope.state as Record<string, unknown>) };
      const lost = new Set<SecretField>();
      for (const field of SECRET_FIELDS) {
        if (!(field in state)) continue;
        const stored = state[field];
        const opened = await openField(field, stored);
        state[field] = opened.value;
        if (opened.clearText) writeAfterLoad = true; // an older build's record: store it sealed
        if (stored !== null && stored !== undefined && opened.value === null) lost.add(field);
      }
      // A token that could not be opened leaves the kiosk signed out, never half signed in;
      // a QR session whose poll secret could not be opened is dropped, so the QR tab makes a new one.
      const usable = withPollableQrSession(withUsableToken(state), lost.has('qrSessionSecret'));
      return { state: usable, version: envelope.version } as Stored;
    },
    setItem(_name, value) {
      if (!loaded) {
        writeAfterLoad = true; // written once loading has finished, from the loaded record
        return;
      }
      pending = value;
      writes = writes.then(writeNewest).catch((error) => {
        console.warn('[Auth] Could not save the sign-in:', describe(error));
      });
      return writes;
    },
    removeItem(name) {
      pending = undefined;
      writes = writes.then(() => {
        void local?.removeItem(name);
      });
      return writes;
    },
  };
}

const storage = sealedStorage();

// ---------------------------------------------------------------- operations

type Put = (partial: Partial<AuthState>) => void;

/** Whether a call failed for want of an answer: cut off by its time limit. */
export function isTimeoutFailure(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'TimeoutError';
}

/**
 * Whether a call's failure means the back end could not be asked at all: the
 * web engine's network failure (fetch fails with a TypeError) or the time
 * limit. An answer of any kind (a refusal, an error list, an error status) is not.
 */
export function isUnreachableFailure(error: unknown): boolean {
  return error instanceof TypeError || isTimeoutFailure(error);
}

/** The text a failure carries (an Error's message, or a thrown text); '' when it has none. */
export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

/**
 * The code a failed sign-in call shows: "NETWORK_ERROR" when the back end gave
 * no answer in time (the login screen's own text for it, not the engine's
 * "The operation timed out."), else the failure's text, else `fallback`.
 */
function signInFailureCode(error: unknown, fallback: string): string {
  return isTimeoutFailure(error) ? 'NETWORK_ERROR' : failureText(error) || fallback;
}

function hasExpired(expiresAt: string | null): boolean {
  return expiresAt === null || !(Date.parse(expiresAt) > Date.now());
}

function toUser(info: MyInfo): AuthUser {
  return { email: info.email, name: info.name || info.email.split('@')[0] };
}

function toPresets(presets: readonly Preset[] | null | undefined): AuthPreset[] {
  return (presets ?? []).map((p) => ({ id: p.id, name: p.name ?? '', createdAt: p.createdAt }));
}

/** A device as the back end answers it; `fallback` fills what the answer leaves empty. */
function toDevice(answer: Device, fallback: Partial<AuthDevice> = {}): AuthDevice {
  return {
    deviceId: answer.deviceId,
    deviceName: answer.deviceName || 'Kiosk',
    platform: answer.platform ?? fallback.platform ?? '',
    presetId: answer.activePresetId || fallback.presetId || null,
    presetName: answer.activePreset?.name || fallback.presetName || null,
  };
}

async function fetchMyInfo(token: string): Promise<MyInfo> {
  const { getMyInfo } = await sendOperation('GetMyInfo', {}, { token, timeoutMs: AUTH_CALL_TIMEOUT_MS });
  if (!getMyInfo) throw new Error('User profile not found');
  return getMyInfo;
}

interface DeviceResolution {
  answer: ResolveOrRegisterDevicePayload | null;
  hwidHash: string;
  macHash: string;
}

/** Finds or registers this kiosk under the account of `token`, with a freshly collected identity. */
async function resolveDevice(token: string): Promise<DeviceResolution> {
  const identity = await collectDeviceIdentity();
  const { resolveOrRegisterDevice } = await sendOperation('ResolveOrRegisterDevice', { input: identity }, {
    token,
    timeoutMs: AUTH_CALL_TIMEOUT_MS,
  });
  return { answer: resolveOrRegisterDevice, hwidHash: identity.hwidHash, macHash: identity.macHash };
}

type SignIn =
  | { ok: true; state: Partial<AuthState> }
  | { ok: false; refused: 'account' | 'device'; errorCode: string };

/**
 * Reads the account of a new token and resolves the device. Succeeds with the
 * signed-in record to write, after storing the device id; refuses with the
 * code to show. Network and transport failures are thrown.
 */
async function signInWith(token: string): Promise<SignIn> {
  const info = await fetchMyInfo(token);
  if (info.isSuspended) return { ok: false, refused: 'account', errorCode: 'ACCOUNT_DISABLED' };
  const { answer, hwidHash, macHash } = await resolveDevice(token);
  if (!answer?.success || !answer.device) {
    return { ok: false, refused: 'device', errorCode: answer?.message || 'DEVICE_RESOLVE_FAILED' };
  }
  const device = toDevice(answer.device);
  setDeviceId(device.deviceId);
  return {
    ok: true,
    state: {
      token,
      user: toUser(info),
      device,
      hwidHash,
      macHash,
      availablePresets: toPresets(info.presets),
      // No password is known to this sign-in (a QR sign-in); `login` gives the one it was made with.
      passwordVerifier: null,
      isLoggedIn: true,
      isLoading: false,
      errorCode: null,
    },
  };
}

function authOperations(put: Put, get: () => AuthStore) {
  // The unregistering of the devices signed out from; a sign-in waits for it to
  // end, so a late unregistering cannot unlink the device it has just resolved.
  let unregistering: Promise<void> = Promise.resolve();

  async function unregister(token: string, deviceId: string): Promise<void> {
    try {
      await sendOperation('UnregisterDevice', { deviceId }, { token, timeoutMs: AUTH_CALL_TIMEOUT_MS });
    } catch (error) {
      console.warn('[Auth] Failed to unregister device on server during logout:', failureText(error));
    }
  }

  /** Forgets the sign-in at once; the device is unregistered with the old token afterwards. */
  async function logoutOnce(): Promise<void> {
    await authReady();
    const { token, device } = get();
    clearDeviceId();
    put({
      ...SIGNED_OUT,
      availablePresets: null,
      ...NO_QR_SESSION,
      qrSessionError: null,
    });
    if (token && device) unregistering = Promise.all([unregistering, unregister(token, device.deviceId)]).then(() => {});
  }

  async function createQrSessionOnce(): Promise<string | undefined> {
    await authReady();
    const held = get();
    if (held.qrSessionId && held.qrSessionStatus === 'PENDING' && !hasExpired(held.qrSessionExpiresAt)) {
      return held.qrSessionId;
    }
    put({ isLoading: true, qrSessionError: null, ...NO_QR_SESSION });
    try {
      const { createAuthSession: created } = await sendOperation('CreateAuthSession', {}, { timeoutMs: AUTH_CALL_TIMEOUT_MS });
      if (!created?.success || !created.session) {
        put({ isLoading: false, qrSessionError: created?.message || 'QR_INIT_FAILED' });
        return undefined;
      }
      put({
        qrSessionId: created.session.id,
        qrSessionSecret: created.pollSecret ?? null,
        qrSessionStatus: created.session.status,
        qrSessionExpiresAt: created.session.expiresAt,
        isLoading: false,
      });
      return created.session.id;
    } catch (error) {
      put({ isLoading: false, qrSessionError: signInFailureCode(error, 'QR_INIT_FAILED') });
      return undefined;
    }
  }

  return {
    async login(email: string, password: string): Promise<boolean> {
      await authReady();
      put({ isLoading: true, errorCode: null, availablePresets: null });
      await unregistering;
      try {
        const { login } = await sendOperation('Login', { email, password }, { timeoutMs: AUTH_CALL_TIMEOUT_MS });
        if (!login?.success || !login.token) throw new Error(login?.message || 'Login failed');
        const [outcome, passwordVerifier] = await Promise.all([signInWith(login.token), makePasswordVerifier(password)]);
        if (outcome.ok) {
          put({ ...outcome.state, passwordVerifier });
          return true;
        }
        if (outcome.refused === 'account') put({ isLoading: false, errorCode: outcome.errorCode });
        else put({ isLoading: false, errorCode: outcome.errorCode, ...SIGNED_OUT });
        return false;
      } catch (error) {
        console.warn('[Auth] Login failed:', failureText(error));
        put({ isLoading: false, errorCode: signInFailureCode(error, 'AUTH_FAILED') });
        return false;
      }
    },

    // A second request while one is on its way shares it: one screen entry, one session.
    createQrSession: oneAtATime(createQrSessionOnce),

    async checkQrSessionStatus(): Promise<boolean> {
      await authReady();
      const { qrSessionId: id, qrSessionSecret } = get();
      if (!id) return false;
      try {
        const { getAuthSessionStatus: polled } = await sendOperation('GetAuthSessionStatus', {
          id,
          pollSecret: qrSessionSecret ?? null,
        }, { timeoutMs: AUTH_CALL_TIMEOUT_MS });
        // An answer about a session no longer held (replaced or forgotten meanwhile) is ignored.
        if (!polled || get().qrSessionId !== id) return false;
        if (!polled.success) {
          // Refused (unknown session, missing or wrong poll secret, account disabled): every later
          // poll of this session is refused too, so its code is dead. The tab shows the reason
          // and its refresh.
          console.warn('[Auth] QR session refused by the back end:', polled.message ?? '');
          put({ qrSessionError: polled.message || QR_SESSION_LOST, ...NO_QR_SESSION });
          return false;
        }
        if (!polled.session) return false;
        const status = polled.session.status;
        put({ qrSessionStatus: status });
        if (status === 'CONFIRMED' && !polled.token) {
          // The back end hands a session's token out once; the answer that carried it was lost.
          console.warn('[Auth] QR session confirmed without a token; a new code is needed');
          put({ qrSessionError: QR_SESSION_LOST, ...NO_QR_SESSION });
          return false;
        }
        if (status === 'CONFIRMED' && polled.token) {
          let outcome: SignIn;
          try {
            await unregistering;
            outcome = await signInWith(polled.token);
          } catch (error) {
            // The back end hands a session's token out once: a sign-in that fails on the way
            // cannot be retried with it. Drop the session so the tab offers a new code.
            console.warn('[Auth] QR sign-in failed:', failureText(error));
            put({ qrSessionError: signInFailureCode(error, 'NETWORK_ERROR'), ...NO_QR_SESSION });
            return false;
          }
          if (!outcome.ok) {
            put({ errorCode: outcome.errorCode, ...NO_QR_SESSION });
            return false;
          }
          put({ ...outcome.state, ...NO_QR_SESSION });
          return true;
        }
        if (status === 'EXPIRED' || status === 'CANCELLED') {
          put({ qrSessionId: null, qrSessionSecret: null, qrSessionExpiresAt: null });
        }
        return false;
      } catch (error) {
        console.warn('[Auth] QR session poll failed:', failureText(error));
        return false;
      }
    },

    async cancelQrSession(): Promise<void> {
      await authReady();
      if (!hasExpired(get().qrSessionExpiresAt)) return;
      put({ ...NO_QR_SESSION, qrSessionError: null });
    },

    // A second choice while one is on its way (a double tap) joins it: one request.
    selectPreset: oneAtATime(async (presetId: string, presetName: string): Promise<boolean> => {
      await authReady();
      const { token, device } = get();
      if (!token || !device) return false;
      put({ isLoading: true, errorCode: null });
      try {
        const { assignDevicePreset } = await sendOperation(
          'AssignDevicePreset',
          { deviceId: device.deviceId, presetId },
          { token, timeoutMs: AUTH_CALL_TIMEOUT_MS },
        );
        // Signed out (or in again) meanwhile: the answer is about a sign-in that is gone.
        if (get().token !== token) {
          put({ isLoading: false });
          return false;
        }
        put({
          device: toDevice(assignDevicePreset, { platform: device.platform, presetId, presetName }),
          isLoading: false,
        });
        return true;
      } catch (error) {
        const text = failureText(error);
        console.warn('[Auth] Preset selection failed:', text);
        put({ isLoading: false, errorCode: text || 'UNKNOWN' });
        return false;
      }
    }),

    async fetchAvailablePresets(): Promise<boolean> {
      await authReady();
      const { token } = get();
      if (!token) return false;
      try {
        const info = await fetchMyInfo(token);
        if (get().token === token) put({ availablePresets: toPresets(info.presets) });
        return true;
      } catch (error) {
        console.warn('[Auth] Failed to refresh presets:', failureText(error));
        return false;
      }
    },

    // A double tap, or a forced logout meeting the operator's, unregisters once.
    logout: oneAtATime(logoutOnce),
  };
}

// The pending clearing of `errorCode`; every set of the field restarts it.
let errorClearTimer: ReturnType<typeof setTimeout> | undefined;

export const useAuthStore = create<AuthStore>()(
  persisted(
    (set, get) => {
      const put: Put = (partial) => {
        set(partial);
        if (!('errorCode' in partial)) return;
        clearTimeout(errorClearTimer);
        errorClearTimer = undefined;
        if (partial.errorCode !== null && partial.errorCode !== undefined) {
          errorClearTimer = setTimeout(() => {
            errorClearTimer = undefined;
            set({ errorCode: null });
          }, ERROR_CODE_CLEAR_MS);
        }
      };
      return {
        ...DEFAULT_AUTH,
        setAuth: put,
        clearAuth: () => put({ ...DEFAULT_AUTH }),
        setErrorCode: (code) => put({ errorCode: code }),
        setIsLoading: (isLoading) => put({ isLoading }),
        ...authOperations(put, get),
      };
    },
    {
      name: AUTH_STORAGE_KEY,
      version: 0,
      fields: PERSISTED_FIELDS,
      nullable: NULLABLE_FIELDS,
      storage,
      onLoaded: (state) => {
        loaded = true;
        if (writeAfterLoad && state) {
          writeAfterLoad = false;
          void storage.setItem(AUTH_STORAGE_KEY, { state: persistedSubset(state, PERSISTED_FIELDS), version: 0 });
        }
        resolveReady();
      },
    },
  ),
);

/** Resolves once the stored sign-in, secrets included, is loaded (or found unreadable). */
export function authReady(): Promise<void> {
  return ready;
}

/** Resolves once every change made so far has been written. */
export function authSaved(): Promise<void> {
  return ready.then(() => writes);
}

// Auth store: the operator's sign-in on this kiosk, persisted under
// "auth-storage". The access token and the QR poll secret are stored sealed
// ({"$sealed": "v1:…"} or {"$sealed": "w1:…"}, see secretBox.ts), never as
// clear text, and never written to the console.
//
// Sealing is asynchronous, so loading is too: wait for `authReady()` before
// reading the sign-in at start. Writes run one after another and each writes
// the newest record, so an earlier write finishing late never replaces a later
// one. A record from an older build with clear-text secrets is read as is and
// written sealed right after loading; a sealed value that cannot be opened
// loads as null (the operator signs in again) and the rest is kept.

import { create } from 'zustand';
import type { PersistStorage, StorageValue } from 'zustand/middleware';
import { kioskLocalStorage, persisted, persistedSubset } from './persisted';
import { protectSecret, SECRET_PROTECTION_UNAVAILABLE, unprotectSecret } from './secretBox';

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
}

export const AUTH_STORAGE_KEY = 'auth-storage';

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
  isLoading: false,
  errorCode: null,
  availablePresets: null,
  qrSessionError: null,
});

const PERSISTED_FIELDS = [
  'isLoggedIn', 'token', 'user', 'device', 'hwidHash', 'macHash',
  'qrSessionId', 'qrSessionSecret', 'qrSessionStatus', 'qrSessionExpiresAt',
] as const satisfies readonly (keyof AuthRecord)[];

const SECRET_FIELDS = ['token', 'qrSessionSecret'] as const satisfies readonly (keyof AuthRecord)[];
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
    const state: Record<string, unknown> = { ...value.state };
    for (const field of SECRET_FIELDS) state[field] = await sealField(field, state[field]);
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
      for (const field of SECRET_FIELDS) {
        if (!(field in state)) continue;
        const opened = await openField(field, state[field]);
        state[field] = opened.value;
        if (opened.clearText) writeAfterLoad = true; // an older build's record: store it sealed
      }
      return { state, version: envelope.version } as Stored;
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

export const useAuthStore = create<AuthStore>()(
  persisted(
    (set) => ({
      ...DEFAULT_AUTH,
      setAuth: (partial) => set(partial),
      clearAuth: () => set({ ...DEFAULT_AUTH }),
    }),
    {
      name: AUTH_STORAGE_KEY,
      version: 0,
      fields: PERSISTED_FIELDS,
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

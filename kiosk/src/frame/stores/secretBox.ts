// Sealing of the operator's secrets before they reach storage.
//
// Inside the desktop shell the host seals them ("secret:protect" and
// "secret:unprotect"; sealed form "v1:…", key in the system keyring or a
// private key file). Elsewhere (a browser, tests) they are sealed with
// AES-GCM under a non-extractable key made once and kept in IndexedDB
// (database "vestora_kiosk_keys", store "keys"); sealed form
// "w1:" + base64(iv ‖ ciphertext). Where neither is possible,
// `canProtectSecrets()` is false and `protectSecret` rejects with
// SECRET_PROTECTION_UNAVAILABLE: the caller then keeps the secret in memory.
//
// Error texts never contain the secret.

import { invokeHost, isDesktopShell } from '../../backend/host';

const HOST_PREFIX = 'v1:';
const WEB_PREFIX = 'w1:';
const KEY_DATABASE = 'vestora_kiosk_keys';
const KEY_STORE = 'keys';
const KEY_ID = 'secret-box';
const IV_BYTES = 12;

export const SECRET_PROTECTION_UNAVAILABLE = 'SECRET_PROTECTION_UNAVAILABLE';

function subtle(): SubtleCrypto | undefined {
  return globalThis.crypto?.subtle;
}

function keyDatabaseFactory(): IDBFactory | undefined {
  try {
    return globalThis.indexedDB ?? undefined;
  } catch {
    return undefined; // some engines throw when storage is disabled
  }
}

function webSealingAvailable(): boolean {
  return subtle() !== undefined && keyDatabaseFactory() !== undefined;
}

/** Whether secrets can be sealed here: in the desktop shell, or with WebCrypto and IndexedDB. */
export function canProtectSecrets(): boolean {
  return isDesktopShell() || webSealingAvailable();
}

export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

/** The bytes of a base64 text; throws on anything that is not base64. */
export function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text); // throws on anything that is not base64
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

function openKeyDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  const open = factory.open(KEY_DATABASE, 1);
  open.onupgradeneeded = () => {
    if (!open.result.objectStoreNames.contains(KEY_STORE)) open.result.createObjectStore(KEY_STORE);
  };
  return request(open);
}

async function readKey(db: IDBDatabase): Promise<CryptoKey | undefined> {
  const stored: unknown = await request(db.transaction(KEY_STORE, 'readonly').objectStore(KEY_STORE).get(KEY_ID));
  return stored instanceof CryptoKey ? stored : undefined;
}

async function loadOrCreateWebKey(): Promise<CryptoKey> {
  const factory = keyDatabaseFactory();
  const crypto = subtle();
  if (!factory || !crypto) throw new Error(SECRET_PROTECTION_UNAVAILABLE);
  const db = await openKeyDatabase(factory);
  try {
    const existing = await readKey(db);
    if (existing) return existing;
    const key = await crypto.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    try {
      // `add`, not `put`: a key another page stored meanwhile is never replaced.
      await request(db.transaction(KEY_STORE, 'readwrite').objectStore(KEY_STORE).add(key, KEY_ID));
      return key;
    } catch (error) {
      const raced = await readKey(db);
      if (raced) return raced;
      throw error;
    }
  } finally {
    db.close();
  }
}

let webKey: Promise<CryptoKey> | undefined;

/** The browser's sealing key, loaded once per page; a failed load is tried again next time. */
function webSealingKey(): Promise<CryptoKey> {
  if (!webKey) {
    webKey = loadOrCreateWebKey();
    webKey.catch(() => {
      webKey = undefined;
    });
  }
  return webKey;
}

async function webProtect(text: string): Promise<string> {
  const key = await webSealingKey();
  const iv = globalThis.crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = new Uint8Array(await subtle()!.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(text)));
  const out = new Uint8Array(IV_BYTES + sealed.length);
  out.set(iv);
  out.set(sealed, IV_BYTES);
  return WEB_PREFIX + toBase64(out);
}

async function webUnprotect(sealed: string): Promise<string> {
  if (!webSealingAvailable()) throw new Error(SECRET_PROTECTION_UNAVAILABLE);
  let bytes: Uint8Array<ArrayBuffer>;
  try {
    bytes = fromBase64(sealed.slice(WEB_PREFIX.length));
  } catch {
    throw new Error('the sealed text is damaged (it is not base64)');
  }
  if (bytes.length < IV_BYTES + 16) throw new Error('the sealed text is too short');
  const key = await webSealingKey();
  try {
    const clear = await subtle()!.decrypt({ name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES) }, key, bytes.subarray(IV_BYTES));
    return new TextDecoder().decode(clear);
  } catch {
    throw new Error('the sealed text was altered or sealed with another key');
  }
}

/** Seals `text`: by the host in the desktop shell, else with WebCrypto; rejects where neither is possible. */
export async function protectSecret(text: string): Promise<string> {
  if (isDesktopShell()) return invokeHost<string>('secret:protect', { text });
  if (!webSealingAvailable()) throw new Error(SECRET_PROTECTION_UNAVAILABLE);
  return webProtect(text);
}

/** Opens a text sealed by `protectSecret` (either form); rejects with a reason when it cannot. */
export async function unprotectSecret(sealed: string): Promise<string> {
  if (sealed.startsWith(HOST_PREFIX)) {
    if (!isDesktopShell()) throw new Error('the text was sealed by the desktop host and cannot be opened here');
    return invokeHost<string>('secret:unprotect', { sealed });
  }
  if (sealed.startsWith(WEB_PREFIX)) return webUnprotect(sealed);
  throw new Error('the text is not in a sealed form');
}

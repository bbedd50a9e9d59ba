// The operator's password verifier: what lets the kiosk check the password of
// the signed-in account while the back end cannot be reached, without keeping
// the password. It is a versioned record (JSON text)
//   {"v": 1, "salt": base64(16 random bytes), "hash": base64(32 bytes)}
// where `hash` is PBKDF2-SHA-256 of the password under `salt` with
// VERIFIER_ITERATIONS rounds (fixed by the version, so a record cannot ask for
// fewer). The auth store keeps it with the sign-in and seals it like the token.
//
// `checkPasswordVerifier` answers "match", "mismatch", or "unknown" when there
// is no record, or one that is damaged or of another version: then only the
// back end can tell.

import { fromBase64, toBase64 } from './secretBox';

/** PBKDF2-SHA-256 rounds of a version 1 record. */
export const VERIFIER_ITERATIONS = 310_000;
export const VERIFIER_VERSION = 1;
const SALT_BYTES = 16;
const HASH_BITS = 256;

export type VerifierVerdict = 'match' | 'mismatch' | 'unknown';

interface VerifierRecord {
  v: typeof VERIFIER_VERSION;
  salt: string;
  hash: string;
}

function subtle(): SubtleCrypto | undefined {
  return globalThis.crypto?.subtle;
}

/** The bytes of a base64 text, or undefined when it is not base64. */
function bytesOf(text: string): Uint8Array<ArrayBuffer> | undefined {
  try {
    return fromBase64(text);
  } catch {
    return undefined;
  }
}

async function derive(crypto: SubtleCrypto, password: string, salt: Uint8Array<ArrayBuffer>): Promise<Uint8Array> {
  const key = await crypto.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: VERIFIER_ITERATIONS }, key, HASH_BITS);
  return new Uint8Array(bits);
}

/** A new verifier of `password` with a fresh salt; null where WebCrypto is missing or fails. */
export async function makePasswordVerifier(password: string): Promise<string | null> {
  const crypto = subtle();
  if (!crypto || !password) return null;
  try {
    const salt = globalThis.crypto.getRandomValues(new Uint8Array(SALT_BYTES));
    const hash = await derive(crypto, password, salt);
    const record: VerifierRecord = { v: VERIFIER_VERSION, salt: toBase64(salt), hash: toBase64(hash) };
    return JSON.stringify(record);
  } catch (error) {
    console.warn('[Auth] Could not make the password verifier:', error instanceof Error ? error.name : 'failure');
    return null;
  }
}

/** The record's salt and hash, or undefined when it is not a whole version 1 record. */
function parse(text: string): { salt: Uint8Array<ArrayBuffer>; hash: Uint8Array } | undefined {
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (typeof record !== 'object' || record === null) return undefined;
  const { v, salt, hash } = record as Partial<Record<keyof VerifierRecord, unknown>>;
  if (v !== VERIFIER_VERSION || typeof salt !== 'string' || typeof hash !== 'string') return undefined;
  const saltBytes = bytesOf(salt);
  const hashBytes = bytesOf(hash);
  if (saltBytes?.length !== SALT_BYTES || hashBytes?.length !== HASH_BITS / 8) return undefined;
  return { salt: saltBytes, hash: hashBytes };
}

/** Compares every byte, whatever the first difference. */
function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i++) difference |= a[i] ^ b[i];
  return difference === 0;
}

/** Whether `password` is the one `verifier` was made from; "unknown" without a usable record. */
export async function checkPasswordVerifier(verifier: string | null, password: string): Promise<VerifierVerdict> {
  const crypto = subtle();
  const record = verifier === null ? undefined : parse(verifier);
  if (!record || !crypto) return 'unknown';
  try {
    return sameBytes(await derive(crypto, password, record.salt), record.hash) ? 'match' : 'mismatch';
  } catch {
    return 'unknown';
  }
}

import crypto from 'node:crypto';
import { promisify } from 'node:util';

const scrypt = promisify(crypto.scrypt) as (
  password: crypto.BinaryLike,
  salt: crypto.BinaryLike,
  keylen: number,
  options: crypto.ScryptOptions,
) => Promise<Buffer>;

// scrypt with N = 2^15, r = 8, p = 1 (32 MiB, tens of milliseconds per check).
const SCRYPT = { N: 2 ** 15, r: 8, p: 1, maxmem: 64 * 1024 * 1024 };
const KEY_LENGTH = 32;

/** Stored form: "scrypt$N$r$p$salt$hash" with base64url salt and hash. */
export async function hashPassword(password: string): Promise<string> {
  const salt = crypto.randomBytes(16);
  const key = await scrypt(password.normalize('NFC'), salt, KEY_LENGTH, SCRYPT);
  return ['scrypt', SCRYPT.N, SCRYPT.r, SCRYPT.p, salt.toString('base64url'), key.toString('base64url')].join('$');
}

export async function verifyPassword(password: string, stored: string): Promise<boolean> {
  const parts = stored.split('$');
  if (parts.length !== 6 || parts[0] !== 'scrypt') return false;
  const [N, r, p] = parts.slice(1, 4).map(Number) as [number, number, number];
  const salt = Buffer.from(parts[4]!, 'base64url');
  const expected = Buffer.from(parts[5]!, 'base64url');
  const key = await scrypt(password.normalize('NFC'), salt, expected.length, { N, r, p, maxmem: SCRYPT.maxmem });
  return crypto.timingSafeEqual(key, expected);
}

/** A hash to check against when the account does not exist, so both cases take as long. */
let dummyHash: Promise<string> | undefined;
export function dummyPasswordHash(): Promise<string> {
  dummyHash ??= hashPassword(crypto.randomBytes(16).toString('hex'));
  return dummyHash;
}

/** 32 random bytes, base64url. */
export function randomToken(bytes = 32): string {
  return crypto.randomBytes(bytes).toString('base64url');
}

export function sha256(text: string): string {
  return crypto.createHash('sha256').update(text, 'utf8').digest('hex');
}

/** Constant-time comparison of two texts (by their SHA-256, so lengths do not leak). */
export function safeEqual(a: string, b: string): boolean {
  return crypto.timingSafeEqual(Buffer.from(sha256(a), 'hex'), Buffer.from(sha256(b), 'hex'));
}

/**
 * Counts failed attempts per key (account + address) in a sliding window; once
 * `max` failures are inside the window, the key is refused until the oldest
 * of them leaves it. A success clears the key.
 */
export class AttemptLimiter {
  private readonly failures = new Map<string, number[]>();

  constructor(
    private readonly max: number,
    private readonly windowMs: number,
  ) {}

  private recent(key: string, now: number): number[] {
    const list = (this.failures.get(key) ?? []).filter((t) => now - t < this.windowMs);
    if (list.length) this.failures.set(key, list);
    else this.failures.delete(key);
    return list;
  }

  isBlocked(key: string, now = Date.now()): boolean {
    return this.recent(key, now).length >= this.max;
  }

  fail(key: string, now = Date.now()): void {
    const list = this.recent(key, now);
    list.push(now);
    this.failures.set(key, list);
    if (this.failures.size > 10_000) this.prune(now);
  }

  succeed(key: string): void {
    this.failures.delete(key);
  }

  /** Takes back the newest attempt counted for the key (one that turned out good). */
  forgive(key: string): void {
    const list = this.failures.get(key);
    list?.pop();
    if (list && !list.length) this.failures.delete(key);
  }

  private prune(now: number): void {
    for (const key of [...this.failures.keys()]) this.recent(key, now);
  }
}

/**
 * The sign-in limit, shared by the GraphQL login and the admin sign-in. An
 * attempt is counted before its password is checked, so requests sent in
 * parallel are counted as they arrive rather than after their slow hash.
 * Two counts: per account and address (`max`), and per address over all
 * accounts (`max` × ADDRESS_FACTOR), so one address cannot try account after
 * account. A good password clears its account's count and is not held
 * against its address.
 */
export class LoginLimiter {
  static readonly ADDRESS_FACTOR = 4;
  private readonly perAccount: AttemptLimiter;
  private readonly perAddress: AttemptLimiter;

  constructor(max: number, windowMs: number) {
    this.perAccount = new AttemptLimiter(max, windowMs);
    this.perAddress = new AttemptLimiter(max * LoginLimiter.ADDRESS_FACTOR, windowMs);
  }

  /** Counts an attempt; false (and nothing counted) when the account at this address, or the address, must wait. */
  begin(accountKey: string, address: string, now = Date.now()): boolean {
    const key = `${accountKey}|${address}`;
    if (this.perAccount.isBlocked(key, now) || this.perAddress.isBlocked(address, now)) return false;
    this.perAccount.fail(key, now);
    this.perAddress.fail(address, now);
    return true;
  }

  succeeded(accountKey: string, address: string): void {
    this.perAccount.succeed(`${accountKey}|${address}`);
    this.perAddress.forgive(address);
  }
}

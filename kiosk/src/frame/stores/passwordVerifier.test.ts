import { describe, expect, it } from 'vitest';
import { checkPasswordVerifier, makePasswordVerifier, VERIFIER_ITERATIONS } from './passwordVerifier';

const PASSWORD = 'Pink-Kiosk 7!';

const b64 = (bytes: number[]) => btoa(String.fromCharCode(...bytes));

describe('password verifier', { timeout: 30_000 }, () => {
  it('is a versioned record of a salted PBKDF2-SHA-256 hash that holds nothing of the password', async () => {
    const verifier = (await makePasswordVerifier(PASSWORD))!;
    const record = JSON.parse(verifier);
    expect(Object.keys(record).sort()).toEqual(['hash', 'salt', 'v']);
    expect(record.v).toBe(1);
    expect(atob(record.salt)).toHaveLength(16);
    expect(atob(record.hash)).toHaveLength(32);
    expect(verifier).not.toContain(PASSWORD);
    expect(VERIFIER_ITERATIONS).toBeGreaterThanOrEqual(310_000);

    // The hash is the one of the record's salt at the fixed count, worked out here on its own.
    const salt = Uint8Array.from(atob(record.salt), (c) => c.charCodeAt(0));
    const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(PASSWORD), 'PBKDF2', false, ['deriveBits']);
    const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: VERIFIER_ITERATIONS }, key, 256);
    expect(record.hash).toBe(b64([...new Uint8Array(bits)]));

    // A fresh salt every time: the same password never gives the same record.
    const again = JSON.parse((await makePasswordVerifier(PASSWORD))!);
    expect(again.salt).not.toBe(record.salt);
    expect(again.hash).not.toBe(record.hash);
  });

  it('accepts the password it was made from and refuses any other', async () => {
    const verifier = await makePasswordVerifier(PASSWORD);
    await expect(checkPasswordVerifier(verifier, PASSWORD)).resolves.toBe('match');
    for (const other of ['pink-kiosk 7!', `${PASSWORD} `, PASSWORD.slice(0, -1), '']) {
      await expect(checkPasswordVerifier(verifier, other)).resolves.toBe('mismatch');
    }
  });

  it('gives no verdict without a usable record, so only the back end can tell', async () => {
    const good = JSON.parse((await makePasswordVerifier(PASSWORD))!);
    const cases: [string, string | null][] = [
      ['no record', null],
      ['not JSON', '{"v":1,'],
      ['not a record', '"v1"'],
      ['another version', JSON.stringify({ ...good, v: 2 })],
      ['no version', JSON.stringify({ salt: good.salt, hash: good.hash })],
      ['a short salt', JSON.stringify({ ...good, salt: b64([1, 2, 3]) })],
      ['a cut hash', JSON.stringify({ ...good, hash: good.hash.slice(0, 20) })],
      ['a hash that is not base64', JSON.stringify({ ...good, hash: '*'.repeat(44) })],
      ['a number for a salt', JSON.stringify({ ...good, salt: 16 })],
    ];
    for (const [name, record] of cases) {
      expect([name, await checkPasswordVerifier(record, PASSWORD)]).toEqual([name, 'unknown']);
    }
  });

  it('is not made for an empty password', async () => {
    await expect(makePasswordVerifier('')).resolves.toBeNull();
  });
});

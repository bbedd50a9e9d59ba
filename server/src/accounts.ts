import crypto from 'node:crypto';
import type { Db } from './db.ts';
import { dummyPasswordHash, hashPassword, randomToken, sha256, verifyPassword } from './security.ts';

export interface Account {
  id: number;
  email: string;
  name: string | null;
  isAdmin: boolean;
  isSuperAdmin: boolean;
  isSuspended: boolean;
  maxDevices: number | null;
  createdAt: string;
}

export interface Preset {
  id: number;
  accountId: number;
  name: string;
  createdAt: string;
}

interface AccountRow {
  id: number;
  email: string;
  name: string | null;
  password_hash: string;
  is_admin: number;
  is_super_admin: number;
  is_suspended: number;
  max_devices: number | null;
  created_at: string;
}

const toAccount = (row: AccountRow): Account => ({
  id: row.id,
  email: row.email,
  name: row.name,
  isAdmin: row.is_admin === 1,
  isSuperAdmin: row.is_super_admin === 1,
  isSuspended: row.is_suspended === 1,
  maxDevices: row.max_devices,
  createdAt: row.created_at,
});

export const normaliseEmail = (email: string): string => email.trim().toLowerCase();

export type CredentialCheck = { ok: true; account: Account } | { ok: false; reason: 'AUTH_FAILED' };

export class Accounts {
  constructor(
    private readonly db: Db,
    private readonly tokenTtlMs: number,
  ) {}

  async create(input: {
    email: string;
    password: string;
    name?: string | null;
    isAdmin?: boolean;
    maxDevices?: number | null;
  }): Promise<Account> {
    const hash = await hashPassword(input.password);
    const info = this.db
      .prepare(
        `INSERT INTO accounts (email, name, password_hash, is_admin, max_devices, created_at)
         VALUES (?, ?, ?, ?, ?, ?)`,
      )
      .run(
        normaliseEmail(input.email),
        input.name ?? null,
        hash,
        input.isAdmin ? 1 : 0,
        input.maxDevices === undefined ? 3 : input.maxDevices,
        new Date().toISOString(),
      );
    return this.byId(Number(info.lastInsertRowid))!;
  }

  byId(id: number): Account | undefined {
    const row = this.db.prepare('SELECT * FROM accounts WHERE id = ?').get(id) as AccountRow | undefined;
    return row && toAccount(row);
  }

  byEmail(email: string): Account | undefined {
    const row = this.db.prepare('SELECT * FROM accounts WHERE email = ?').get(normaliseEmail(email)) as
      | AccountRow
      | undefined;
    return row && toAccount(row);
  }

  async setPassword(id: number, password: string): Promise<void> {
    this.db.prepare('UPDATE accounts SET password_hash = ? WHERE id = ?').run(await hashPassword(password), id);
  }

  setSuspended(id: number, suspended: boolean): void {
    this.db.prepare('UPDATE accounts SET is_suspended = ? WHERE id = ?').run(suspended ? 1 : 0, id);
  }

  setMaxDevices(id: number, maxDevices: number | null): void {
    this.db.prepare('UPDATE accounts SET max_devices = ? WHERE id = ?').run(maxDevices, id);
  }

  /** Checks e-mail and password; an unknown e-mail costs the same time as a wrong password. */
  async checkCredentials(email: string, password: string): Promise<CredentialCheck> {
    const row = this.db.prepare('SELECT * FROM accounts WHERE email = ?').get(normaliseEmail(email)) as
      | AccountRow
      | undefined;
    const ok = await verifyPassword(password, row?.password_hash ?? (await dummyPasswordHash()));
    return ok && row ? { ok: true, account: toAccount(row) } : { ok: false, reason: 'AUTH_FAILED' };
  }

  async passwordMatches(id: number, password: string): Promise<boolean> {
    const row = this.db.prepare('SELECT password_hash FROM accounts WHERE id = ?').get(id) as
      | { password_hash: string }
      | undefined;
    return row ? verifyPassword(password, row.password_hash) : false;
  }

  // --- access tokens -------------------------------------------------------
  // Only the SHA-256 of a token is stored. Expiry slides: each use moves it
  // TOKEN_TTL ahead, so a running kiosk (heartbeat every minute) stays signed in.

  issueToken(accountId: number, now = Date.now()): string {
    const token = randomToken();
    this.db
      .prepare('INSERT INTO tokens (account_id, token_hash, created_at, expires_at) VALUES (?, ?, ?, ?)')
      .run(accountId, sha256(token), now, now + this.tokenTtlMs);
    return token;
  }

  /** The account of a valid token, or why it is refused. */
  authenticate(token: string, now = Date.now()): { account: Account; tokenId: number } | 'INVALID_TOKEN' {
    const row = this.db
      .prepare('SELECT id, account_id, expires_at, revoked_at FROM tokens WHERE token_hash = ?')
      .get(sha256(token)) as { id: number; account_id: number; expires_at: number; revoked_at: number | null } | undefined;
    if (!row || row.revoked_at !== null || row.expires_at <= now) return 'INVALID_TOKEN';
    const account = this.byId(row.account_id);
    if (!account) return 'INVALID_TOKEN';
    this.db.prepare('UPDATE tokens SET expires_at = ? WHERE id = ?').run(now + this.tokenTtlMs, row.id);
    return { account, tokenId: row.id };
  }

  revokeToken(tokenId: number, now = Date.now()): void {
    this.db.prepare('UPDATE tokens SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL').run(now, tokenId);
  }

  // --- presets -------------------------------------------------------------

  presets(accountId: number): Preset[] {
    return (
      this.db
        .prepare('SELECT id, account_id, name, created_at FROM presets WHERE account_id = ? ORDER BY created_at DESC, id DESC')
        .all(accountId) as { id: number; account_id: number; name: string; created_at: string }[]
    ).map((r) => ({ id: r.id, accountId: r.account_id, name: r.name, createdAt: r.created_at }));
  }

  preset(id: number): Preset | undefined {
    const r = this.db.prepare('SELECT id, account_id, name, created_at FROM presets WHERE id = ?').get(id) as
      | { id: number; account_id: number; name: string; created_at: string }
      | undefined;
    return r && { id: r.id, accountId: r.account_id, name: r.name, createdAt: r.created_at };
  }

  addPreset(accountId: number, name: string, createdAt = new Date().toISOString()): Preset {
    const info = this.db
      .prepare('INSERT INTO presets (account_id, name, created_at) VALUES (?, ?, ?)')
      .run(accountId, name, createdAt);
    return this.preset(Number(info.lastInsertRowid))!;
  }
}

/**
 * Makes sure the demo account exists with three presets. Its password comes
 * from DEMO_PASSWORD; without it a random one is made on the first start and
 * printed once (only its hash is kept).
 */
export async function seedDemo(
  accounts: Accounts,
  email: string,
  password: string | undefined,
  log: (line: string) => void,
): Promise<Account> {
  const existing = accounts.byEmail(email);
  if (existing) {
    if (password && !(await accounts.passwordMatches(existing.id, password))) {
      await accounts.setPassword(existing.id, password);
      log(`[server] demo account ${email}: password updated from DEMO_PASSWORD`);
    }
    return existing;
  }
  const chosen = password ?? crypto.randomBytes(12).toString('base64url');
  const account = await accounts.create({ email, password: chosen, name: 'Demo Store', isAdmin: true, maxDevices: 3 });
  const day = 86_400_000;
  const base = Date.now() - 3 * day;
  ['Main floor', 'Spring collection', 'Pop-up corner'].forEach((name, i) =>
    accounts.addPreset(account.id, name, new Date(base + i * day).toISOString()),
  );
  if (!password) {
    log(`[server] demo account created: ${email} with the generated password ${chosen}`);
    log('[server] this password is shown only once; set DEMO_PASSWORD to choose your own');
  } else {
    log(`[server] demo account created: ${email} (password from DEMO_PASSWORD)`);
  }
  return account;
}

import crypto from 'node:crypto';
import type { Db } from './db.ts';
import { randomToken, safeEqual, sha256 } from './security.ts';

export type AuthSessionStatus = 'PENDING' | 'CONFIRMED' | 'EXPIRED' | 'CANCELLED';

export interface AuthSession {
  id: string;
  status: AuthSessionStatus;
  createdAt: number;
  expiresAt: number;
  approvedAccountId: number | null;
  tokenIssued: boolean;
  /** Where the request came from, so that the operator can tell their kiosk from a stranger's code. */
  requester: Requester;
}

export interface Requester {
  address: string | null;
  /** The asking browser's User-Agent, cut to MAX_AGENT characters. */
  agent: string | null;
}

const MAX_AGENT = 256;

interface Row {
  id: string;
  poll_secret_hash: string;
  status: AuthSessionStatus;
  created_at: number;
  expires_at: number;
  approved_account_id: number | null;
  token_issued_at: number | null;
  requester_address: string | null;
  requester_agent: string | null;
}

/** After approval the kiosk has at least this long to collect its token. */
const COLLECT_GRACE_MS = 60_000;
/** Finished sessions are deleted this long after they expired. */
const KEEP_MS = 24 * 3_600_000;

/**
 * QR sign-in: a kiosk creates a session and gets its id (shown in the QR code)
 * and a poll secret (kept by the kiosk only; stored here as a hash). An
 * operator approves the session on the admin pages; the next poll with the
 * right secret receives a new access token, once.
 */
export class AuthSessions {
  constructor(
    private readonly db: Db,
    private readonly ttlMs: number,
  ) {}

  create(requester: Requester, now = Date.now()): { session: AuthSession; pollSecret: string } {
    this.db.prepare('DELETE FROM auth_sessions WHERE expires_at < ?').run(now - KEEP_MS);
    const id = crypto.randomUUID();
    const pollSecret = randomToken();
    this.db
      .prepare(
        `INSERT INTO auth_sessions (id, poll_secret_hash, status, created_at, expires_at, requester_address, requester_agent)
         VALUES (?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(id, sha256(pollSecret), 'PENDING', now, now + this.ttlMs, requester.address, requester.agent?.slice(0, MAX_AGENT) ?? null);
    return { session: this.get(id, now)!, pollSecret };
  }

  /** The session with its status brought up to date (a pending one past its expiry is EXPIRED). */
  get(id: string, now = Date.now()): AuthSession | undefined {
    const row = this.row(id);
    if (!row) return undefined;
    if ((row.status === 'PENDING' || (row.status === 'CONFIRMED' && row.token_issued_at === null)) && row.expires_at <= now) {
      this.db.prepare("UPDATE auth_sessions SET status = 'EXPIRED' WHERE id = ?").run(id);
      row.status = 'EXPIRED';
    }
    return {
      id: row.id,
      status: row.status,
      createdAt: row.created_at,
      expiresAt: row.expires_at,
      approvedAccountId: row.approved_account_id,
      tokenIssued: row.token_issued_at !== null,
      requester: { address: row.requester_address, agent: row.requester_agent },
    };
  }

  private row(id: string): Row | undefined {
    return this.db.prepare('SELECT * FROM auth_sessions WHERE id = ?').get(id) as Row | undefined;
  }

  secretMatches(id: string, pollSecret: string): boolean {
    const row = this.row(id);
    return !!row && safeEqual(sha256(pollSecret), row.poll_secret_hash);
  }

  approve(id: string, accountId: number, now = Date.now()): boolean {
    const session = this.get(id, now);
    if (!session || session.status !== 'PENDING') return false;
    this.db
      .prepare("UPDATE auth_sessions SET status = 'CONFIRMED', approved_account_id = ?, expires_at = ? WHERE id = ? AND status = 'PENDING'")
      .run(accountId, Math.max(session.expiresAt, now + COLLECT_GRACE_MS), id);
    return true;
  }

  cancel(id: string, now = Date.now()): boolean {
    const session = this.get(id, now);
    if (!session || session.status !== 'PENDING') return false;
    this.db.prepare("UPDATE auth_sessions SET status = 'CANCELLED' WHERE id = ? AND status = 'PENDING'").run(id);
    return true;
  }

  /** Marks the approved session's token as handed out; false when it already was. */
  claimToken(id: string, now = Date.now()): boolean {
    const info = this.db
      .prepare("UPDATE auth_sessions SET token_issued_at = ? WHERE id = ? AND status = 'CONFIRMED' AND token_issued_at IS NULL")
      .run(now, id);
    return info.changes === 1;
  }
}

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { ReleaseHostConfig } from './releaseHost.ts';

export interface Config {
  host: string;
  port: number;
  dataDir: string;
  demoEmail: string;
  /** When unset, a random password is generated on the first start and printed once. */
  demoPassword: string | undefined;
  adminSiteUrl: string;
  /** Address clients reach this server at, for stored files; defaults to the listening address. */
  publicUrl: string | undefined;
  tokenTtlMs: number;
  qrSessionTtlMs: number;
  aiDelayMs: number;
  /** Origins allowed to call /graphql from a browser; a `*` port matches any port. */
  corsOrigins: string[];
  bodyLimitBytes: number;
  /** GraphQL introspection and field suggestions, for development only (GRAPHQL_INTROSPECTION=1). */
  graphqlIntrospection: boolean;
  loginMaxAttempts: number;
  loginWindowMs: number;
  adminSessionTtlMs: number;
  /** The HTTPS release listener (manifest and signed releases); off when undefined. */
  releases?: ReleaseHostConfig | undefined;
  log: (line: string) => void;
}

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

const UNITS: Record<string, number> = { ms: 1, s: 1000, m: 60_000, h: 3_600_000, d: 86_400_000 };

/** "500ms", "90s", "10m", "12h", "30d"; a bare number counts seconds. */
export function parseDuration(text: string, name: string): number {
  const match = /^\s*(\d+(?:\.\d+)?)\s*(ms|s|m|h|d)?\s*$/.exec(text);
  if (!match) throw new Error(`${name}: "${text}" is not a duration such as 90s, 10m, 12h or 30d`);
  const value = Number(match[1]) * UNITS[match[2] ?? 's']!;
  if (!(value > 0)) throw new Error(`${name}: the duration must be positive`);
  return Math.round(value);
}

function integer(text: string, name: string, min: number, max: number): number {
  const value = Number(text);
  if (!Number.isInteger(value) || value < min || value > max) {
    throw new Error(`${name}: "${text}" is not a whole number between ${min} and ${max}`);
  }
  return value;
}

/** The release listener's settings: on only when RELEASES_HTTPS_PORT is set. */
function loadReleaseHost(env: NodeJS.ProcessEnv): ReleaseHostConfig | undefined {
  const port = env.RELEASES_HTTPS_PORT?.trim();
  if (!port) return undefined;
  const devRelease = path.join(repoRoot, 'var', 'release');
  return {
    port: integer(port, 'RELEASES_HTTPS_PORT', 0, 65535),
    certFile: path.resolve(env.RELEASES_TLS_CERT || path.join(devRelease, 'tls', 'cert.pem')),
    keyFile: path.resolve(env.RELEASES_TLS_KEY || path.join(devRelease, 'tls', 'key.pem')),
    dir: path.resolve(env.RELEASES_DIR || path.join(devRelease, 'releases')),
  };
}

export function loadConfig(env: NodeJS.ProcessEnv = process.env): Config {
  const port = integer(env.PORT ?? '4000', 'PORT', 0, 65535);
  const origins = env.CORS_ORIGINS ?? 'vestora://app,http://127.0.0.1:*,http://localhost:*';
  return {
    host: env.HOST ?? '127.0.0.1',
    port,
    dataDir: path.resolve(env.DATA_DIR ?? path.join(repoRoot, 'var', 'server')),
    demoEmail: (env.DEMO_EMAIL ?? 'demo@vestora.local').trim().toLowerCase(),
    demoPassword: env.DEMO_PASSWORD || undefined,
    publicUrl: env.PUBLIC_URL ? env.PUBLIC_URL.replace(/\/+$/, '') : undefined,
    adminSiteUrl: (env.ADMIN_SITE_URL ?? `http://127.0.0.1:${port || 4000}/admin`).replace(/\/+$/, ''),
    tokenTtlMs: parseDuration(env.TOKEN_TTL ?? '30d', 'TOKEN_TTL'),
    qrSessionTtlMs: parseDuration(env.QR_SESSION_TTL ?? '5m', 'QR_SESSION_TTL'),
    aiDelayMs: integer(env.AI_DELAY_MS ?? '2500', 'AI_DELAY_MS', 0, 600_000),
    corsOrigins: origins.split(',').map((o) => o.trim()).filter(Boolean),
    bodyLimitBytes: integer(env.BODY_LIMIT_BYTES ?? String(24 * 1024 * 1024), 'BODY_LIMIT_BYTES', 1024, 512 * 1024 * 1024),
    graphqlIntrospection: ['1', 'true', 'yes'].includes((env.GRAPHQL_INTROSPECTION ?? '').trim().toLowerCase()),
    loginMaxAttempts: integer(env.LOGIN_MAX_ATTEMPTS ?? '5', 'LOGIN_MAX_ATTEMPTS', 1, 1000),
    loginWindowMs: parseDuration(env.LOGIN_WINDOW ?? '15m', 'LOGIN_WINDOW'),
    adminSessionTtlMs: parseDuration(env.ADMIN_SESSION_TTL ?? '12h', 'ADMIN_SESSION_TTL'),
    releases: loadReleaseHost(env),
    log: (line) => console.log(line),
  };
}

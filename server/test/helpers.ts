import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import sharp from 'sharp';
import { loadConfig, type Config } from '../src/config.ts';
import { startServer, type RunningServer } from '../src/http.ts';

export const DEMO_EMAIL = 'demo@vestora.local';
export const DEMO_PASSWORD = 'test-demo-password';

export interface TestServer extends RunningServer {
  config: Config;
  logs: string[];
  /** Sends one GraphQL request on a connection of its own (see `post`). */
  gql<T = any>(query: string, variables?: Record<string, unknown>, token?: string | null): Promise<GqlAnswer<T>>;
}

export interface GqlAnswer<T> {
  status: number;
  data: T | null | undefined;
  errors: { message: string; extensions?: Record<string, unknown> }[] | undefined;
}

const tempDirs: string[] = [];

/** Removes the data folders made by this test file (run after each file, see setup.ts). */
export function removeTempDataDirs(): void {
  for (const dir of tempDirs.splice(0)) fs.rmSync(dir, { recursive: true, force: true });
}

/** A fresh data folder, removed after the test file. */
export function tempDataDir(): string {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vestora-server-'));
  tempDirs.push(dir);
  return dir;
}

/** Starts a server on a free port with its own data folder (or the one given). */
export async function startTestServer(overrides: Partial<Config> = {}): Promise<TestServer> {
  const logs: string[] = [];
  const config: Config = {
    // Tests run the AI stand-ins without their realistic pause.
    ...loadConfig({ PORT: '0', DEMO_PASSWORD, AI_DELAY_MS: '0' }),
    dataDir: tempDataDir(),
    log: (line) => logs.push(line),
    ...overrides,
  };
  const running = await startServer(config);
  return {
    ...running,
    config,
    logs,
    async gql(query, variables = {}, token) {
      const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' };
      if (token) headers.Authorization = `Bearer ${token}`;
      const res = await post(`${running.url}/graphql`, headers, JSON.stringify({ query, variables }));
      const body = JSON.parse(res.body.toString('utf8')) as { data?: any; errors?: GqlAnswer<unknown>['errors'] };
      return { status: res.status, data: body.data, errors: body.errors };
    },
  };
}

/**
 * POSTs on a new connection, closed after the answer. A connection kept open
 * between requests may be closed by the server's idle timeout just as the
 * next request is written on it (after a long pause on a busy machine, such
 * as building a large request), which fails that request for no fault of
 * the server's.
 */
function post(url: string, headers: Record<string, string>, body: string): Promise<{ status: number; body: Buffer }> {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method: 'POST', headers, agent: false }, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (chunk: Buffer) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode!, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}

const hex = (text: string) => crypto.createHash('sha256').update(text).digest('hex');

/** A kiosk's identity record as the interface builds it. */
export function identity(name: string, extra: Record<string, unknown> = {}) {
  return {
    installId: crypto.createHash('md5').update(name).digest('hex'),
    hwidHash: hex(`env|${name}`),
    macHash: hex(`profile|${name}`),
    hardwareId: hex(`DESKTOP|${name}`),
    platform: 'DESKTOP',
    localIp: '192.168.0.20',
    ...extra,
  };
}

/**
 * Checks that every path the kiosk reads is answered: each segment present,
 * a segment under a list applying to every element; a null stops the walk.
 */
export function missingReads(data: unknown, paths: readonly string[]): string[] {
  const missing: string[] = [];
  const walk = (value: unknown, segments: string[], full: string): void => {
    if (segments.length === 0 || value === null) return;
    if (Array.isArray(value)) {
      value.forEach((item) => walk(item, segments, full));
      return;
    }
    const [head, ...rest] = segments as [string, ...string[]];
    if (typeof value !== 'object' || !(head in (value as object))) {
      missing.push(full);
      return;
    }
    walk((value as Record<string, unknown>)[head], rest, full);
  };
  for (const p of paths) walk(data, p.split('.'), p);
  return missing;
}

/** A signed-in admin browser: cookie jar plus the CSRF token of the last page. */
export async function adminSignIn(url: string, email = DEMO_EMAIL, password = DEMO_PASSWORD) {
  const jar = new Map<string, string>();
  const remember = (res: Response) => {
    for (const line of res.headers.getSetCookie()) {
      const [pair] = line.split(';');
      const i = pair!.indexOf('=');
      jar.set(pair!.slice(0, i), pair!.slice(i + 1));
    }
  };
  const cookieHeader = () => [...jar].filter(([, v]) => v).map(([k, v]) => `${k}=${v}`).join('; ');
  const get = async (p: string) => {
    const res = await fetch(url + p, { headers: { cookie: cookieHeader() }, redirect: 'manual' });
    remember(res);
    return { res, html: await res.text() };
  };
  const post = async (p: string, fields: Record<string, string>) => {
    const res = await fetch(url + p, {
      method: 'POST',
      headers: { cookie: cookieHeader(), 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams(fields).toString(),
      redirect: 'manual',
    });
    remember(res);
    return { res, html: await res.text() };
  };
  const csrfOf = (html: string) => /name="csrf" value="([^"]+)"/.exec(html)?.[1] ?? '';
  const form = await get('/admin/login');
  const signedIn = await post('/admin/login', { csrf: csrfOf(form.html), email, password, next: '/admin/devices' });
  return { jar, get, post, csrfOf, signedIn };
}

/** A plain picture of one colour. */
export const picture = (width: number, height: number, colour: string, format: 'png' | 'jpeg' = 'png') =>
  sharp({ create: { width, height, channels: 3, background: colour } })[format]().toBuffer();

/**
 * A PNG whose header claims the given size over a single pixel of data: what
 * a decoder would allocate for is known from the first bytes.
 */
export async function pngClaiming(width: number, height: number): Promise<Buffer> {
  const png = await picture(1, 1, '#808080');
  png.writeUInt32BE(width, 16);
  png.writeUInt32BE(height, 20);
  png.writeUInt32BE(zlib.crc32(png.subarray(12, 29)), 29);
  return png;
}

export const dataUrl = (bytes: Buffer, type = 'image/png') => `data:${type};base64,${bytes.toString('base64')}`;

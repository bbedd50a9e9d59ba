// The HTTPS release listener: what the kiosk's updater fetches from it, what
// it refuses, and how bad settings are reported.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestServer, tempDataDir, type TestServer } from '../test/helpers.ts';
import { loadConfig } from './config.ts';
import { startReleaseHost, type ReleaseHostConfig, type RunningReleaseHost } from './releaseHost.ts';

interface Answer {
  status: number;
  headers: http.IncomingHttpHeaders;
  body: Buffer;
}

let folder: string;
let settings: ReleaseHostConfig;
let ca: Buffer;
const release = Buffer.concat([Buffer.from('\x7fELF'), Buffer.alloc(300_000, 7), Buffer.from('end')]);
const manifest = JSON.stringify({ version: '2.6.4', platforms: {} });

/** GET (or `method`) with the path sent exactly as written, trusting the test certificate. */
function request(url: string, pathname: string, method = 'GET'): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const req = https.request(`${url}/`, { method, path: pathname, ca, agent: false }, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (c: Buffer) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end();
  });
}

beforeAll(() => {
  folder = tempDataDir();
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
    '-subj', '/CN=release host test', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', path.join(folder, 'key.pem'), '-out', path.join(folder, 'cert.pem'),
  ], { stdio: 'ignore' });
  ca = fs.readFileSync(path.join(folder, 'cert.pem'));
  // Beside the served folder: what a path that climbs out would reach.
  fs.writeFileSync(path.join(folder, 'minisign.key'), 'SECRET KEY');
  const dir = path.join(folder, 'releases');
  fs.mkdirSync(path.join(dir, 'nested'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'latest.json'), manifest);
  fs.writeFileSync(path.join(dir, 'vestora-kiosk-2.6.4'), release);
  fs.writeFileSync(path.join(dir, 'empty.bin'), '');
  fs.writeFileSync(path.join(dir, '.hidden'), 'hidden');
  fs.writeFileSync(path.join(dir, 'nested', 'inner.bin'), 'inner');
  settings = { port: 0, certFile: path.join(folder, 'cert.pem'), keyFile: path.join(folder, 'key.pem'), dir };
});

describe('release listener', () => {
  let host: RunningReleaseHost;
  beforeAll(async () => {
    host = await startReleaseHost(settings, '127.0.0.1', () => {});
  });
  afterAll(() => new Promise<void>((resolve) => host.server.close(() => resolve())));

  it('serves the manifest as JSON and a release as bytes of the announced length', async () => {
    const m = await request(host.url, '/releases/latest.json');
    expect(m.status).toBe(200);
    expect(m.headers['content-type']).toBe('application/json; charset=utf-8');
    expect(m.headers['cache-control']).toBe('no-store');
    expect(m.body.toString()).toBe(manifest);

    const r = await request(host.url, '/releases/vestora-kiosk-2.6.4?cache=1');
    expect(r.status).toBe(200);
    expect(r.headers['content-type']).toBe('application/octet-stream');
    expect(r.headers['content-length']).toBe(String(release.length));
    expect(r.body.equals(release)).toBe(true);

    const e = await request(host.url, '/releases/empty.bin');
    expect([e.status, e.headers['content-length'], e.body.length]).toEqual([200, '0', 0]);
  });

  it.each([
    ['an unknown file', '/releases/vestora-kiosk-9.9.9'],
    ['the folder itself', '/releases/'],
    ['the bare prefix', '/releases'],
    ['the manifest outside the prefix', '/latest.json'],
    ['a climb out', '/releases/../minisign.key'],
    ['an encoded climb out', '/releases/%2e%2e/minisign.key'],
    ['an encoded separator', '/releases/..%2fminisign.key'],
    ['an encoded separator, capitals', '/releases/%2E%2E%2Fminisign.key'],
    ['an absolute path', '/releases/%2fetc%2fpasswd'],
    ['a file below the folder', '/releases/nested/inner.bin'],
    ['a file below the folder, encoded', '/releases/nested%2finner.bin'],
    ['a sub-folder', '/releases/nested'],
    ['a hidden file', '/releases/.hidden'],
    ['a broken escape', '/releases/%zz'],
    ['a NUL byte', '/releases/latest.json%00'],
  ])('refuses %s with 404', async (_, pathname) => {
    const a = await request(host.url, pathname);
    expect(a.status).toBe(404);
    expect(a.body.toString()).toBe('{"error":"NOT_FOUND"}');
  });

  it('answers only GET', async () => {
    const a = await request(host.url, '/releases/latest.json', 'POST');
    expect(a.status).toBe(405);
    expect(a.headers.allow).toBe('GET');
  });

  it('speaks only HTTPS', async () => {
    const plain = await new Promise<string>((resolve) => {
      const req = http.get(host.url.replace('https:', 'http:') + '/releases/latest.json', (res) => {
        res.resume();
        resolve(`status ${res.statusCode}`);
      });
      req.on('error', () => resolve('refused'));
    });
    expect(plain).not.toBe('status 200');
  });
});

describe('release listener settings', () => {
  it('is off unless a port is given, and a bad port is named', () => {
    expect(loadConfig({}).releases).toBeUndefined();
    expect(loadConfig({ RELEASES_HTTPS_PORT: '4443', RELEASES_DIR: '/srv/releases' }).releases).toMatchObject({
      port: 4443,
      dir: '/srv/releases',
    });
    expect(() => loadConfig({ RELEASES_HTTPS_PORT: 'https' })).toThrow(/^RELEASES_HTTPS_PORT: "https"/);
  });

  it.each([
    ['a missing certificate', { certFile: '/nonexistent/cert.pem' }, /^RELEASES_TLS_CERT: cannot read \/nonexistent\/cert.pem: ENOENT/],
    ['a missing key', { keyFile: '/nonexistent/key.pem' }, /^RELEASES_TLS_KEY: cannot read/],
    ['a key that is no key', { keyFile: '/etc/hostname' }, /^RELEASES_TLS_CERT\/RELEASES_TLS_KEY: /],
    ['a missing folder', { dir: '/nonexistent/releases' }, /^RELEASES_DIR: \/nonexistent\/releases is not a folder/],
  ])('refuses to start with %s', async (_, change, message) => {
    await expect(startReleaseHost({ ...settings, ...change }, '127.0.0.1', () => {})).rejects.toThrow(message);
  });

  it('names a port already in use', async () => {
    const taken = net.createServer();
    await new Promise<void>((resolve) => taken.listen(0, '127.0.0.1', () => resolve()));
    const { port } = taken.address() as net.AddressInfo;
    try {
      await expect(startReleaseHost({ ...settings, port }, '127.0.0.1', () => {})).rejects.toThrow(
        `RELEASES_HTTPS_PORT: port ${port} on 127.0.0.1 is already in use`,
      );
    } finally {
      taken.close();
    }
  });
});

describe('release listener beside the back end', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startTestServer({ releases: settings });
  });
  afterAll(() => server.close());

  it('runs while the back end runs and stops with it', async () => {
    const url = server.releases!.url;
    expect((await request(url, '/releases/latest.json')).body.toString()).toBe(manifest);
    // The GraphQL port stays plain HTTP.
    expect((await fetch(`${server.url}/graphql?query=%7B__typename%7D`)).status).toBe(200);
    await server.close();
    await expect(request(url, '/releases/latest.json')).rejects.toThrow(/ECONNREFUSED/);
  });
});

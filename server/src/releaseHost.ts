// The release host: the kiosk's updater reads the release manifest at
// /releases/latest.json and downloads the signed release it names from
// /releases/<file>, over HTTPS only. Both are plain files of one folder,
// written by the release scripts (scripts/release/sign-release.sh); nothing
// outside that folder and nothing below it is ever served.
import fs from 'node:fs';
import type http from 'node:http';
import https from 'node:https';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { pipeline } from 'node:stream/promises';

export interface ReleaseHostConfig {
  /** 0 picks a free port. */
  port: number;
  /** PEM certificate chain and private key of the listener. */
  certFile: string;
  keyFile: string;
  /** Folder holding latest.json and the release files. */
  dir: string;
}

export interface RunningReleaseHost {
  server: https.Server;
  /** "https://127.0.0.1:4443": the manifest is at `${url}/releases/latest.json`. */
  url: string;
}

const PREFIX = '/releases/';
export const MANIFEST_NAME = 'latest.json';

/** One plain file name: no folders, no hidden files, nothing a path could climb out with. */
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._+-]{0,254}$/;

export function isReleaseFileName(name: string): boolean {
  return FILE_NAME.test(name);
}

function sendError(res: http.ServerResponse, status: number, error: string, headers: Record<string, string> = {}) {
  const body = JSON.stringify({ error });
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': String(Buffer.byteLength(body)),
    ...headers,
  });
  res.end(body);
}

/** The file name a request path asks for, or undefined when it names no plain file of the folder. */
export function releaseFileOf(requestUrl: string): string | undefined {
  const pathname = new URL(requestUrl, 'https://localhost').pathname;
  if (!pathname.startsWith(PREFIX)) return undefined;
  let name: string;
  try {
    name = decodeURIComponent(pathname.slice(PREFIX.length));
  } catch {
    return undefined;
  }
  return isReleaseFileName(name) ? name : undefined;
}

/** Answers one request of the release listener from the files of `dir`. */
export async function handleReleaseRequest(dir: string, req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
  const name = releaseFileOf(req.url ?? '/');
  if (!name) return sendError(res, 404, 'NOT_FOUND');
  if (req.method !== 'GET') return sendError(res, 405, 'METHOD_NOT_ALLOWED', { Allow: 'GET' });

  let handle: fs.promises.FileHandle;
  try {
    handle = await fs.promises.open(path.join(dir, name), 'r');
  } catch {
    return sendError(res, 404, 'NOT_FOUND');
  }
  let size: number;
  try {
    const stat = await handle.stat();
    if (!stat.isFile()) {
      await handle.close();
      return sendError(res, 404, 'NOT_FOUND');
    }
    size = stat.size;
  } catch (error) {
    await handle.close().catch(() => {});
    throw error;
  }
  res.writeHead(200, {
    'Content-Type': name === MANIFEST_NAME ? 'application/json; charset=utf-8' : 'application/octet-stream',
    'Content-Length': String(size),
    // A new release replaces latest.json under the same name.
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
  });
  if (size === 0) {
    await handle.close();
    res.end();
    return;
  }
  // Exactly the announced length, even if the file changes meanwhile.
  await pipeline(handle.createReadStream({ start: 0, end: size - 1 }), res);
}

function readSetting(file: string, setting: string): Buffer {
  try {
    return fs.readFileSync(file);
  } catch (error) {
    throw new Error(`${setting}: cannot read ${file}: ${(error as NodeJS.ErrnoException).code ?? String(error)}`);
  }
}

/** Starts the HTTPS release listener on `host`; fails with a message naming the setting at fault. */
export async function startReleaseHost(
  config: ReleaseHostConfig,
  host: string,
  log: (line: string) => void,
): Promise<RunningReleaseHost> {
  const cert = readSetting(config.certFile, 'RELEASES_TLS_CERT');
  const key = readSetting(config.keyFile, 'RELEASES_TLS_KEY');
  let isFolder = false;
  try {
    isFolder = fs.statSync(config.dir).isDirectory();
  } catch {
    // reported below
  }
  if (!isFolder) throw new Error(`RELEASES_DIR: ${config.dir} is not a folder`);

  let server: https.Server;
  try {
    server = https.createServer({ cert, key }, (req, res) => {
      handleReleaseRequest(config.dir, req, res).catch((error: unknown) => {
        log(`[releases] request failed: ${error instanceof Error ? error.message : String(error)}`);
        if (!res.headersSent) sendError(res, 500, 'INTERNAL_ERROR');
        else res.destroy();
      });
    });
  } catch (error) {
    throw new Error(`RELEASES_TLS_CERT/RELEASES_TLS_KEY: ${error instanceof Error ? error.message : String(error)}`);
  }
  server.headersTimeout = 20_000;
  server.requestTimeout = 120_000;

  await new Promise<void>((resolve, reject) => {
    server.once('error', (error: NodeJS.ErrnoException) => {
      reject(
        error.code === 'EADDRINUSE'
          ? new Error(`RELEASES_HTTPS_PORT: port ${config.port} on ${host} is already in use`)
          : error,
      );
    });
    server.listen(config.port, host, () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  return { server, url: `https://${host.includes(':') ? `[${host}]` : host}:${port}` };
}

import http from 'node:http';
import type https from 'node:https';
import type { AddressInfo } from 'node:net';
import { createYoga } from 'graphql-yoga';
import { handleAdmin } from './admin/pages.ts';
import { BodyTooLargeError, readBody } from './body.ts';
import { createApp, type App } from './app.ts';
import type { Config } from './config.ts';
import { FileStore } from './files.ts';
import { requestLimits } from './graphql/limits.ts';
import { buildSchema, type RequestContext } from './graphql/schema.ts';
import { API_PREFIX as PERSONAL_COLOR_PREFIX, handlePersonalColor } from './personalColor/routes.ts';
import { startReleaseHost, type RunningReleaseHost } from './releaseHost.ts';
import { maskedErrors } from './maskedErrors.ts';

export interface RunningServer {
  app: App;
  server: http.Server;
  url: string;
  /** The HTTPS release listener, when configured. */
  releases: RunningReleaseHost | undefined;
  close(): Promise<void>;
}

function closeServer(server: http.Server | https.Server): Promise<void> {
  return new Promise<void>((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
}

function originAllowed(origin: string, allowed: string[]): boolean {
  return allowed.some((pattern) => {
    if (pattern === origin) return true;
    if (pattern.endsWith(':*')) {
      const prefix = pattern.slice(0, -1);
      return origin.startsWith(prefix) && /^\d{1,5}$/.test(origin.slice(prefix.length));
    }
    return false;
  });
}

/**
 * Request bodies /graphql takes: JSON and GraphQL's own types. Form and
 * plain-text bodies are refused, since any web page can send those to this
 * server without the browser asking first (no preflight).
 */
const GRAPHQL_BODY_TYPES = new Set(['application/json', 'application/graphql', 'application/graphql+json']);

const mediaTypeOf = (header: string | undefined): string => (header ?? '').split(';')[0]!.trim().toLowerCase();

/**
 * The one byte range a "Range" header asks of a file of `size` bytes, as first
 * and last index; undefined for the whole file (no header, a unit other than
 * bytes, several ranges or a header that does not parse: answered in full, as
 * HTTP allows), "unsatisfiable" for a range that starts past the end.
 */
function byteRange(header: string | undefined, size: number): [number, number] | 'unsatisfiable' | undefined {
  const match = /^bytes=(\d*)-(\d*)$/.exec((header ?? '').trim());
  if (!match || (match[1] === '' && match[2] === '')) return undefined;
  if (match[1] === '') {
    // The last n bytes.
    const n = Number(match[2]);
    if (n === 0) return 'unsatisfiable';
    return [Math.max(0, size - n), size - 1];
  }
  const start = Number(match[1]);
  const end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  if (start >= size) return 'unsatisfiable';
  if (end < start) return undefined;
  return [start, end];
}

function sendJson(res: http.ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}) {
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', ...headers });
  res.end(JSON.stringify(body));
}

export async function startServer(config: Config): Promise<RunningServer> {
  const app = await createApp(config);
  const yoga = createYoga<{ remoteAddress: string | null }, RequestContext>({
    schema: buildSchema(),
    graphqlEndpoint: '/graphql',
    landingPage: false,
    graphiql: false,
    cors: false,
    logging: false,
    // Unexpected failures reach the client as "Unexpected error." without
    // details, and the log with their cause.
    maskedErrors: maskedErrors(config.log),
    plugins: requestLimits(config.graphqlIntrospection),
    context: ({ remoteAddress }) => ({ app, remoteAddress }) as Partial<RequestContext> as RequestContext,
  });

  const handleGraphql = async (req: http.IncomingMessage, res: http.ServerResponse, url: URL) => {
    const origin = req.headers.origin;
    const cors: Record<string, string> = {};
    if (origin && originAllowed(origin, config.corsOrigins)) {
      cors['Access-Control-Allow-Origin'] = origin;
      cors['Vary'] = 'Origin';
    }
    if (req.method === 'OPTIONS') {
      if (cors['Access-Control-Allow-Origin']) {
        cors['Access-Control-Allow-Methods'] = 'POST, GET, OPTIONS';
        cors['Access-Control-Allow-Headers'] = 'Content-Type, Accept, Authorization';
        cors['Access-Control-Max-Age'] = '600';
      }
      res.writeHead(204, cors);
      res.end();
      return;
    }
    let body: Buffer | undefined;
    if (req.method === 'POST') {
      const type = mediaTypeOf(req.headers['content-type']);
      if (!GRAPHQL_BODY_TYPES.has(type)) {
        req.resume();
        sendJson(
          res,
          415,
          { errors: [{ message: `UNSUPPORTED_MEDIA_TYPE: send the request as application/json, not ${type || 'a body without a type'}` }] },
          { ...cors, Connection: 'close' },
        );
        return;
      }
      try {
        body = await readBody(req, config.bodyLimitBytes);
      } catch (error) {
        if (error instanceof BodyTooLargeError) {
          if (!res.destroyed) sendJson(res, 413, { errors: [{ message: error.message }] }, { ...cors, Connection: 'close' });
          return;
        }
        throw error;
      }
    }
    const headers = new Headers();
    for (const [name, value] of Object.entries(req.headers)) {
      if (value === undefined) continue;
      for (const v of Array.isArray(value) ? value : [value]) headers.append(name, v);
    }
    const response = await yoga.fetch(
      url.toString(),
      { method: req.method, headers, body: body && body.length ? new Uint8Array(body) : body ? '' : undefined },
      { remoteAddress: req.socket.remoteAddress ?? null },
    );
    const out: Record<string, string> = { ...cors };
    response.headers.forEach((value, name) => {
      out[name] = value;
    });
    const payload = Buffer.from(await response.arrayBuffer());
    out['content-length'] = String(payload.length);
    res.writeHead(response.status, out);
    res.end(payload);
  };

  // Stored pictures and videos: readable by any page (the kiosk draws them
  // onto canvases and encodes their addresses in QR codes for phones).
  const handleFile = (req: http.IncomingMessage, res: http.ServerResponse, url: URL) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      sendJson(res, 405, { error: 'METHOD_NOT_ALLOWED' }, { Allow: 'GET, HEAD' });
      return;
    }
    let key: string;
    try {
      key = decodeURIComponent(url.pathname.slice('/files/'.length));
    } catch {
      key = '';
    }
    const bytes = app.files.read(key);
    if (!bytes) {
      sendJson(res, 404, { error: 'FILE_NOT_FOUND' }, { 'Access-Control-Allow-Origin': '*' });
      return;
    }
    const headers = {
      'Content-Type': FileStore.mediaType(key),
      'Accept-Ranges': 'bytes',
      'Access-Control-Allow-Origin': '*',
      'Cache-Control': 'public, max-age=31536000, immutable',
      'X-Content-Type-Options': 'nosniff',
      // An SVG opened directly must not run scripts.
      'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'",
    };
    // Players (a phone's browser above all) fetch videos by byte range.
    const range = byteRange(req.headers.range, bytes.length);
    if (range === 'unsatisfiable') {
      res.writeHead(416, { ...headers, 'Content-Range': `bytes */${bytes.length}`, 'Content-Length': '0' });
      res.end();
      return;
    }
    const [start, end] = range ?? [0, bytes.length - 1];
    const body = bytes.subarray(start, end + 1);
    res.writeHead(range ? 206 : 200, {
      ...headers,
      'Content-Length': String(body.length),
      ...(range ? { 'Content-Range': `bytes ${start}-${end}/${bytes.length}` } : {}),
    });
    res.end(req.method === 'HEAD' ? undefined : body);
  };

  // Headers letting an allowed origin read the answer (the personal-colour JSON API).
  const corsFor = (req: http.IncomingMessage): Record<string, string> => {
    const origin = req.headers.origin;
    return origin && originAllowed(origin, config.corsOrigins) ? { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' } : {};
  };

  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://localhost');
    const route = url.pathname === '/graphql'
      ? handleGraphql(req, res, url)
      : url.pathname.startsWith('/files/')
        ? Promise.resolve(handleFile(req, res, url))
      : url.pathname.startsWith(PERSONAL_COLOR_PREFIX)
        ? handlePersonalColor(app, req, res, url, corsFor(req))
      : url.pathname === '/admin' || url.pathname.startsWith('/admin/')
        ? handleAdmin(app, req, res, url)
        : Promise.resolve(sendJson(res, 404, { error: 'NOT_FOUND' }));
    route.catch((error: unknown) => {
      config.log(`[server] request failed: ${error instanceof Error ? error.message : String(error)}`);
      if (!res.headersSent) sendJson(res, 500, { errors: [{ message: 'Unexpected error.' }] });
      else res.destroy();
    });
  });
  server.headersTimeout = 20_000;
  server.requestTimeout = 120_000;

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(config.port, config.host, () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  const url = `http://${config.host.includes(':') ? `[${config.host}]` : config.host}:${port}`;
  app.files.baseUrl = config.publicUrl ?? url;

  let releases: RunningReleaseHost | undefined;
  if (config.releases) {
    try {
      releases = await startReleaseHost(config.releases, config.host, config.log);
    } catch (error) {
      await closeServer(server);
      app.db.close();
      throw error;
    }
  }
  return {
    app,
    server,
    url,
    releases,
    close: async () => {
      await Promise.all([closeServer(server), releases && closeServer(releases.server)]);
      app.db.close();
    },
  };
}

import http from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { LoginLimiter } from '../src/security.ts';
import { DEMO_EMAIL, DEMO_PASSWORD, identity, startTestServer, type TestServer } from './helpers.ts';

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer({ loginMaxAttempts: 3, tokenTtlMs: 1500, bodyLimitBytes: 4096 });
});
afterAll(() => server.close());

/** A raw request, optionally from another loopback address or with a chunked body. */
function raw(
  options: { method?: string; path?: string; headers?: Record<string, string>; body?: string; chunked?: boolean; from?: string },
): Promise<{ status: number; headers: http.IncomingHttpHeaders; body: string }> {
  const url = new URL(server.url);
  return new Promise((resolve, reject) => {
    const req = http.request(
      {
        host: url.hostname,
        port: url.port,
        method: options.method ?? 'POST',
        path: options.path ?? '/graphql',
        headers: { 'content-type': 'application/json', ...options.headers },
        localAddress: options.from,
      },
      (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (c) => (body += c));
        res.on('end', () => resolve({ status: res.statusCode!, headers: res.headers, body }));
      },
    );
    req.on('error', reject);
    if (options.body !== undefined && options.chunked) {
      const half = Math.floor(options.body.length / 2);
      req.write(options.body.slice(0, half));
      req.end(options.body.slice(half));
    } else {
      req.end(options.body);
    }
  });
}

const loginFrom = async (email: string, password: string, from?: string) =>
  JSON.parse(
    (await raw({ body: JSON.stringify({ query: operations.Login.document, variables: { email, password } }), from })).body,
  ).data.login;

describe('sign-in', () => {
  it('answers failed sign-ins with success false and a code', async () => {
    const cases: [string, string, string, string][] = [
      ['wrong password', DEMO_EMAIL, 'not-the-password', 'AUTH_FAILED'],
      ['unknown account', 'nobody@store.test', 'whatever', 'AUTH_FAILED'],
      ['empty password', DEMO_EMAIL, '', 'MISSING_FIELDS'],
      ['blank e-mail', '   ', 'x', 'MISSING_FIELDS'],
    ];
    for (const [what, email, password, code] of cases) {
      expect(await loginFrom(email, password, '127.0.0.5'), what).toEqual({ success: false, token: null, message: code });
    }
  });

  it('accepts the e-mail address in any case and with spaces', async () => {
    expect((await loginFrom(`  ${DEMO_EMAIL.toUpperCase()} `, DEMO_PASSWORD)).success).toBe(true);
  });

  it('limits failed attempts per account and address', async () => {
    const account = await server.app.accounts.create({ email: 'limited@store.test', password: 'right-password' });
    for (let i = 0; i < 3; i++) {
      expect((await loginFrom(account.email, 'wrong', '127.0.0.2')).message).toBe('AUTH_FAILED');
    }
    expect(await loginFrom(account.email, 'right-password', '127.0.0.2')).toMatchObject({
      success: false,
      message: 'TOO_MANY_ATTEMPTS',
    });
    // The same account from another address, and another account from the same address, still sign in.
    expect((await loginFrom(account.email, 'right-password', '127.0.0.3')).success).toBe(true);
    expect((await loginFrom(DEMO_EMAIL, DEMO_PASSWORD, '127.0.0.2')).success).toBe(true);
  });

  it('counts attempts sent at once before their passwords are checked', async () => {
    const account = await server.app.accounts.create({ email: 'parallel@store.test', password: 'right-password' });
    const answers = await Promise.all(Array.from({ length: 12 }, () => loginFrom(account.email, 'wrong', '127.0.0.6')));
    const codes = answers.map((a) => a.message);
    expect(codes.filter((c) => c === 'AUTH_FAILED')).toHaveLength(3);
    expect(codes.filter((c) => c === 'TOO_MANY_ATTEMPTS')).toHaveLength(9);

    // The admin sign-in counts the same way.
    const form = await fetch(`${server.url}/admin/login`);
    const pre = form.headers.getSetCookie()[0]!.split(';')[0]!;
    const csrf = /name="csrf" value="([^"]+)"/.exec(await form.text())![1]!;
    const statuses = await Promise.all(
      Array.from({ length: 12 }, async () =>
        (
          await fetch(`${server.url}/admin/login`, {
            method: 'POST',
            headers: { cookie: pre, 'content-type': 'application/x-www-form-urlencoded' },
            body: new URLSearchParams({ csrf, email: account.email, password: 'wrong', next: '/admin/devices' }).toString(),
            redirect: 'manual',
          })
        ).status,
      ),
    );
    expect(statuses.filter((s) => s === 401)).toHaveLength(3);
    expect(statuses.filter((s) => s === 429)).toHaveLength(9);
  });

});

describe('the sign-in limit', () => {
  it('limits one address over all accounts, and does not hold good sign-ins against it', () => {
    const limiter = new LoginLimiter(3, 60_000);
    const t = 1_000_000;
    // Four times the per-account limit: 12 accounts tried once each.
    for (let i = 0; i < 12; i++) expect(limiter.begin(`guess${i}@store.test`, '10.0.0.1', t), `guess ${i}`).toBe(true);
    expect(limiter.begin(DEMO_EMAIL, '10.0.0.1', t)).toBe(false);
    expect(limiter.begin(DEMO_EMAIL, '10.0.0.2', t)).toBe(true);
    // After the window the address may try again.
    expect(limiter.begin(DEMO_EMAIL, '10.0.0.1', t + 60_000)).toBe(true);

    for (let i = 0; i < 20; i++) {
      expect(limiter.begin(DEMO_EMAIL, '10.0.0.3', t), `good sign-in ${i}`).toBe(true);
      limiter.succeeded(DEMO_EMAIL, '10.0.0.3');
    }
  });
});

describe('access tokens', () => {
  const tokenOperations = [
    ['GetMyInfo', {}],
    ['ResolveOrRegisterDevice', { input: identity('token-kiosk') }],
    ['AssignDevicePreset', { deviceId: 'x', presetId: null }],
    ['UnregisterDevice', { deviceId: 'x' }],
  ] as const;

  it('refuses every operation that needs a token without one, or with an unknown one', async () => {
    for (const [name, variables] of tokenOperations) {
      for (const [token, code] of [
        [null, 'AUTH_REQUIRED'],
        ['made-up-token', 'INVALID_TOKEN'],
      ] as const) {
        const answer = await server.gql(operations[name].document, variables, token);
        expect(answer.status, name).toBe(200);
        expect(answer.errors?.[0]?.message, `${name} with ${token}`).toBe(code);
      }
    }
  });

  it('refuses a token that was not used for longer than its lifetime', async () => {
    const { token } = await loginFrom(DEMO_EMAIL, DEMO_PASSWORD);
    expect((await server.gql(operations.GetMyInfo.document, {}, token)).errors).toBeUndefined();
    await new Promise((r) => setTimeout(r, 1700));
    expect((await server.gql(operations.GetMyInfo.document, {}, token)).errors?.[0]?.message).toBe('INVALID_TOKEN');
  });

  it('moves the expiry ahead on each use', () => {
    const account = server.app.accounts.byEmail(DEMO_EMAIL)!;
    const t0 = Date.now();
    const token = server.app.accounts.issueToken(account.id, t0);
    expect(server.app.accounts.authenticate(token, t0 + 1400)).not.toBe('INVALID_TOKEN');
    expect(server.app.accounts.authenticate(token, t0 + 2800)).not.toBe('INVALID_TOKEN');
    expect(server.app.accounts.authenticate(token, t0 + 4400)).toBe('INVALID_TOKEN');
  });
});

describe('requests', () => {
  it('refuses a body over the limit with 413 and a clear message, and keeps serving', async () => {
    const big = JSON.stringify({ query: operations.Login.document, variables: { email: 'a'.repeat(5000), password: 'x' } });
    for (const chunked of [false, true]) {
      const res = await raw({ body: big, chunked });
      expect(res.status, `chunked ${chunked}`).toBe(413);
      expect(JSON.parse(res.body).errors[0].message).toMatch(/^REQUEST_TOO_LARGE: .*4096 bytes/);
    }
    expect((await loginFrom(DEMO_EMAIL, DEMO_PASSWORD)).success).toBe(true);
  });

  it('runs operations sent as JSON only, not bodies any web page can send without asking', async () => {
    const login = { query: operations.Login.document, variables: { email: DEMO_EMAIL, password: DEMO_PASSWORD } };
    const params = new URLSearchParams({ query: login.query, variables: JSON.stringify(login.variables) }).toString();
    const refused: [string, string | undefined, string][] = [
      ['a form', 'application/x-www-form-urlencoded', params],
      ['plain text', 'text/plain', JSON.stringify(login)],
      ['plain text with a charset', 'text/plain;charset=UTF-8', JSON.stringify(login)],
      ['a multipart form', 'multipart/form-data; boundary=x', `--x\r\nContent-Disposition: form-data; name="operations"\r\n\r\n${JSON.stringify(login)}\r\n--x--\r\n`],
      ['no type', undefined, JSON.stringify(login)],
    ];
    const before = server.app.db.prepare('SELECT COUNT(*) AS n FROM tokens').get() as { n: number };
    for (const [what, type, body] of refused) {
      const res = await raw({ body, headers: type ? { 'content-type': type } : { 'content-type': '' } });
      expect(res.status, what).toBe(415);
      expect(JSON.parse(res.body).errors[0].message, what).toMatch(/^UNSUPPORTED_MEDIA_TYPE: /);
    }
    expect(server.app.db.prepare('SELECT COUNT(*) AS n FROM tokens').get()).toEqual(before);
    const json = await raw({ body: JSON.stringify(login), headers: { 'content-type': 'application/json; charset=utf-8' } });
    expect(JSON.parse(json.body).data.login.success).toBe(true);
  });

  it('answers broken requests with an error and no internals', async () => {
    const cases = [
      { what: 'body not JSON', body: '{"query": ' },
      { what: 'syntax error', body: JSON.stringify({ query: 'query { getMyInfo {' }) },
      { what: 'unknown field', body: JSON.stringify({ query: 'query { password }' }) },
    ];
    for (const c of cases) {
      const res = await raw({ body: c.body });
      expect(res.status, c.what).toBeGreaterThanOrEqual(200);
      const answer = JSON.parse(res.body);
      expect(answer.errors?.length, c.what).toBeGreaterThan(0);
      expect(res.body, c.what).not.toMatch(/stack|node_modules|\.ts:\d|at .*\(/);
    }
  });

  it('allows the kiosk origins and no others', async () => {
    const preflight = (origin: string) =>
      raw({
        method: 'OPTIONS',
        headers: { origin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'authorization,content-type' },
      });
    for (const origin of ['vestora://app', 'http://127.0.0.1:5173', 'http://localhost:4173']) {
      const res = await preflight(origin);
      expect(res.headers['access-control-allow-origin'], origin).toBe(origin);
      expect(res.headers['access-control-allow-headers'], origin).toMatch(/Authorization/);
    }
    for (const origin of ['https://example.com', 'http://127.0.0.1.example.com:80', 'vestora://other']) {
      expect((await preflight(origin)).headers['access-control-allow-origin'], origin).toBeUndefined();
    }
    const post = await raw({ headers: { origin: 'vestora://app' }, body: JSON.stringify({ query: 'query { __typename }' }) });
    expect(post.headers['access-control-allow-origin']).toBe('vestora://app');
  });
});

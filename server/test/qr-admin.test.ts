import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { adminSignIn, DEMO_EMAIL, DEMO_PASSWORD, identity, startTestServer, type TestServer } from './helpers.ts';

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

const create = async (s: TestServer = server) => {
  const payload = (await s.gql(operations.CreateAuthSession.document)).data.createAuthSession;
  return { id: payload.session.id as string, secret: payload.pollSecret as string };
};
const poll = async (id: string, pollSecret: string | null, s: TestServer = server) =>
  (await s.gql(operations.GetAuthSessionStatus.document, { id, pollSecret })).data.getAuthSessionStatus;

describe('QR sign-in', () => {
  it('answers a poll only with the right secret', async () => {
    const { id, secret } = await create();
    const cases: [string, string, string | null, string][] = [
      ['no secret', id, null, 'POLL_SECRET_REQUIRED'],
      ['empty secret', id, '', 'POLL_SECRET_REQUIRED'],
      ['wrong secret', id, secret.slice(0, -2) + 'xx', 'INVALID_POLL_SECRET'],
      ['secret of another session', id, (await create()).secret, 'INVALID_POLL_SECRET'],
      ['unknown session', '00000000-0000-4000-8000-000000000000', secret, 'SESSION_NOT_FOUND'],
    ];
    for (const [what, sessionId, pollSecret, code] of cases) {
      expect(await poll(sessionId, pollSecret), what).toEqual({ success: false, message: code, token: null, session: null });
    }
    expect((await poll(id, secret)).session.status).toBe('PENDING');
  });

  it('sends the operator through sign-in back to the approval page', async () => {
    const { id } = await create();
    const res = await fetch(`${server.url}/admin/qr-login?id=${id}`, { redirect: 'manual' });
    expect(res.status).toBe(303);
    expect(res.headers.get('location')).toBe(`/admin/login?next=${encodeURIComponent(`/admin/qr-login?id=${id}`)}`);

    const admin = await adminSignIn(server.url);
    expect(admin.signedIn.res.status).toBe(303);
    const cookie = admin.signedIn.res.headers.getSetCookie().find((c) => c.startsWith('vestora_admin='))!;
    expect(cookie).toMatch(/HttpOnly/);
    expect(cookie).toMatch(/SameSite=Strict/);
  });

  it('approves over HTTP with the CSRF token, and the next poll receives a token once', async () => {
    const { id, secret } = await create();
    const admin = await adminSignIn(server.url);
    const pageAnswer = await admin.get(`/admin/qr-login?id=${id}`);
    expect(pageAnswer.html).toContain('Waiting for approval');
    const csrf = admin.csrfOf(pageAnswer.html);

    for (const [what, fields] of [
      ['no CSRF token', { id, action: 'approve' }],
      ['wrong CSRF token', { id, action: 'approve', csrf: csrf.slice(0, -2) + 'xx' }],
    ] as const) {
      const refused = await admin.post('/admin/qr-login', fields);
      expect(refused.res.status, what).toBe(403);
      expect((await poll(id, secret)).session.status, what).toBe('PENDING');
    }

    const approved = await admin.post('/admin/qr-login', { id, action: 'approve', csrf });
    expect(approved.res.status).toBe(200);
    expect(approved.html).toContain('Approved');

    const first = await poll(id, secret);
    expect(first).toMatchObject({ success: true, session: { id, status: 'CONFIRMED' } });
    const info = await server.gql(operations.GetMyInfo.document, {}, first.token);
    expect(info.data.getMyInfo.email).toBe(DEMO_EMAIL);
    expect(await poll(id, secret)).toMatchObject({ success: true, token: null, session: { status: 'CONFIRMED' } });
  });

  it('shows the operator the address, browser and time of the kiosk that asks', async () => {
    const res = await fetch(`${server.url}/graphql`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', 'user-agent': 'Kiosk <b>Shell</b>/2.6.3' },
      body: JSON.stringify({ query: operations.CreateAuthSession.document }),
    });
    const { session } = ((await res.json()) as any).data.createAuthSession;
    const admin = await adminSignIn(server.url);
    const { html } = await admin.get(`/admin/qr-login?id=${session.id}`);
    expect(html).toContain('Asked from <strong>127.0.0.1</strong>');
    expect(html).toContain('Kiosk &#60;b&#62;Shell&#60;/b&#62;/2.6.3');
    const asked = server.app.authSessions.get(session.id)!.createdAt;
    expect(html).toContain(new Date(asked).toISOString());
  });

  it('reports a cancelled session as CANCELLED and lets it be changed no more', async () => {
    const { id, secret } = await create();
    const admin = await adminSignIn(server.url);
    const csrf = admin.csrfOf((await admin.get(`/admin/qr-login?id=${id}`)).html);
    expect((await admin.post('/admin/qr-login', { id, action: 'cancel', csrf })).html).toContain('Cancelled');
    expect(await poll(id, secret)).toMatchObject({ success: true, token: null, session: { status: 'CANCELLED' } });
    expect((await admin.post('/admin/qr-login', { id, action: 'approve', csrf })).html).toContain('can no longer be changed');
    expect((await poll(id, secret)).session.status).toBe('CANCELLED');
  });

  it('expires a session nobody approved', async () => {
    const short = await startTestServer({ qrSessionTtlMs: 600 });
    try {
      const { id, secret } = await create(short);
      await new Promise((r) => setTimeout(r, 800));
      expect(await poll(id, secret, short)).toMatchObject({ success: true, token: null, session: { status: 'EXPIRED' } });
      const admin = await adminSignIn(short.url);
      const csrf = admin.csrfOf((await admin.get(`/admin/qr-login?id=${id}`)).html);
      expect((await admin.post('/admin/qr-login', { id, action: 'approve', csrf })).html).toContain('can no longer be changed');
      expect((await poll(id, secret, short)).session.status).toBe('EXPIRED');
    } finally {
      await short.close();
    }
  });
  it('bounds the sessions one address may create per minute', async () => {
    const busy = await startTestServer();
    try {
      const answers = [];
      for (let i = 0; i < 31; i++) answers.push((await busy.gql(operations.CreateAuthSession.document)).data.createAuthSession);
      expect(answers.slice(0, 30).every((a) => a.success)).toBe(true);
      expect(answers[30]).toEqual({ success: false, message: 'TOO_MANY_REQUESTS', pollSecret: null, session: null });
    } finally {
      await busy.close();
    }
  });
});

describe('admin pages', () => {
  it('refuses a sign-in without the form token or with a wrong password', async () => {
    const post = (body: Record<string, string>, cookie = '') =>
      fetch(`${server.url}/admin/login`, {
        method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded', cookie },
        body: new URLSearchParams(body).toString(),
        redirect: 'manual',
      });
    expect((await post({ email: DEMO_EMAIL, password: DEMO_PASSWORD })).status).toBe(403);
    expect((await post({ email: DEMO_EMAIL, password: DEMO_PASSWORD, csrf: 'a' }, 'vestora_admin_pre=b')).status).toBe(403);
    expect((await post({ email: DEMO_EMAIL, password: 'wrong', csrf: 'a' }, 'vestora_admin_pre=a')).status).toBe(401);
  });

  it('follows only admin paths after sign-in', async () => {
    const cases: [string, string][] = [
      ['https://example.com/', '/admin/devices'],
      ['//example.com/admin', '/admin/devices'],
      ['/graphql', '/admin/devices'],
      ['/admin/presets\r\nSet-Cookie: x=1', '/admin/devices'],
      ['/admin/presets\n', '/admin/devices'],
      ['/admin/qr-login?id=a b', '/admin/devices'],
      ['/admin\\example.com', '/admin/devices'],
      ['/admin/présets', '/admin/devices'],
      ['/admin/qr-login?id=abc&x=%0A', '/admin/qr-login?id=abc&x=%0A'],
    ];
    for (const [next, location] of cases) {
      const form = await fetch(`${server.url}/admin/login`);
      const pre = /vestora_admin_pre=([^;]+)/.exec(form.headers.getSetCookie().join())![1]!;
      const res = await fetch(`${server.url}/admin/login`, {
        method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded', cookie: `vestora_admin_pre=${pre}` },
        body: new URLSearchParams({ email: DEMO_EMAIL, password: DEMO_PASSWORD, csrf: pre, next }).toString(),
        redirect: 'manual',
      });
      expect(res.status, next).toBe(303);
      expect(res.headers.get('location'), next).toBe(location);
    }
  });

  it('releases a device so that its next heartbeat answers DEVICE_UNLINKED', async () => {
    const { token } = (await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD })).data.login;
    const kiosk = identity('admin-released');
    const { deviceId } = (await server.gql(operations.ResolveOrRegisterDevice.document, { input: kiosk }, token)).data
      .resolveOrRegisterDevice.device;
    const admin = await adminSignIn(server.url);
    const list = await admin.get('/admin/devices');
    expect(list.html).toContain(deviceId);

    expect((await admin.post('/admin/devices/release', { deviceId })).res.status).toBe(403);
    const released = await admin.post('/admin/devices/release', { deviceId, csrf: admin.csrfOf(list.html) });
    expect(released.res.status).toBe(303);

    const beat = await server.gql(operations.ResolveOrRegisterDevice.document, { input: { ...kiosk, isHeartbeat: true } }, token);
    expect(beat.data.resolveOrRegisterDevice).toMatchObject({ success: false, message: 'DEVICE_UNLINKED' });
    expect((await admin.get('/admin/devices')).html).not.toContain(deviceId);
  });

  it('adds a preset that the kiosk then lists first', async () => {
    const admin = await adminSignIn(server.url);
    const page = await admin.get('/admin/presets');
    expect(page.html).toContain('Spring collection');
    const csrf = admin.csrfOf(page.html);
    expect((await admin.post('/admin/presets', { name: '', csrf })).res.status).toBe(400);
    expect((await admin.post('/admin/presets', { name: 'Window <display>', csrf })).res.status).toBe(303);
    expect((await admin.get('/admin/presets')).html).toContain('Window &#60;display&#62;');
    const { token } = (await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD })).data.login;
    const presets = (await server.gql(operations.GetMyInfo.document, {}, token)).data.getMyInfo.presets;
    expect(presets[0].name).toBe('Window <display>');
  });

  it('signs out and refuses the old session afterwards', async () => {
    const admin = await adminSignIn(server.url);
    const csrf = admin.csrfOf((await admin.get('/admin/devices')).html);
    const oldCookie = admin.jar.get('vestora_admin')!;
    expect((await admin.post('/admin/logout', { csrf })).res.status).toBe(303);
    const res = await fetch(`${server.url}/admin/devices`, { headers: { cookie: `vestora_admin=${oldCookie}` }, redirect: 'manual' });
    expect(res.status).toBe(303);
    expect(res.headers.get('location')).toMatch(/^\/admin\/login/);
  });
});

describe('admin catalogue page', () => {
  it('shows or hides an item in one of the operator’s presets, and the kiosks see the change', async () => {
    const { token } = (await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD })).data
      .login;
    const presets = (await server.gql(operations.GetMyInfo.document, {}, token)).data.getMyInfo.presets;
    const preset = presets.find((p: { name: string }) => p.name === 'Pop-up corner');
    const shownIds = async () => {
      const answer = await server.gql(
        operations.GetAllClosetPhotos.document,
        { offset: 0, limit: 100, presetId: String(preset.id) },
        token,
      );
      return answer.data.getAllClosetPhotos.items.map((i: { id: string }) => i.id) as string[];
    };
    const [itemId] = await shownIds();

    const admin = await adminSignIn(server.url);
    const listing = await admin.get('/admin/catalogue');
    expect(listing.res.status).toBe(200);
    expect(listing.html).toContain(`id="${itemId}"`);
    const csrf = admin.csrfOf(listing.html);
    const toggle = (shown: string, fields: Record<string, string> = {}) =>
      admin.post('/admin/catalogue/presets', { csrf, itemId: itemId!, presetId: String(preset.id), shown, ...fields });

    expect((await toggle('0', { csrf: 'forged' })).res.status).toBe(403);
    expect(await shownIds()).toContain(itemId);

    expect((await toggle('0')).res.status).toBe(303);
    expect(await shownIds()).not.toContain(itemId);
    expect((await toggle('1')).res.status).toBe(303);
    expect(await shownIds()).toContain(itemId);

    for (const fields of [{ itemId: 'no-such-item' }, { presetId: '999999' }] as Record<string, string>[]) {
      expect((await toggle('0', fields)).res.status).toBe(404);
    }
    expect(await shownIds()).toContain(itemId);
  });
});

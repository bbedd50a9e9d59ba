// Administration pages: the operator signs in (session cookie, HttpOnly,
// SameSite=Strict), approves or cancels QR sign-ins of kiosks, releases
// devices and manages presets. Every form carries a CSRF token; the sign-in
// form uses a double-submit cookie since no session exists yet.
import type http from 'node:http';
import type { Account } from '../accounts.ts';
import type { App } from '../app.ts';
import { BodyTooLargeError, readBody } from '../body.ts';
import { randomToken, safeEqual, sha256 } from '../security.ts';

const SESSION_COOKIE = 'vestora_admin';
const PRE_COOKIE = 'vestora_admin_pre';
const FORM_LIMIT = 16 * 1024;

interface AdminSession {
  account: Account;
  csrf: string;
  idHash: string;
}

const escape = (text: string | number | null | undefined): string =>
  String(text ?? '').replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function cookies(req: http.IncomingMessage): Map<string, string> {
  const map = new Map<string, string>();
  for (const part of (req.headers.cookie ?? '').split(';')) {
    const i = part.indexOf('=');
    if (i > 0) map.set(part.slice(0, i).trim(), part.slice(i + 1).trim());
  }
  return map;
}

function cookie(app: App, name: string, value: string, maxAgeSeconds: number): string {
  const secure = app.config.adminSiteUrl.startsWith('https:') ? '; Secure' : '';
  return `${name}=${value}; Path=/admin; HttpOnly; SameSite=Strict; Max-Age=${maxAgeSeconds}${secure}`;
}

function session(app: App, req: http.IncomingMessage): AdminSession | undefined {
  const id = cookies(req).get(SESSION_COOKIE);
  if (!id) return undefined;
  const idHash = sha256(id);
  const row = app.db
    .prepare('SELECT account_id, csrf_token, expires_at FROM admin_sessions WHERE id_hash = ?')
    .get(idHash) as { account_id: number; csrf_token: string; expires_at: number } | undefined;
  if (!row || row.expires_at <= Date.now()) return undefined;
  const account = app.accounts.byId(row.account_id);
  if (!account || account.isSuspended) return undefined;
  return { account, csrf: row.csrf_token, idHash };
}

/**
 * Only paths inside the admin pages are followed after sign-in, written in
 * visible ASCII only (no space, control character or backslash), so that the
 * path can go into a Location header as it is.
 */
const safeNext = (next: string | null | undefined): string =>
  next && /^\/admin(\/[!-\[\]-~]*)?(\?[!-~]*)?$/.test(next) ? next : '/admin/devices';

const HEADERS = {
  'Content-Type': 'text/html; charset=utf-8',
  'Cache-Control': 'no-store',
  'Content-Security-Policy':
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  'X-Frame-Options': 'DENY',
};

function page(
  res: http.ServerResponse,
  status: number,
  title: string,
  body: string,
  s?: AdminSession,
  extraHeaders: Record<string, string | string[]> = {},
): void {
  const nav = s
    ? `<nav><a href="/admin/devices">Devices</a><a href="/admin/presets">Presets</a><a href="/admin/catalogue">Catalogue</a>
       <span class="who">${escape(s.account.email)}</span>
       <form method="post" action="/admin/logout">${csrfField(s.csrf)}<button class="link">Sign out</button></form></nav>`
    : '';
  res.writeHead(status, { ...HEADERS, ...extraHeaders });
  res.end(`<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escape(title)} · Vestora admin</title><link rel="stylesheet" href="/admin/admin.css"></head>
<body><header><strong>Vestora</strong> admin${nav}</header><main><h1>${escape(title)}</h1>${body}</main></body></html>`);
}

const csrfField = (token: string) => `<input type="hidden" name="csrf" value="${escape(token)}">`;

function redirect(res: http.ServerResponse, location: string, extraHeaders: Record<string, string | string[]> = {}): void {
  res.writeHead(303, { Location: location, 'Cache-Control': 'no-store', ...extraHeaders });
  res.end();
}

const CSS = `
body{font:16px/1.5 system-ui,sans-serif;margin:0;color:#222;background:#faf7f8}
header{display:flex;gap:1rem;align-items:center;padding:.75rem 1.25rem;background:#e6457a;color:#fff}
header nav{display:flex;gap:1rem;align-items:center;margin-left:auto}
header a,header .link{color:#fff;text-decoration:none;background:none;border:0;font:inherit;cursor:pointer;padding:0}
header form{margin:0}
main{max-width:760px;margin:1.5rem auto;padding:0 1rem}
table{width:100%;border-collapse:collapse;background:#fff}
th,td{text-align:left;padding:.5rem;border-bottom:1px solid #eee;vertical-align:top}
label{display:block;margin:.75rem 0 .25rem}
input[type=email],input[type=password],input[type=text]{width:100%;max-width:360px;padding:.5rem;font:inherit}
button{font:inherit;padding:.45rem 1rem;border-radius:6px;border:1px solid #e6457a;background:#e6457a;color:#fff;cursor:pointer}
button.secondary{background:#fff;color:#e6457a}
.actions{display:flex;gap:.75rem;margin-top:1rem}
.card{background:#fff;padding:1rem 1.25rem;border-radius:10px;box-shadow:0 1px 4px #0001}
.error{color:#b00020}.muted{color:#777}
`;

async function readForm(req: http.IncomingMessage): Promise<URLSearchParams> {
  return new URLSearchParams((await readBody(req, FORM_LIMIT)).toString('utf8'));
}

function signInPage(app: App, res: http.ServerResponse, next: string, error?: string, status = 200): void {
  const pre = randomToken(24);
  page(
    res,
    status,
    'Sign in',
    `<form class="card" method="post" action="/admin/login">
      ${error ? `<p class="error">${escape(error)}</p>` : ''}
      <input type="hidden" name="csrf" value="${pre}"><input type="hidden" name="next" value="${escape(next)}">
      <label for="email">E-mail</label><input id="email" name="email" type="email" autocomplete="username" required>
      <label for="password">Password</label><input id="password" name="password" type="password" autocomplete="current-password" required>
      <div class="actions"><button>Sign in</button></div></form>`,
    undefined,
    { 'Set-Cookie': cookie(app, PRE_COOKIE, pre, 3600) },
  );
}

function statusText(status: string): string {
  return (
    { PENDING: 'Waiting for approval', CONFIRMED: 'Approved', EXPIRED: 'Expired', CANCELLED: 'Cancelled' }[status] ??
    status
  );
}

export async function handleAdmin(app: App, req: http.IncomingMessage, res: http.ServerResponse, url: URL): Promise<void> {
  const path = url.pathname.replace(/\/+$/, '') || '/admin';
  const method = req.method ?? 'GET';
  const { catalogue } = app;

  if (path === '/admin/admin.css') {
    res.writeHead(200, { 'Content-Type': 'text/css; charset=utf-8', 'Cache-Control': 'max-age=3600' });
    res.end(CSS);
    return;
  }

  try {
    if (path === '/admin/login') {
      if (method === 'GET') return signInPage(app, res, safeNext(url.searchParams.get('next')));
      if (method !== 'POST') return page(res, 405, 'Not allowed', '');
      const form = await readForm(req);
      const next = safeNext(form.get('next'));
      const pre = cookies(req).get(PRE_COOKIE);
      if (!pre || !safeEqual(pre, form.get('csrf') ?? '')) {
        return signInPage(app, res, next, 'The form expired. Please sign in again.', 403);
      }
      const email = (form.get('email') ?? '').trim().toLowerCase();
      const password = form.get('password') ?? '';
      const key = `${email}|admin`;
      const address = req.socket.remoteAddress ?? '';
      if (!app.loginLimiter.begin(key, address)) {
        return signInPage(app, res, next, 'Too many failed attempts. Please wait a few minutes.', 429);
      }
      const check = email && password ? await app.accounts.checkCredentials(email, password) : { ok: false as const };
      if (!check.ok) return signInPage(app, res, next, 'Invalid e-mail or password.', 401);
      app.loginLimiter.succeeded(key, address);
      if (check.account.isSuspended) return signInPage(app, res, next, 'This account is disabled.', 403);
      const id = randomToken();
      app.db
        .prepare('INSERT INTO admin_sessions (id_hash, account_id, csrf_token, expires_at) VALUES (?, ?, ?, ?)')
        .run(sha256(id), check.account.id, randomToken(), Date.now() + app.config.adminSessionTtlMs);
      app.db.prepare('DELETE FROM admin_sessions WHERE expires_at < ?').run(Date.now());
      return redirect(res, next, {
        'Set-Cookie': [
          cookie(app, SESSION_COOKIE, id, Math.floor(app.config.adminSessionTtlMs / 1000)),
          cookie(app, PRE_COOKIE, '', 0),
        ],
      });
    }

    const s = session(app, req);
    if (!s) {
      if (method === 'GET') return redirect(res, `/admin/login?next=${encodeURIComponent(url.pathname + url.search)}`);
      return page(res, 401, 'Signed out', '<p>Your session has ended. <a href="/admin/login">Sign in</a> again.</p>');
    }

    let form: URLSearchParams | undefined;
    if (method === 'POST') {
      form = await readForm(req);
      if (!safeEqual(form.get('csrf') ?? '', s.csrf)) {
        return page(res, 403, 'Request refused', '<p class="error">The form is missing its security token. Reload the page and try again.</p>', s);
      }
    } else if (method !== 'GET') {
      return page(res, 405, 'Not allowed', '', s);
    }

    switch (path) {
      case '/admin':
        return redirect(res, '/admin/devices');

      case '/admin/logout':
        if (!form) return redirect(res, '/admin/devices');
        app.db.prepare('DELETE FROM admin_sessions WHERE id_hash = ?').run(s.idHash);
        return redirect(res, '/admin/login', { 'Set-Cookie': cookie(app, SESSION_COOKIE, '', 0) });

      case '/admin/qr-login': {
        const id = (form?.get('id') ?? url.searchParams.get('id') ?? '').slice(0, 64);
        let notice = '';
        if (form) {
          const action = form.get('action');
          const done = action === 'approve' ? app.authSessions.approve(id, s.account.id) : action === 'cancel' && app.authSessions.cancel(id);
          notice = done
            ? `<p>${action === 'approve' ? 'Approved: the kiosk signs in within a few seconds.' : 'Cancelled.'}</p>`
            : '<p class="error">This sign-in can no longer be changed.</p>';
        }
        const qr = id ? app.authSessions.get(id) : undefined;
        if (!qr) return page(res, 404, 'Kiosk sign-in', '<p class="error">This sign-in request does not exist.</p>', s);
        const buttons =
          qr.status === 'PENDING'
            ? `<form method="post" action="/admin/qr-login" class="actions">${csrfField(s.csrf)}
                 <input type="hidden" name="id" value="${escape(qr.id)}">
                 <button name="action" value="approve">Approve</button>
                 <button name="action" value="cancel" class="secondary">Cancel</button></form>`
            : '';
        return page(
          res,
          200,
          'Kiosk sign-in',
          `${notice}<div class="card"><p>A kiosk asks to sign in as <strong>${escape(s.account.email)}</strong>.</p>
           <p>Status: <strong>${statusText(qr.status)}</strong></p>
           <p>Asked from <strong>${escape(qr.requester.address ?? 'an unknown address')}</strong>
              at <strong>${escape(new Date(qr.createdAt).toISOString())}</strong></p>
           <p>Kiosk browser: <span class="muted">${escape(qr.requester.agent ?? 'not given')}</span></p>
           <p class="muted">Approve only if this is your kiosk, asking now. Valid until ${escape(new Date(qr.expiresAt).toISOString())}</p>
           ${buttons}</div>`,
          s,
        );
      }

      case '/admin/devices/release': {
        const deviceId = form?.get('deviceId') ?? '';
        const device = app.devices.byDeviceId(deviceId);
        if (!form || !device || device.accountId !== s.account.id) {
          return page(res, 404, 'Devices', '<p class="error">No such device.</p>', s);
        }
        app.devices.release(deviceId);
        return redirect(res, '/admin/devices');
      }

      case '/admin/devices': {
        const devices = app.devices.linkedTo(s.account.id);
        const rows = devices
          .map((d) => {
            const preset = d.activePresetId !== null ? app.accounts.preset(d.activePresetId) : undefined;
            return `<tr><td>${escape(d.deviceName)}<br><span class="muted">${escape(d.deviceId)}</span></td>
              <td>${escape(d.platform)}</td><td>${escape(preset?.name ?? '—')}</td><td>${escape(d.lastSeenAt)}</td>
              <td><form method="post" action="/admin/devices/release">${csrfField(s.csrf)}
                <input type="hidden" name="deviceId" value="${escape(d.deviceId)}"><button class="secondary">Release</button></form></td></tr>`;
          })
          .join('');
        const limit = s.account.maxDevices === null ? 'no limit' : `${devices.length} of ${s.account.maxDevices}`;
        return page(
          res,
          200,
          'Devices',
          `<p class="muted">Linked kiosks: ${limit}. A released kiosk signs out at its next heartbeat.</p>
           ${devices.length ? `<table><tr><th>Kiosk</th><th>Platform</th><th>Preset</th><th>Last seen</th><th></th></tr>${rows}</table>` : '<p>No kiosk is linked.</p>'}`,
          s,
        );
      }

      case '/admin/presets': {
        let error = '';
        if (form) {
          const name = (form.get('name') ?? '').trim();
          if (!name || name.length > 80) error = 'A preset name has 1 to 80 characters.';
          else {
            app.accounts.addPreset(s.account.id, name);
            return redirect(res, '/admin/presets');
          }
        }
        const rows = app.accounts
          .presets(s.account.id)
          .map((p) => `<tr><td>${escape(p.name)}</td><td class="muted">${escape(p.createdAt)}</td></tr>`)
          .join('');
        return page(
          res,
          error ? 400 : 200,
          'Presets',
          `${rows ? `<table><tr><th>Name</th><th>Created</th></tr>${rows}</table>` : '<p>No presets yet.</p>'}
           <form method="post" action="/admin/presets" class="card">${csrfField(s.csrf)}
             ${error ? `<p class="error">${escape(error)}</p>` : ''}
             <label for="name">New preset</label><input id="name" name="name" type="text" maxlength="80" required>
             <div class="actions"><button>Add</button></div></form>`,
          s,
        );
      }

      case '/admin/catalogue/presets': {
        // Which of this account's presets show an item.
        const item = catalogue.byId(form?.get('itemId') ?? '');
        const preset = app.accounts.preset(Number(form?.get('presetId')));
        if (!form || !item || !preset || preset.accountId !== s.account.id) {
          return page(res, 404, 'Catalogue', '<p class="error">No such item or preset.</p>', s);
        }
        catalogue.setShownInPreset(preset.id, item.id, form.get('shown') === '1');
        return redirect(res, `/admin/catalogue#${encodeURIComponent(item.id)}`);
      }

      case '/admin/catalogue': {
        const presets = app.accounts.presets(s.account.id);
        const { items } = catalogue.page({}, 0, 1000);
        const header = presets.map((p) => `<th>${escape(p.name)}</th>`).join('');
        const rows = items
          .map((item) => {
            const showing = new Set(catalogue.presetsShowing(item.id));
            const cells = presets
              .map((p) => {
                const shown = showing.has(p.id);
                return `<td><form method="post" action="/admin/catalogue/presets">${csrfField(s.csrf)}
                  <input type="hidden" name="itemId" value="${escape(item.id)}">
                  <input type="hidden" name="presetId" value="${p.id}">
                  <input type="hidden" name="shown" value="${shown ? '0' : '1'}">
                  <button class="${shown ? '' : 'secondary'}" title="${shown ? 'Shown: hide it' : 'Hidden: show it'}">${shown ? 'Shown' : 'Hidden'}</button></form></td>`;
              })
              .join('');
            const price = item.price === null ? '—' : `${item.price.toLocaleString('en-US')} KRW`;
            return `<tr id="${escape(item.id)}"><td><img src="/files/${escape(item.imageKey)}" alt="" width="48" height="64"></td>
              <td>${escape(item.closetName)}<br><span class="muted">${escape(item.closetId)} · ${escape(item.category)}${item.subcategory ? ` · ${escape(item.subcategory)}` : ''}</span></td>
              <td>${escape(price)}</td>${cells}</tr>`;
          })
          .join('');
        return page(
          res,
          200,
          'Catalogue',
          `<p class="muted">${items.length} items. Choose which of your presets show each item on the kiosks.</p>
           <table><tr><th></th><th>Item</th><th>Price</th>${header}</tr>${rows}</table>`,
          s,
        );
      }

      default:
        return page(res, 404, 'Not found', '<p>There is no such page.</p>', s);
    }
  } catch (error) {
    if (error instanceof BodyTooLargeError) {
      res.writeHead(413, { 'Content-Type': 'text/plain; charset=utf-8', Connection: 'close' });
      res.end('The form is too large.');
      return;
    }
    throw error;
  }
}

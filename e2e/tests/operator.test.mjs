// The operator's side of the kiosk in Chromium, over the packed archive
// (vestora-archive-serve) and the reference back end: signing in with the
// on-screen keyboard and choosing a preset, a wrong password, signing in by QR
// code approved on the administration site from a second browser (also when
// the answer carrying its token is lost on the way), the forced
// logout after the device is released there, and the settings panel that
// stays closed to a shopper while an operator is signed in (and opens for the
// operator's password while the back end is unreachable).
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { adminSiteUrl, createBackend, demoEmail, demoPassword, demoToken, graphql } from '../lib/backend.mjs';
import { launchChromium, watchPage } from '../lib/chromium.mjs';
import { root, serveArchive, stop } from '../lib/processes.mjs';

const shots = path.join(root, 'build/screenshots');
// Generous: the machine is slow and shared; passing runs never wait this long.
const patience = 60000;

const WRONG_PASSWORD_TEXT = {
  ko: '이메일 또는 비밀번호가 올바르지 않습니다.',
  en: 'Invalid email or password.',
};

let serve;
let origin;
let browser;
const backend = createBackend();
/** Browser contexts of the running test, closed after it. */
let contexts = [];

before(async () => {
  ({ origin, proc: serve } = await serveArchive());
  browser = await launchChromium();
  await backend.start();
});

after(async () => {
  await browser?.close();
  await stop(serve);
  await backend.dispose();
});

// Every test starts with no kiosk linked to the account (its device limit is small).
afterEach(async () => {
  const open = contexts;
  contexts = [];
  for (const context of open) await context.close();
  if (backend.running) await releaseAllDevices();
});

async function newContext(options = {}) {
  const context = await browser.newContext(options);
  contexts.push(context);
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  page.setDefaultNavigationTimeout(patience);
  return page;
}

// ---------------------------------------------------------------- the kiosk

/** The interface on `pathname` in a fresh browser context; `language` is stored before it starts. */
async function openKiosk(pathname, { language } = {}) {
  const page = await newContext({ viewport: { width: 1080, height: 1920 } });
  if (language) {
    await page.context().addInitScript((lang) => {
      if (!localStorage.getItem('vestora-language')) {
        localStorage.setItem('vestora-language', JSON.stringify({ state: { language: lang }, version: 0 }));
      }
    }, language);
  }
  const seen = watchPage(page);
  await page.goto(origin + pathname);
  await page.waitForSelector('[data-testid=design-canvas]');
  return { page, seen };
}

const pathnameOf = (page) => new URL(page.url()).pathname;

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

/** Every local-storage entry of the page. */
const localEntries = (page) => page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));

/** The stored auth record's state, or null when none is stored. */
async function storedAuth(page) {
  const text = await page.evaluate(() => localStorage.getItem('auth-storage'));
  return text === null ? null : JSON.parse(text).state;
}

/** Waits until the element shows exactly `text`; on time-out says what it showed instead. */
async function waitForText(page, selector, text) {
  try {
    await page.waitForFunction(([s, t]) => document.querySelector(s)?.textContent === t, [selector, text]);
  } catch (error) {
    const shown = await page.$eval(selector, (el) => el.textContent).catch(() => '(no such element)');
    throw new Error(`${selector} never showed ${JSON.stringify(text)}; it shows ${JSON.stringify(shown)}`, { cause: error });
  }
}

/**
 * Types `text` by tapping the on-screen keyboard's keys, as a touch user
 * would: a character on a key's plain face directly, any other after Shift,
 * on the key whose face then shows it.
 */
async function typeOnKeyboard(page, text) {
  const keyboard = page.locator('[data-testid=on-screen-keyboard]');
  const keyWithId = (id) => keyboard.locator(`button[data-key=${JSON.stringify(id)}]`).first();
  for (const ch of text) {
    if (ch === ' ') {
      await keyWithId('Space').click();
      continue;
    }
    const plain = keyWithId(ch);
    if ((await plain.count()) > 0) {
      await plain.click();
      continue;
    }
    await keyWithId('Shift').click();
    const face = new RegExp(`^${ch.replace(/[\\^$.*+?()[\]{}|/-]/g, '\\$&')}$`);
    const shifted = keyboard.locator('button').filter({ hasText: face });
    assert.equal(await shifted.count(), 1, `exactly one key should type ${JSON.stringify(ch)} with Shift on`);
    await shifted.click();
  }
}

async function pressKey(page, id) {
  await page.click(`[data-testid=on-screen-keyboard] button[data-key=${JSON.stringify(id)}]`);
}

/** Signs in on the credentials tab by typing into the fields. */
async function signInWithFields(page) {
  await page.fill('[data-testid=login-id]', demoEmail);
  await page.fill('[data-testid=login-password]', demoPassword);
  await page.click('[data-testid=login-hide-keyboard]');
  await page.click('[data-testid=login-submit]');
}

/** The rows of the preset picker, top to bottom. */
async function pickerRows(page) {
  await page.waitForSelector('[data-testid=preset-picker] [data-preset-id]');
  return page.$$eval('[data-testid=preset-picker] [data-preset-id]', (rows) =>
    rows.map((row) => ({ id: row.dataset.presetId, name: row.textContent.trim() })),
  );
}

/** Chooses the picker's row at `index` and waits for standby; returns the preset chosen. */
async function choosePreset(page, index = 0) {
  const rows = await pickerRows(page);
  const chosen = rows[index];
  await page.click(`[data-testid=preset-picker] [data-preset-id="${chosen.id}"]`);
  await page.waitForURL((u) => u.pathname === '/');
  return chosen;
}

/** The sign-in as stored must be complete, with the token only in sealed form. */
function assertSignedInRecord(auth, entries, chosen) {
  assert.equal(auth?.isLoggedIn, true, 'the stored record is not signed in');
  assert.equal(typeof auth.token, 'object', 'the token is stored in clear text');
  assert.equal(typeof auth.token?.$sealed, 'string', 'the token is not stored sealed');
  assert.deepEqual(auth.user, { email: demoEmail, name: 'Demo Store' });
  assert.equal(auth.device?.presetId, chosen.id);
  assert.equal(auth.device?.presetName, chosen.name);
  assert.equal(entries.kiosk_device_id, auth.device.deviceId, 'the stored device id is not the signed-in device');
  for (const [key, value] of Object.entries(entries)) {
    assert.ok(!value.includes(demoPassword), `the password is stored under ${key}`);
  }
}

const signedOut = (auth) => !auth || (auth.isLoggedIn === false && auth.token === null && auth.device === null);

// ---------------------------------------------------------------- the back end

/** The account's presets and linked devices as the back end holds them. */
async function accountOnServer() {
  const { getMyInfo } = await graphql(
    '{ getMyInfo { presets { id name createdAt } devices { deviceId activePresetId activePreset { name } } } }',
    {},
    { token: await demoToken() },
  );
  return getMyInfo;
}

/** A second browser signed in to the administration site, on `pathname` (below the site). */
async function openAdmin(pathname = '/devices') {
  const page = await newContext();
  await page.goto(adminSiteUrl + pathname);
  // Not signed in yet: the site asks first and then returns to the page asked for.
  await page.waitForURL((u) => u.pathname === '/admin/login');
  await page.fill('#email', demoEmail);
  await page.fill('#password', demoPassword);
  await page.click('form[action="/admin/login"] button');
  await page.waitForURL((u) => u.pathname !== '/admin/login');
  return page;
}

/** The administration site's device list: each linked kiosk's device id and preset name. */
async function adminDevices(admin) {
  await admin.goto(`${adminSiteUrl}/devices`);
  return admin.$$eval('main tr', (rows) =>
    rows
      .filter((row) => row.querySelector('input[name=deviceId]'))
      .map((row) => ({ deviceId: row.querySelector('input[name=deviceId]').value, preset: row.cells[2].textContent.trim() })),
  );
}

async function adminRelease(admin, deviceId) {
  await admin.goto(`${adminSiteUrl}/devices`);
  await admin.click(`form:has(input[name=deviceId][value="${deviceId}"]) button`);
  await admin.waitForURL((u) => u.pathname === '/admin/devices');
}

async function releaseAllDevices() {
  const admin = await openAdmin('/devices');
  for (const { deviceId } of await adminDevices(admin)) await adminRelease(admin, deviceId);
  await admin.context().close();
  contexts = contexts.filter((c) => c !== admin.context());
}

/** True for the kiosk's heartbeat call (device resolution marked as a heartbeat). */
function isHeartbeat(request) {
  if (!request.url().endsWith('/graphql') || request.method() !== 'POST') return false;
  try {
    return request.postDataJSON()?.variables?.input?.isHeartbeat === true;
  } catch {
    return false;
  }
}

async function nextHeartbeatAnswer(page, reload) {
  const answer = page.waitForResponse((response) => isHeartbeat(response.request()));
  await reload();
  return (await (await answer).json()).data.resolveOrRegisterDevice;
}

// ---------------------------------------------------------------- tests

test('signing in on the on-screen keyboard leads through the preset picker, newest first, to standby', async () => {
  const server = await accountOnServer();
  assert.equal(server.presets.length, 3, 'the demo account is seeded with three presets');
  const newestFirst = [...server.presets].sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));

  const { page, seen } = await openKiosk('/login');
  await page.click('[data-testid=login-id]');
  await page.waitForSelector('[data-testid=on-screen-keyboard]');
  // Capitals and a trailing space: the field keeps lower case, the sign-in trims.
  await typeOnKeyboard(page, 'Demo@Vestora.Local ');
  assert.equal(await page.inputValue('[data-testid=login-id]'), `${demoEmail} `);
  await pressKey(page, 'Enter');
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), 'login-password');
  await typeOnKeyboard(page, demoPassword);
  assert.equal(await page.inputValue('[data-testid=login-password]'), demoPassword);
  await shot(page, 'login-keyboard');
  await pressKey(page, 'Enter');
  await page.waitForSelector('[data-testid=on-screen-keyboard]', { state: 'detached' });
  await page.click('[data-testid=login-submit]');

  const rows = await pickerRows(page);
  assert.deepEqual(
    rows.map((r) => r.name),
    newestFirst.map((p) => p.name),
  );
  await shot(page, 'preset-picker');
  // Not the top row, so that a kiosk taking the first preset by itself is caught.
  const chosen = await choosePreset(page, 1);
  assert.equal(chosen.id, newestFirst[1].id);

  const entries = await localEntries(page);
  assertSignedInRecord(await storedAuth(page), entries, chosen);
  assert.equal(entries.login_remember, 'false');
  assert.ok(!seen.console.some((m) => m.text.includes(demoPassword)), 'the password reached the console');

  const device = (await accountOnServer()).devices.find((d) => d.deviceId === entries.kiosk_device_id);
  assert.ok(device, 'the kiosk is not linked to the account on the back end');
  assert.equal(device.activePresetId, chosen.id);
  assert.equal(device.activePreset?.name, chosen.name);
});

test('a wrong password shows the refusal in the current language and stores nothing', async () => {
  for (const language of ['ko', 'en']) {
    const { page, seen } = await openKiosk('/login', { language });
    const wrong = `${demoPassword}-wrong`;
    await page.fill('[data-testid=login-id]', demoEmail);
    await page.fill('[data-testid=login-password]', wrong);
    await page.click('[data-testid=login-hide-keyboard]');
    await page.click('[data-testid=login-submit]');
    await waitForText(page, '[data-testid=login-error]', WRONG_PASSWORD_TEXT[language]);

    assert.equal(pathnameOf(page), '/login');
    assert.ok(await page.isVisible('[data-testid=login-submit]'), `${language}: the sign-in card is gone`);
    const entries = await localEntries(page);
    assert.ok(signedOut(await storedAuth(page)), `${language}: a sign-in was stored`);
    assert.equal(entries.kiosk_device_id, undefined, `${language}: a device id was stored`);
    assert.equal(entries.login_remember, undefined, `${language}: the remember choice was written`);
    for (const [key, value] of Object.entries(entries)) {
      assert.ok(!value.includes(wrong), `${language}: the password is stored under ${key}`);
    }
    assert.ok(!seen.console.some((m) => m.text.includes(wrong)), `${language}: the password reached the console`);
    // The refusal clears itself after a while; the typed ID stays for the next try.
    await waitForText(page, '[data-testid=login-error]', '');
    assert.equal(await page.inputValue('[data-testid=login-id]'), demoEmail);
  }
});

test('a QR sign-in approved on the administration site from another browser signs the kiosk in', async () => {
  const { page } = await openKiosk('/login');
  await page.click('[data-testid=login-tab-qr]');
  await page.waitForSelector('[data-testid=qr-code] img');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('auth-storage') ?? 'null')?.state?.qrSessionId);
  const pending = await storedAuth(page);
  assert.equal(pending.qrSessionStatus, 'PENDING');
  assert.equal(pending.isLoggedIn, false);
  await shot(page, 'login-qr');

  // The address the code encodes, opened on the operator's phone.
  const admin = await openAdmin(`/qr-login?id=${encodeURIComponent(pending.qrSessionId)}`);
  assert.equal(new URL(admin.url()).searchParams.get('id'), pending.qrSessionId);
  await admin.waitForSelector('text=Waiting for approval');
  await admin.click('button[value=approve]');
  await admin.waitForSelector('text=Approved: the kiosk signs in within a few seconds.');

  const chosen = await choosePreset(page, 0);
  const auth = await storedAuth(page);
  assertSignedInRecord(auth, await localEntries(page), chosen);
  assert.equal(auth.qrSessionId, null, 'the used QR session is still held');
  assert.equal(auth.qrSessionSecret, null, 'the used poll secret is still held');

  const listed = (await adminDevices(admin)).find((d) => d.deviceId === auth.device.deviceId);
  assert.deepEqual(listed, { deviceId: auth.device.deviceId, preset: chosen.name });
});

test('a QR sign-in whose token answer is lost ends in the refresh view, and a new code signs in', async () => {
  const { page } = await openKiosk('/login', { language: 'en' });
  // The back end hands a session's token out once: drop the one answer that carries it, as a
  // flaky network would, so the kiosk's next poll finds the session confirmed without a token.
  let dropped = 0;
  await page.route('**/graphql', async (route) => {
    const body = route.request().postDataJSON();
    if (!body?.query?.includes('getAuthSessionStatus') || dropped > 0) return route.continue();
    const response = await route.fetch();
    const answer = await response.json();
    if (!answer?.data?.getAuthSessionStatus?.token) return route.fulfill({ response, json: answer });
    dropped += 1;
    return route.abort('connectionreset');
  });

  await page.click('[data-testid=login-tab-qr]');
  await page.waitForSelector('[data-testid=qr-code] img');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('auth-storage') ?? 'null')?.state?.qrSessionId);
  const first = (await storedAuth(page)).qrSessionId;
  const admin = await openAdmin(`/qr-login?id=${encodeURIComponent(first)}`);
  await admin.click('button[value=approve]');
  await admin.waitForSelector('text=Approved: the kiosk signs in within a few seconds.');

  await waitForText(page, '[data-testid=qr-error] [role=alert]', 'This QR code can no longer be used. Please refresh it.');
  assert.equal(dropped, 1, 'the answer carrying the token was not the one dropped');
  assert.equal(await page.$('[data-testid=qr-code]'), null, 'the spent code is still on screen');
  assert.ok(signedOut(await storedAuth(page)), 'the kiosk is signed in without the token');
  assert.equal((await storedAuth(page)).qrSessionId, null, 'the spent session is still held');
  await shot(page, 'login-qr-lost');

  await page.click('[data-testid=qr-error] button');
  await page.waitForSelector('[data-testid=qr-code] img');
  await page.waitForFunction((old) => {
    const id = JSON.parse(localStorage.getItem('auth-storage') ?? 'null')?.state?.qrSessionId;
    return id && id !== old;
  }, first);
  const second = (await storedAuth(page)).qrSessionId;
  await admin.goto(`${adminSiteUrl}/qr-login?id=${encodeURIComponent(second)}`);
  await admin.click('button[value=approve]');
  await admin.waitForSelector('text=Approved: the kiosk signs in within a few seconds.');
  const chosen = await choosePreset(page, 0);
  assertSignedInRecord(await storedAuth(page), await localEntries(page), chosen);
});

test('a device released on the administration site is logged out by its next heartbeat', async () => {
  const { page, seen } = await openKiosk('/login');
  await signInWithFields(page);
  await choosePreset(page, 0);
  const deviceId = (await localEntries(page)).kiosk_device_id;
  assert.ok(deviceId, 'no device id stored after sign-in');

  // The heartbeat runs 1 s after start (then every minute): reloading brings it on.
  // While the device is linked it is answered as such and keeps the sign-in.
  const linked = await nextHeartbeatAnswer(page, () => page.reload());
  assert.equal(linked.success, true, `the heartbeat of a linked device was refused: ${linked.message}`);
  const admin = await openAdmin('/devices');
  assert.ok(
    (await adminDevices(admin)).some((d) => d.deviceId === deviceId),
    'the kiosk gave up its device after a heartbeat that kept it linked',
  );
  assert.equal((await storedAuth(page)).isLoggedIn, true);

  await adminRelease(admin, deviceId);
  assert.ok(!(await adminDevices(admin)).some((d) => d.deviceId === deviceId), 'the release did not take');

  const unlinked = await nextHeartbeatAnswer(page, () => page.reload());
  assert.deepEqual({ success: unlinked.success, message: unlinked.message }, { success: false, message: 'DEVICE_UNLINKED' });
  await page.waitForFunction(() => {
    const stored = JSON.parse(localStorage.getItem('auth-storage') ?? 'null')?.state;
    return stored && !stored.isLoggedIn && localStorage.getItem('kiosk_device_id') === null;
  });
  assert.ok(signedOut(await storedAuth(page)), 'the stored sign-in was not cleared');
  assert.ok(seen.console.some((m) => m.text.includes('[Auth] Device is unlinked from the server. Forcing logout.')));

  // The screen stays; the next start leads to the sign-in.
  assert.equal(pathnameOf(page), '/');
  await page.click('[data-testid=standby]');
  await page.waitForURL((u) => u.pathname === '/login');
  await page.waitForSelector('[data-testid=login-submit]');
});

test('while an operator is signed in the settings panel opens only for the account password', async () => {
  const { page } = await openKiosk('/login');
  await signInWithFields(page);
  await choosePreset(page, 0);
  await page.click('[data-testid=standby]');
  await page.waitForURL((u) => u.pathname === '/home');

  await page.click('[data-testid=settings-button]');
  await page.waitForSelector('[data-testid=password-gate]');
  assert.equal(await page.textContent('[data-testid=gate-email]'), demoEmail);
  const closed = async (why) => {
    for (const part of ['options-card', 'account-card', 'row-language', 'logout']) {
      assert.equal(await page.$(`[data-testid=${part}]`), null, `${why}: ${part} is shown`);
    }
  };
  await closed('before the password');

  await page.fill('[data-testid=gate-password]', `${demoPassword}-wrong`);
  await page.click('[data-testid=gate-confirm]');
  await waitForText(page, '[data-testid=gate-error]', '아이디 또는 비밀번호가 올바르지 않습니다.');
  await closed('after a wrong password');
  assert.equal(await page.inputValue('[data-testid=gate-password]'), '', 'the wrong password is still in the field');
  await shot(page, 'settings-password-gate');

  // Cancelling closes the panel, and it asks again next time.
  await page.click('[data-testid=gate-cancel]');
  await page.waitForSelector('[data-testid=settings-panel]', { state: 'detached' });
  await page.click('[data-testid=settings-button]');
  await page.waitForSelector('[data-testid=password-gate]');
  await closed('reopened');

  // The right password, on the on-screen keyboard, its Enter confirming.
  await page.click('[data-testid=gate-password]');
  await page.waitForSelector('[data-testid=on-screen-keyboard]');
  await typeOnKeyboard(page, demoPassword);
  await pressKey(page, 'Enter');
  await page.waitForSelector('[data-testid=options-card]');
  assert.equal(await page.$('[data-testid=password-gate]'), null);
  assert.equal(await page.textContent('[data-testid=account-email]'), demoEmail);
  assert.equal((await storedAuth(page)).isLoggedIn, true, 'checking the password changed the sign-in');

  // Signed out, the gear opens the panel at once (and without the account card).
  await page.click('[data-testid=logout]');
  await page.waitForURL((u) => u.pathname === '/login');
  assert.ok(signedOut(await storedAuth(page)));
  await page.click('[data-testid=login-close]');
  await page.waitForURL((u) => u.pathname === '/home');
  await page.click('[data-testid=settings-button]');
  await page.waitForSelector('[data-testid=options-card]');
  assert.equal(await page.$('[data-testid=password-gate]'), null);
  assert.equal(await page.$('[data-testid=account-card]'), null);
});

test('with the back end unreachable the settings panel still opens for the right password, also after a restart', async () => {
  const { page, seen } = await openKiosk('/login');
  await signInWithFields(page);
  await choosePreset(page, 0);
  await page.click('[data-testid=standby]');
  await page.waitForURL((u) => u.pathname === '/home');
  const stored = await storedAuth(page);
  assert.equal(typeof stored.passwordVerifier?.$sealed, 'string', 'no sealed password verifier was kept with the sign-in');

  // The back end goes away (every call fails as on a dead network), and the kiosk restarts.
  await page.route('**/graphql', (route) => route.abort('internetdisconnected'));
  await page.reload();
  await page.waitForSelector('[data-testid=settings-button]');

  await page.click('[data-testid=settings-button]');
  await page.waitForSelector('[data-testid=password-gate]');
  await page.fill('[data-testid=gate-password]', `${demoPassword}-wrong`);
  await page.click('[data-testid=gate-confirm]');
  await waitForText(page, '[data-testid=gate-error]', '아이디 또는 비밀번호가 올바르지 않습니다.');
  assert.equal(await page.$('[data-testid=options-card]'), null, 'a wrong password opened the panel offline');

  await page.fill('[data-testid=gate-password]', demoPassword);
  await page.click('[data-testid=gate-confirm]');
  await page.waitForSelector('[data-testid=options-card]');
  assert.ok(await page.isVisible('[data-testid=row-language]'));
  assert.equal((await storedAuth(page)).isLoggedIn, true, 'checking the password offline changed the sign-in');
  assert.ok(seen.console.some((m) => m.text.includes('checking the password on this kiosk')), 'the password was not checked on the kiosk');
  for (const [key, value] of Object.entries(await localEntries(page))) {
    assert.ok(!value.includes(demoPassword), `the password is stored under ${key}`);
  }
  await shot(page, 'settings-offline');

  // Its close button covers none of the screen's own buttons, at the kiosk's size and in a small window.
  for (const [width, height, name] of [
    [1080, 1920, 'settings-open'],
    [540, 800, 'settings-open-small'],
    [1280, 720, 'settings-open-landscape'],
  ]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction(({ w, h }) => innerWidth === w && innerHeight === h, { w: width, h: height });
    const covered = await page.evaluate(() => {
      const close = document.querySelector('[data-testid=settings-close]').getBoundingClientRect();
      const panel = document.querySelector('[data-testid=settings-panel]');
      return [...document.querySelectorAll('button')]
        .filter((b) => !panel.contains(b))
        .map((b) => ({ id: b.dataset.testid ?? b.getAttribute('aria-label'), box: b.getBoundingClientRect() }))
        .filter(({ box }) => box.width > 0 && box.left < close.right && close.left < box.right && box.top < close.bottom && close.top < box.bottom)
        .map(({ id }) => id);
    });
    assert.deepEqual(covered, [], `at ${width}x${height} the close button covers ${covered}`);
    await shot(page, name);
  }
});

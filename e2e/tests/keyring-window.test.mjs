// The real kiosk window with its sealing key in a system keyring
// (gnome-keyring on the test's session bus): after a restart on which the
// keyring comes up late, the operator is still signed in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { waitFor } from '../lib/webdriver.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';
import { start, stop } from '../lib/processes.mjs';

const kiosk = new KioskWindow();
const keyringHome = mkdtempSync(path.join(tmpdir(), 'vestora-keyring-'));
const keyFolder = path.join(kiosk.profile, 'data', 'com.vestora.kiosk');
let bus;
let keyring;

before(async () => {
  await kiosk.start();
  // The kiosk runs on the session bus of the driver that starts it.
  const driver = KioskWindow.children(kiosk.webdriver.child.pid).find((c) => c.name === 'WebKitWebDriver');
  const environ = readFileSync(`/proc/${driver.pid}/environ`, 'utf8').split('\0');
  bus = environ.find((v) => v.startsWith('DBUS_SESSION_BUS_ADDRESS='))?.slice('DBUS_SESSION_BUS_ADDRESS='.length);
  assert.ok(bus, 'the driver has a session bus');
});

after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output());
  await stop(keyring);
  await kiosk.stop();
  rmSync(keyringHome, { recursive: true, force: true });
});

function keyringRunning() {
  const reply = execFileSync(
    'dbus-send',
    ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
      'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus }, encoding: 'utf8' },
  );
  return /boolean true/.test(reply);
}

/** Starts the keyring, its login collection unlocked, and waits until it answers on the bus. */
async function startKeyring() {
  keyring = await start('sh', ['-c', 'printf kiosk-test | exec gnome-keyring-daemon --foreground --unlock --components=secrets'], {
    env: { DBUS_SESSION_BUS_ADDRESS: bus, XDG_DATA_HOME: keyringHome, XDG_RUNTIME_DIR: keyringHome, HOME: keyringHome },
    ready: null,
  });
  await waitFor(keyringRunning, { what: 'the keyring on the session bus' });
}

async function stopKeyring() {
  await stop(keyring);
  keyring = null;
  await waitFor(() => !keyringRunning(), { what: 'the keyring to leave the bus' });
}

/** Whether the home screen shows a signed-in operator (going there within the page), and the stored record. */
const signedIn = (d) =>
  d.execute(`
    if (location.pathname !== '/home') {
      history.pushState(null, '', '/home');
      dispatchEvent(new PopStateEvent('popstate'));
    }
    const text = localStorage.getItem('auth-storage');
    const state = text && JSON.parse(text).state;
    return {
      footer: !!document.querySelector('[data-testid=brand-footer]'),
      stored: state ? { isLoggedIn: state.isLoggedIn, sealed: typeof state.token?.$sealed === 'string' } : null,
    };`);

test('a restart on which the keyring comes up late keeps the operator signed in', async () => {
  await startKeyring();
  let d = await kiosk.open();
  try {
    // An operator's sign-in as the interface stores it: the token sealed by the host.
    const stored = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__VESTORA_HOST__.invoke('secret:protect', { text: 'operator-token-kept-across-restarts' }).then((sealed) => {
        localStorage.setItem('auth-storage', JSON.stringify({ version: 0, state: {
          isLoggedIn: true,
          token: { $sealed: sealed },
          user: { email: 'demo@vestora.local', name: 'Demo Store' },
          device: { deviceId: 'device-1', deviceName: 'Kiosk 1', platform: 'linux', presetId: null, presetName: null },
        } }));
        done(sealed.slice(0, 3));
        setTimeout(() => location.reload(), 0);
      }, (error) => done(String(error)));`);
    assert.equal(stored, 'v1:');
    await waitFor(async () => (await signedIn(d)).footer, { what: 'the signed-in home screen' });
  } finally {
    await kiosk.close();
  }
  assert.equal(readFileSync(path.join(keyFolder, 'secret.key.home'), 'utf8'), 'keyring\n');
  assert.equal(existsSync(path.join(keyFolder, 'secret.key')), false, 'the key is in the keyring');

  // The next start comes before the keyring, which answers only well after
  // the interface's own tries to open the token would have given up.
  await stopKeyring();
  await waitFor(() => kiosk.kioskPids().length === 0, { what: 'the first kiosk process to end' });
  const late = (async () => {
    await waitFor(() => kiosk.kioskPids().length > 0, { what: 'the kiosk to start again', timeout: 30000 });
    await new Promise((resolve) => setTimeout(resolve, 12000));
    await startKeyring();
  })();
  try {
    d = await kiosk.open();
  } finally {
    await late;
  }
  try {
    await waitFor(async () => (await signedIn(d)).footer, { what: 'the signed-in home screen' });
    assert.deepEqual((await signedIn(d)).stored, { isLoggedIn: true, sealed: true });
    assert.equal(existsSync(path.join(keyFolder, 'secret.key')), false, 'no key file was made in the keyring’s place');
    assert.match(kiosk.output(), /\[Secrets\] the system keyring answered after \d+ ms/);
  } finally {
    await kiosk.close();
  }
});

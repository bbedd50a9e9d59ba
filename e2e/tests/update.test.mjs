// One software update in the real kiosk window: the reference back end serves
// a signed newer build over HTTPS on the development endpoint, the kiosk
// checks, downloads, verifies and replaces its own executable, and restarts
// into it. A release signed with another key, or announced as another version
// than its signature names, is refused and changes nothing.
//
// The kiosk that updates itself is a copy of the automation build in a
// temporary folder; the release is that copy with a marker appended (an ELF
// file ignores trailing bytes), announced as version 2.6.4.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { waitFor } from '../lib/webdriver.mjs';
import { KioskWindow, kioskBinary } from '../lib/kiosk-window.mjs';
import { portIsFree, root, start, stop } from '../lib/processes.mjs';

// The development build's compiled-in release endpoint.
const releasePort = 4443;
const releaseBase = `https://127.0.0.1:${releasePort}/releases`;
const devRelease = path.join(root, 'var/release');
const signRelease = path.join(root, 'scripts/release/sign-release.sh');
const work = mkdtempSync(path.join(tmpdir(), 'vestora-update-'));
const installed = path.join(work, 'app', path.basename(kioskBinary));
const served = path.join(work, 'releases');
const releaseName = 'vestora-kiosk-2.6.4';
const releaseFile = path.join(served, releaseName);
const marker = `\nvestora update test ${randomBytes(8).toString('hex')}\n`;
const kiosk = new KioskWindow({ binary: installed });
const manifests = {};
let backend;

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');
const exeOf = (pid) => readlinkSync(`/proc/${pid}/exe`);

function sign(key) {
  return execFileSync(signRelease, [releaseFile, '2.6.4', `${releaseBase}/${releaseName}`, 'Update test build'], {
    env: { ...process.env, VESTORA_RELEASE_KEY: key },
    encoding: 'utf8',
  });
}

before(async () => {
  if (!existsSync(kioskBinary)) throw new Error(`${kioskBinary} is missing: build the host first (make build)`);
  const pubkey = path.join(devRelease, 'minisign.pub.b64');
  if (!existsSync(pubkey) || !readFileSync(kioskBinary).includes(readFileSync(pubkey, 'utf8').trim())) {
    throw new Error(`${kioskBinary} does not carry the development release key of ${devRelease}: build the host again (make build)`);
  }
  if (!(await portIsFree(releasePort))) throw new Error(`port ${releasePort} is taken: the release host needs it`);

  mkdirSync(path.dirname(installed), { recursive: true });
  mkdirSync(served, { recursive: true });
  copyFileSync(kioskBinary, installed);
  copyFileSync(kioskBinary, releaseFile);
  writeFileSync(releaseFile, marker, { flag: 'a' });

  execFileSync('minisign', ['-G', '-f', '-W', '-p', path.join(work, 'other.pub'), '-s', path.join(work, 'other.key')], {
    stdio: 'ignore',
  });
  manifests.otherKey = sign(path.join(work, 'other.key'));
  manifests.releaseKey = sign(path.join(devRelease, 'minisign.key'));
  // The same signed build announced as a later version than it was signed as.
  const relabelled = JSON.parse(manifests.releaseKey);
  relabelled.version = '2.6.5';
  manifests.relabelled = JSON.stringify(relabelled);

  backend = await start(path.join(root, 'server/node_modules/.bin/tsx'), ['src/index.ts'], {
    env: {
      PORT: '0',
      HOST: '127.0.0.1',
      DATA_DIR: path.join(work, 'data'),
      DEMO_PASSWORD: 'e2e-password',
      AI_DELAY_MS: '0',
      RELEASES_HTTPS_PORT: String(releasePort),
      RELEASES_DIR: served,
    },
    ready: /\[server\] releases on https:\/\/127\.0\.0\.1:4443\//,
    cwd: path.join(root, 'server'),
    timeout: 60000,
  });
  await kiosk.start();
});

after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output());
  await kiosk.stop();
  await stop(backend);
  rmSync(work, { recursive: true, force: true });
});

// What the operator's update button does: check, then download and install
// what the check found. Events are gathered from before each call.
const checkAndInstall = `
  const done = arguments[arguments.length - 1];
  const host = window.__VESTORA_HOST__;
  (async () => {
    const seen = [];
    const progress = [];
    await host.listen('updater:check-done', (e) => seen.push(e.payload));
    await host.listen('updater:install-done', (e) => seen.push(e.payload));
    await host.listen('updater:progress', (e) => progress.push(e.payload));
    const outcome = async (id) => {
      for (;;) {
        const found = seen.find((p) => p.id === id);
        if (found) return found;
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    const { id } = await host.invoke('updater:check', { timeout: 30000 });
    const check = await outcome(id);
    if (!check.available) return { check };
    const job = await host.invoke('updater:download_and_install', { id });
    const install = await outcome(job.id);
    return { check, install, progress: progress.filter((p) => p.id === job.id) };
  })().then(done, (e) => done({ error: String(e) }));`;

async function update(d, version = '2.6.4') {
  await d.setTimeouts(90000);
  const r = await d.executeAsync(checkAndInstall);
  assert.equal(r.error, undefined, r.error);
  assert.equal(r.check.error, undefined, r.check.error);
  assert.equal(r.check.available, true, JSON.stringify(r.check));
  assert.equal(r.check.currentVersion, '2.6.3');
  assert.equal(r.check.version, version);
  assert.equal(r.check.body, 'Update test build');
  // The whole release arrived, announced and counted.
  const size = readFileSync(releaseFile).length;
  const events = r.progress.map((p) => p.event);
  assert.equal(events[0], 'Started');
  assert.equal(events.at(-1), 'Finished');
  assert.equal(r.progress[0].data.contentLength, size);
  assert.equal(r.progress.reduce((n, p) => n + (p.event === 'Progress' ? p.data.chunkLength : 0), 0), size);
  return r.install;
}

test('a release signed with another key is refused and the kiosk stays as it was', async () => {
  writeFileSync(path.join(served, 'latest.json'), manifests.otherKey);
  const before = sha256(installed);
  const d = await kiosk.open();
  try {
    const [pid] = kiosk.kioskPids();
    const install = await update(d);
    assert.equal(install.error, 'The signature was created with a different key than the one provided');
    assert.equal(sha256(installed), before);
    assert.equal(exeOf(pid), installed);
  } finally {
    await kiosk.close();
  }
});

test('a signed build announced as a later version than it was signed as is refused', async () => {
  writeFileSync(path.join(served, 'latest.json'), manifests.relabelled);
  const before = sha256(installed);
  const d = await kiosk.open();
  try {
    const [pid] = kiosk.kioskPids();
    const install = await update(d, '2.6.5');
    assert.equal(install.error, 'the release is signed as version 2.6.4, but the manifest announces 2.6.5; nothing was installed');
    assert.equal(sha256(installed), before);
    assert.equal(exeOf(pid), installed);
    assert.match(kiosk.output(), /\[Updater\] installation failed: the release is signed as version 2\.6\.4/);
  } finally {
    await kiosk.close();
  }
});

test('a newer signed release replaces the running kiosk, which restarts into it', async () => {
  writeFileSync(path.join(served, 'latest.json'), manifests.releaseKey);
  const d = await kiosk.open();
  const [pid] = kiosk.kioskPids();
  assert.ok(pid, 'the kiosk process is running');
  assert.equal(exeOf(pid), installed);
  const webProcess = () => KioskWindow.children(pid).find((c) => c.name.startsWith('WebKitWebProces'))?.pid;
  const webBefore = await waitFor(webProcess, { what: 'the web process' });

  const install = await update(d);
  assert.equal(install.error, undefined, install.error);
  // The file was replaced in one step: the running image is now the old, unlinked one.
  assert.equal(sha256(installed), sha256(releaseFile));
  assert.ok(readFileSync(installed).subarray(-marker.length).equals(Buffer.from(marker)), 'the new build is in place');
  assert.equal(exeOf(pid), `${installed} (deleted)`);

  // The page restarts the kiosk after a finished installation; the reply may be lost.
  await d.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__VESTORA_HOST__.invoke('process:restart').catch(() => {});
    setTimeout(() => done(true), 50);`).catch(() => {});
  await waitFor(() => {
    const p = webProcess();
    return p && p !== webBefore;
  }, { what: 'a new window after the restart', timeout: 30000 });
  assert.deepEqual(kiosk.kioskPids(), [pid]);
  assert.equal(exeOf(pid), installed, 'the kiosk runs from the new file');

  // The driver lost the restarted process; end it and open the new build afresh.
  await kiosk.close();
  process.kill(pid, 'SIGTERM');
  await waitFor(() => kiosk.kioskPids().length === 0, { what: 'the restarted kiosk to end' });
  const d2 = await kiosk.open();
  try {
    const [pid2] = kiosk.kioskPids();
    assert.equal(exeOf(pid2), installed);
    const version = await d2.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__VESTORA_HOST__.invoke('app:version').then(done, (e) => done(String(e)));`);
    assert.equal(version, '2.6.3');
  } finally {
    await kiosk.close();
  }
});

// The real kiosk window under Xvfb, driven through WebKitWebDriver: the start
// page from the packed archive, its content security policy, workers,
// WebAssembly, media, storage across restarts, the camera permission and the
// bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebDriver, waitFor } from '../lib/webdriver.mjs';
import { buildDir, freePort, root, start, stop } from '../lib/processes.mjs';

const kiosk = path.join(buildDir, 'vestora-kiosk-automation');
const archiveServe = path.join(buildDir, 'vestora-archive-serve');
const shots = path.join(root, 'build/screenshots');
const profile = mkdtempSync(path.join(tmpdir(), 'vestora-profile-'));

let xvfb;
let driverProc;
let driver;
let display;

async function openKiosk() {
  driver = new WebDriver(`http://127.0.0.1:${driverProc.port}`);
  await driver.newSession({
    'webkitgtk:browserOptions': { binary: kiosk, args: [] },
  });
  await driver.setTimeouts(20000);
  await waitFor(async () => (await driver.execute('return document.readyState')) === 'complete', {
    what: 'the start page',
  });
  return driver;
}

async function closeKiosk() {
  if (driver) await driver.deleteSession();
}

before(async () => {
  assert.ok(existsSync(kiosk), `${kiosk} is missing: build the host first`);
  display = `:${100 + Math.floor(Math.random() * 400)}`;
  xvfb = await start('Xvfb', [display, '-screen', '0', '1080x1920x24', '-nolisten', 'tcp'], { ready: null });
  await waitFor(() => existsSync(`/tmp/.X11-unix/X${display.slice(1)}`), { what: 'Xvfb' });
  const port = await freePort();
  driverProc = await start('dbus-run-session', ['--', 'WebKitWebDriver', `--port=${port}`], {
    env: {
      DISPLAY: display,
      XDG_DATA_HOME: path.join(profile, 'data'),
      XDG_CACHE_HOME: path.join(profile, 'cache'),
      VESTORA_MOCK_CAMERA: '1',
    },
    ready: null,
  });
  driverProc.port = port;
  await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/status`)).ok, { what: 'WebKitWebDriver' });
});

after(async () => {
  await closeKiosk().catch(() => {});
  await stop(driverProc);
  await stop(xvfb);
});

test('the start page shows from the archive with its inline scripts allowed and others refused', async () => {
  const d = await openKiosk();
  try {
    assert.equal(await d.title(), 'Vestora AI Kiosk');
    assert.match(await d.url(), /^vestora:\/\/app\//);
    const page = await d.execute(`
      return {
        inline: window.__VESTORA_BOOT__ && window.__VESTORA_BOOT__.inlineScriptsRan,
        platform: document.querySelector('[data-testid=platform]')?.textContent,
        version: document.querySelector('[data-testid=version]')?.textContent,
      };`);
    assert.deepEqual(page, { inline: true, platform: 'DESKTOP', version: '2.6.3' });

    const refused = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const s = document.createElement('script');
      s.textContent = 'window.__unhashedRan = true;';
      document.head.appendChild(s);
      setTimeout(() => done({ ran: window.__unhashedRan === true, violations }), 200);`);
    assert.equal(refused.ran, false);
    assert.ok(refused.violations.some((v) => v.startsWith('script-src')), JSON.stringify(refused));

    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, 'kiosk-start.png'), await d.screenshot());
  } finally {
    await closeKiosk();
  }
});

test('workers, WebAssembly and media load from the archive', async () => {
  const d = await openKiosk();
  try {
    const result = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const out = {};
        const worker = new Worker('/check/worker.js', { type: 'module' });
        out.worker = await new Promise((resolve, reject) => {
          worker.onmessage = (e) => resolve(e.data);
          worker.onerror = (e) => reject(new Error('worker: ' + e.message));
          worker.postMessage(21);
        });
        worker.terminate();
        const wasm = await WebAssembly.instantiateStreaming(fetch('/check/add.wasm'));
        out.wasm = wasm.instance.exports.add(2, 3);
        async function play(tag, file) {
          const blob = await (await fetch(file)).blob();
          const el = document.createElement(tag);
          el.muted = tag === 'video';
          el.src = URL.createObjectURL(blob);
          document.body.appendChild(el);
          await el.play();
          await new Promise((resolve, reject) => {
            const t = setTimeout(() => reject(new Error(tag + ' did not advance')), 8000);
            const check = () => (el.currentTime > 0.2 ? (clearTimeout(t), resolve()) : setTimeout(check, 50));
            check();
          });
          const r = { type: blob.type, advanced: el.currentTime > 0, width: el.videoWidth || 0 };
          el.pause();
          el.remove();
          return r;
        }
        out.audio = await play('audio', '/check/tone.mp3');
        out.webm = await play('video', '/check/clip.webm');
        out.mp4 = await play('video', '/check/clip.mp4');
        return out;
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.equal(result.error, undefined, result.error);
    assert.deepEqual(result.worker, { doubled: 42, module: true });
    assert.equal(result.wasm, 5);
    assert.deepEqual(result.audio, { type: 'audio/mpeg', advanced: true, width: 0 });
    assert.deepEqual(result.webm, { type: 'video/webm', advanced: true, width: 180 });
    assert.deepEqual(result.mp4, { type: 'video/mp4', advanced: true, width: 180 });
  } finally {
    await closeKiosk();
  }
});

test('local storage and IndexedDB survive a restart of the host', async () => {
  const token = `t-${Date.now()}`;
  let d = await openKiosk();
  try {
    const written = await d.executeAsync(`
      const [token, done] = arguments;
      localStorage.setItem('vestora-smoke', token);
      const open = indexedDB.open('vestora-smoke', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('kv');
      open.onsuccess = () => {
        const tx = open.result.transaction('kv', 'readwrite');
        tx.objectStore('kv').put(token, 'token');
        tx.oncomplete = () => { open.result.close(); done(true); };
        tx.onerror = () => done(String(tx.error));
      };
      open.onerror = () => done(String(open.error));`, token);
    assert.equal(written, true);
  } finally {
    await closeKiosk();
  }
  d = await openKiosk();
  try {
    const read = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      const local = localStorage.getItem('vestora-smoke');
      const open = indexedDB.open('vestora-smoke', 1);
      open.onsuccess = () => {
        const get = open.result.transaction('kv').objectStore('kv').get('token');
        get.onsuccess = () => done({ local, idb: get.result });
        get.onerror = () => done({ local, idb: String(get.error) });
      };
      open.onerror = () => done({ local, idb: String(open.error) });`);
    assert.deepEqual(read, { local: token, idb: token });
  } finally {
    await closeKiosk();
  }
});

test('the bridge answers the page and enforces the permission set', async () => {
  const d = await openKiosk();
  try {
    const r = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      const host = window.__VESTORA_HOST__;
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
      (async () => {
        const out = {};
        out.version = await settle(host.invoke('app:version'));
        out.machineId = await settle(host.invoke('get_machine_id'));
        out.fullscreen = await settle(host.invoke('window:is_fullscreen'));
        out.setter = await settle(host.invoke('window:set_fullscreen', { fullscreen: false }));
        out.close = await settle(host.invoke('window:close'));
        out.unknown = await settle(host.invoke('no_such_command'));
        out.badArgs = await settle(host.invoke('compress_to_jpeg_base64', { pixels: [], width: 1, height: 1, quality: -1 }));
        const heard = new Promise((resolve) => host.listen('smoke', (e) => resolve(e.payload)));
        await new Promise((r) => setTimeout(r, 50));
        await host.emit('smoke', { n: 1 });
        out.event = await heard;
        const times = [];
        for (let i = 0; i < 50; i++) {
          const t0 = performance.now();
          await host.invoke('app:version');
          times.push(performance.now() - t0);
        }
        times.sort((a, b) => a - b);
        out.medianMs = times[25];
        const w = 1080, h = 1920;
        const pixels = new Array(w * h * 4);
        for (let i = 0; i < pixels.length; i++) pixels[i] = (i * 7) & 255;
        const t0 = performance.now();
        const url = await host.invoke('compress_to_jpeg_base64', { pixels, width: w, height: h, quality: 80 });
        out.jpegMs = performance.now() - t0;
        out.jpegPrefix = url.slice(0, 27);
        return out;
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.equal(r.error, undefined, r.error);
    assert.deepEqual(r.version, { value: '2.6.3' });
    const machineId = readFileSync('/etc/machine-id', 'utf8').trim();
    assert.deepEqual(r.machineId, { value: machineId });
    assert.ok('value' in r.fullscreen);
    assert.match(r.setter.error, /window:set_fullscreen not allowed/);
    assert.match(r.close.error, /window:close not allowed/);
    assert.equal(r.unknown.error, 'command no_such_command not found');
    assert.match(r.badArgs.error, /invalid args `quality` for command `compress_to_jpeg_base64`/);
    assert.deepEqual(r.event, { n: 1 });
    assert.equal(r.jpegPrefix, 'data:image/jpeg;base64,/9j/');
    console.log(`bridge: median round trip ${r.medianMs.toFixed(3)} ms; 1080x1920 JPEG call ${r.jpegMs.toFixed(0)} ms`);
  } finally {
    await closeKiosk();
  }
});

test('the camera is granted to the kiosk origin only, and the bridge refuses other origins', async () => {
  const serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
  const d = await openKiosk();
  try {
    const camera = `
      const done = arguments[arguments.length - 1];
      navigator.mediaDevices.getUserMedia({ video: true }).then(
        (s) => { s.getTracks().forEach((t) => t.stop()); done('granted'); },
        (e) => done(e.name));`;
    assert.equal(await d.executeAsync(camera), 'granted');

    await d.navigate(serve.match[1] + '/');
    await waitFor(async () => (await d.execute('return document.readyState')) === 'complete', { what: 'foreign page' });
    assert.equal(await d.executeAsync(camera), 'NotAllowedError');
    const bridged = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      window.__VESTORA_HOST__.invoke('get_machine_id').then((v) => done('allowed: ' + v), (e) => done(String(e)));`);
    assert.match(bridged, /not allowed: no capability/);
  } finally {
    await closeKiosk();
    await stop(serve);
  }
});

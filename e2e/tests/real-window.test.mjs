// The real kiosk window under Xvfb, driven through WebKitWebDriver: the start
// page from the packed archive, its content security policy, workers,
// WebAssembly, media, storage across restarts, the camera permission and the
// bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { waitFor } from '../lib/webdriver.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';
import { buildDir, root, start, stop } from '../lib/processes.mjs';

const archiveServe = path.join(buildDir, 'vestora-archive-serve');
const shots = path.join(root, 'build/screenshots');
const kiosk = new KioskWindow({ env: { VESTORA_MOCK_CAMERA: '1' } });
const openKiosk = () => kiosk.open();
const closeKiosk = () => kiosk.close();

before(() => kiosk.start());
after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output());
  await kiosk.stop();
});

test('the start page shows from the archive with its inline scripts allowed and others refused', async () => {
  const d = await openKiosk();
  try {
    await waitFor(async () => (await d.title()) === 'Standby | VestOra AI Kiosk', { what: 'the standby screen' });
    assert.match(await d.url(), /^vestora:\/\/app\//);
    const page = await d.execute(`
      return {
        inline: window.__VESTORA_BOOT__ && window.__VESTORA_BOOT__.inlineScriptsRan,
        bridge: typeof window.__VESTORA_HOST__?.invoke,
        standby: !!document.querySelector('[data-testid=standby]'),
      };`);
    assert.deepEqual(page, { inline: true, bridge: 'function', standby: true });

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

test('standby plays its advertising video, its music and its spoken invitation, and a tap clicks', async () => {
  const d = await openKiosk();
  try {
    // Record every sound the page starts from now on; the invitation is due 5 s after standby shows.
    await d.execute(`
      window.__sounds = [];
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) {
        const sound = { context: this.context, duration: this.buffer.duration, loop: this.loop, ended: false };
        this.addEventListener('ended', () => (sound.ended = true));
        window.__sounds.push(sound);
        return start.apply(this, args);
      };`);
    const sounds = () =>
      d.execute(`
        return window.__sounds.map((s) => ({ state: s.context.state, time: s.context.currentTime, duration: s.duration, loop: s.loop, ended: s.ended }));`);
    const video = () =>
      d.execute(`
        const v = document.querySelector('video');
        return v && { src: v.currentSrc, time: v.currentTime, paused: v.paused };`);
    let first;
    await waitFor(async () => {
      const v = await video();
      first ??= v?.time;
      return v && v.time > first + 0.5;
    }, { what: 'the standby video to advance', timeout: 20000 });
    // The music loops; the invitation (about 5 s) plays to its end while the audio clock runs.
    const heard = await waitFor(async () => {
      const s = await sounds();
      const music = s.find((x) => x.loop && x.state === 'running');
      const voice = s.find((x) => !x.loop && x.duration > 1 && x.ended);
      return music && voice && { music, voice };
    }, { what: 'the music and the voice prompt to play', timeout: 30000 });
    assert.equal(heard.music.ended, false);
    assert.ok(heard.voice.time > heard.voice.duration, JSON.stringify(heard));

    // A tap on a button plays the click, a short effect that ends on its own.
    const before = (await sounds()).length;
    await d.execute(`
      const b = document.createElement('button');
      document.body.append(b);
      b.click();
      b.remove();`);
    const click = await waitFor(async () => {
      const s = (await sounds()).slice(before).find((x) => !x.loop && x.duration < 1);
      return s?.ended && s;
    }, { what: 'the click to play to its end', timeout: 10000 });
    assert.equal(click.state, 'running');

    const shown = await video();
    assert.match(shown.src, /^blob:/);
    assert.equal(shown.paused, false);
    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, 'kiosk-standby.png'), await d.screenshot());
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
        let hear;
        const heard = new Promise((resolve) => { hear = resolve; });
        // The listener is in place once listen() has settled; an event emitted
        // before that is not delivered to it.
        await host.listen('smoke', (e) => hear(e.payload));
        await host.emit('smoke', { n: 1 });
        out.event = await Promise.race([heard, new Promise((r) => setTimeout(() => r('no event within 10 s'), 10000))]);
        // Large enough to travel as a POST body rather than a script message.
        const w = 200, h = 150;
        const pixels = new Array(w * h * 4).fill(128);
        out.jpegPrefix = (await host.invoke('compress_to_jpeg_base64', { pixels, width: w, height: h, quality: 80 })).slice(0, 27);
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
  } finally {
    await closeKiosk();
  }
});

// Under automation the engine answers mock-camera prompts itself, so the
// refusal of the camera to other origins is covered by the host's unit tests.
// The kiosk never leaves its origin: every way a page has of going elsewhere
// is tried and must leave the same page in place, the refusal logged.
test('the camera opens for the kiosk; no foreign page, window or frame gets in, and the bridge answers its main frame only', async () => {
  const serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
  try {
    const d = await openKiosk();
    const camera = `
      const done = arguments[arguments.length - 1];
      navigator.mediaDevices.getUserMedia({ video: true }).then(
        (s) => { s.getTracks().forEach((t) => t.stop()); done('granted'); },
        (e) => done(e.name));`;
    assert.equal(await d.executeAsync(camera), 'granted');

    const foreign = serve.match[1];
    const home = await d.execute('window.__stayed = true; return location.href');
    assert.match(home, /^vestora:\/\/app\//);
    const refusals = (phrase) => kiosk.output().split(`[Navigation] refused ${foreign}/: ${phrase}`).length - 1;
    // A real tap through the driver (a user gesture, which a window may need
    // to open) on an element laid over the page; `wire` runs on it first.
    const tap = async (html, wire = '') => {
      await d.execute(`
        const probe = Object.assign(document.createElement('div'), { id: 'probe', innerHTML: arguments[0] });
        probe.style.cssText = 'position:fixed;inset:0 auto auto 0;width:300px;height:300px;z-index:2147483647';
        document.body.appendChild(probe);
        const target = probe.firstElementChild;
        target.style.cssText = 'display:block;width:100%;height:100%';
        ${wire}`, html, foreign + '/');
      const found = await d.command('POST', d.sessionPath('/element'), { using: 'css selector', value: '#probe > *' });
      await d.command('POST', d.sessionPath(`/element/${Object.values(found)[0]}/click`), {});
    };
    const attempts = [
      // The driver would wait for the refused load as long as it may.
      ['the driver', 'stays', async () => {
        await d.command('POST', d.sessionPath('/timeouts'), { pageLoad: 2000 });
        await d.navigate(foreign + '/').catch(() => {});
        await d.setTimeouts(30000);
      }],
      ['a script', 'stays', () => d.execute('location.href = arguments[0]', foreign + '/')],
      ['a link', 'stays', () => tap(`<a href="${foreign}/">link</a>`)],
      ['a form', 'stays', () => d.execute(`
        const f = Object.assign(document.createElement('form'), { action: arguments[0], method: 'post' });
        document.body.appendChild(f); f.submit();`, foreign + '/')],
      ['a link with a target', 'opens', () => tap(`<a href="${foreign}/" target="_blank">link</a>`)],
      ['window.open', 'opens', () => tap('<button>open</button>', `
        target.addEventListener('click', () => { window.__opened = window.open(arguments[1]); });`)],
    ];
    for (const [how, kind, attempt] of attempts) {
      const phrase = kind === 'stays' ? 'the kiosk stays on its own pages' : 'the kiosk opens no other windows';
      const before = refusals(phrase);
      await attempt();
      await waitFor(() => refusals(phrase) > before, { what: `the host to refuse ${how}` });
      const where = await d.execute(`
        document.getElementById('probe')?.remove();
        return { href: location.href, stayed: window.__stayed === true, bridge: typeof window.__VESTORA_HOST__ };`);
      assert.deepEqual(where, { href: home, stayed: true, bridge: 'object' }, how);
    }
    assert.equal(await d.execute('return window.__opened'), null);
    assert.equal((await d.command('GET', d.sessionPath('/window/handles'))).length, 1);

    const r = await d.executeAsync(`
      const [foreign, done] = arguments;
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
      const refusal = (reply) => reply.error || JSON.parse(reply.value).error;
      (async () => {
        const out = {};
        // A frame of another origin is blocked by the page's policy.
        out.violation = await new Promise((resolve) => {
          document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective + ' ' + e.blockedURI));
          const frame = Object.assign(document.createElement('iframe'), { src: foreign + '/' });
          document.body.appendChild(frame);
          setTimeout(() => resolve('no violation within 10 s'), 10000);
        });
        // A nested frame of our own (the empty one a script can still make)
        // gets no bridge, and its channel to the host refuses it.
        const nested = document.body.appendChild(document.createElement('iframe')).contentWindow;
        out.nestedBridge = typeof nested.__VESTORA_HOST__;
        const call = { cmd: 'get_machine_id', args: '{}' };
        out.nestedChannel = refusal(await settle(nested.webkit.messageHandlers.vestora.postMessage(call)));
        // So does the main frame's channel without the bridge's key, or with a wrong one.
        const channel = window.webkit.messageHandlers.vestora;
        out.noKey = refusal(await settle(channel.postMessage(call)));
        out.wrongKey = refusal(await settle(channel.postMessage({ ...call, key: '0'.repeat(64) })));
        const posted = await fetch('ipc://localhost/get_machine_id?key=' + '0'.repeat(64), {
          method: 'POST', body: '{}', headers: { 'Content-Type': 'text/plain' },
        });
        out.postWithoutKey = JSON.parse(await posted.text()).error;
        // The bridge itself still answers.
        out.bridge = await settle(window.__VESTORA_HOST__.invoke('app:version'));
        return out;
      })().then(done, (e) => done({ error: String(e) }));`, foreign);
    assert.equal(r.error, undefined, r.error);
    assert.equal(r.violation, `frame-src ${foreign}`, JSON.stringify(r));
    assert.equal(r.nestedBridge, 'undefined');
    const mainFrameOnly = 'get_machine_id not allowed: calls are taken only from the main frame of the kiosk page';
    assert.deepEqual([r.nestedChannel, r.noKey, r.wrongKey, r.postWithoutKey], Array(4).fill(mainFrameOnly));
    assert.deepEqual(r.bridge, { value: '2.6.3' });
    assert.equal(await d.url(), home);
  } finally {
    await closeKiosk();
    await stop(serve);
  }
});

test('the page can restart the kiosk process and exit it', async () => {
  const d = await openKiosk();
  const [pid] = kiosk.kioskPids();
  assert.ok(pid, 'the kiosk process is running');
  // Process names are cut to 15 characters.
  const webProcesses = () => KioskWindow.children(pid).filter((c) => c.name.startsWith('WebKitWebProces'));
  const webProcess = () => webProcesses()[0]?.pid;
  const before = await waitFor(webProcess, { what: 'the web process' });

  // The reply may be lost as the process replaces itself.
  await d.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__VESTORA_HOST__.invoke('process:restart').catch(() => {});
    setTimeout(() => done(true), 50);`).catch(() => {});
  // Same process id (it replaced itself), new engine processes, a new window.
  const after = await waitFor(() => {
    const p = webProcess();
    return p && p !== before ? p : undefined;
  }, { what: 'a new web process after the restart', timeout: 30000 });
  assert.ok(after);
  assert.deepEqual(kiosk.kioskPids(), [pid]);
  // The old engine processes ended and were reaped, not left behind.
  assert.deepEqual(webProcesses().map((c) => c.pid), [after]);
  // The driver lost the restarted process; end it here.
  await kiosk.close();
  process.kill(pid, 'SIGTERM');
  await waitFor(() => kiosk.kioskPids().length === 0, { what: 'the restarted kiosk to end' });

  const d2 = await openKiosk();
  const [pid2] = kiosk.kioskPids();
  await d2.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__VESTORA_HOST__.invoke('process:exit', { code: 0 }).catch(() => {});
    setTimeout(() => done(true), 50);`).catch(() => {});
  await waitFor(() => !kiosk.kioskPids().includes(pid2), { what: 'the kiosk to exit' });
  await kiosk.close();
});

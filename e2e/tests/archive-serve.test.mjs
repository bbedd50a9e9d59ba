// The packed archive in Chromium, served over loopback HTTP by
// vestora-archive-serve through the same request handler as the kiosk window:
// the start page under its content security policy, how request paths map to
// archive entries (and never to anything outside it), and module workers,
// WebAssembly and media loaded from the archive.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import path from 'node:path';
import { launchChromium, watchPage } from '../lib/chromium.mjs';
import { buildDir, root, start, stop } from '../lib/processes.mjs';

const archiveServe = path.join(buildDir, 'vestora-archive-serve');
const checkFiles = path.join(root, 'kiosk/public/check');
const shots = path.join(root, 'build/screenshots');

// How long to wait for a condition before giving up: generous, since the
// machine may be busy; passing runs never wait this long.
const patience = 30000;

let serve;
let origin;
let browser;

before(async () => {
  if (!existsSync(archiveServe)) throw new Error(`${archiveServe} is missing: build the host first (make build)`);
  serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
  origin = serve.match[1];
  browser = await launchChromium();
});

after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE && serve) console.log(serve.output());
  await browser?.close();
  await stop(serve);
});

// A page in its own browser context (no cache or storage shared between tests).
async function openPage(url) {
  const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  const seen = watchPage(page);
  const response = await page.goto(url);
  await page.waitForSelector('[data-testid=design-canvas]');
  return { context, page, seen, response };
}

// Console errors of the page itself. The interface probes the back end, which
// these tests do not start; the browser reports each refused probe.
function pageErrors(seen) {
  return seen.consoleErrors().filter((text) => !text.includes('net::ERR_CONNECTION_REFUSED'));
}

// What the start page shows and which scripts it holds, read in the page.
function readStartPage(page) {
  return page.evaluate(() => {
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    return {
      title: document.title,
      standby: document.querySelector('[data-testid=standby]') !== null,
      language: document.documentElement.lang,
      inlineScriptsRan: window.__VESTORA_BOOT__?.inlineScriptsRan === true,
      contextMenuBlocked: !document.body.dispatchEvent(menu),
      inline: [...document.scripts].filter((s) => !s.src && s.text).map((s) => s.text),
      external: [...document.scripts].filter((s) => s.src).map((s) => new URL(s.src).pathname),
    };
  });
}

const startPageShown = {
  title: 'Standby | VestOra AI Kiosk',
  standby: true,
  language: 'ko',
  inlineScriptsRan: true,
  contextMenuBlocked: true,
};

function shownOf(state) {
  const { inline, external, ...shown } = state;
  return shown;
}

// The policy's hash source for a script text: CR LF and lone CR count as LF.
function sha256Source(text) {
  const bytes = Buffer.isBuffer(text) ? text.toString('latin1') : Buffer.from(text, 'utf8').toString('latin1');
  const normalised = Buffer.from(bytes.replace(/\r\n?/g, '\n'), 'latin1');
  return `'sha256-${createHash('sha256').update(normalised).digest('base64')}'`;
}

// "a x y; b z" → [["a", ["x", "y"]], ["b", ["z"]]]
function parsePolicy(header) {
  return header.split(';').map((part) => {
    const [name, ...sources] = part.trim().split(/\s+/);
    return [name, sources];
  });
}

// One request with the target sent byte for byte as written. fetch would
// resolve dot segments (percent-encoded ones too) before anything reached the
// server, so traversal attempts have to go out this way.
function rawRequest(target, { method = 'GET' } = {}) {
  const { hostname, port } = new URL(origin);
  return new Promise((resolve, reject) => {
    const req = request({ host: hostname, port, method, path: target, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end();
  });
}

test('the start page renders from the archive; only its hashed inline scripts run', async () => {
  const { context, page, seen, response } = await openPage(origin + '/');
  try {
    assert.equal(response.status(), 200);
    const state = await readStartPage(page);
    assert.deepEqual(shownOf(state), startPageShown);

    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, 'chromium-start.png') });

    // The configured policy, with the hash sources appended to script-src
    // after its configured sources: the page's inline scripts last, in
    // document order, and the archive's script files among those before.
    const policy = parsePolicy(response.headers()['content-security-policy']);
    assert.deepEqual(
      policy.map(([name]) => name),
      ['default-src', 'img-src', 'media-src', 'script-src', 'worker-src', 'style-src', 'connect-src', 'frame-src'],
    );
    const scriptSrc = new Map(policy).get('script-src');
    assert.deepEqual(scriptSrc.slice(0, 4), ["'self'", "'unsafe-eval'", "'wasm-unsafe-eval'", 'blob:']);
    const hashes = scriptSrc.slice(4);
    for (const h of hashes) assert.match(h, /^'sha256-[A-Za-z0-9+/]{43}='$/);
    assert.equal(new Set(hashes).size, hashes.length, 'a hash is listed twice');
    assert.equal(state.inline.length, 2);
    assert.deepEqual(hashes.slice(-state.inline.length), state.inline.map(sha256Source));
    for (const file of [...state.external, '/check/worker.js', '/check/worker-dep.js']) {
      const body = Buffer.from(await (await fetch(origin + file)).arrayBuffer());
      assert.ok(hashes.slice(0, -state.inline.length).includes(sha256Source(body)), `no hash for ${file}`);
    }

    assert.deepEqual(pageErrors(seen), [], 'console errors while the page loaded');
    assert.deepEqual(seen.errors, [], 'uncaught errors while the page loaded');

    // Scripts added at run time, each judged by the policy as the browser
    // enforces it. A case is settled once it ran or the browser reported a
    // violation.
    const probes = await page.evaluate(
      async ({ bootScript, patience }) => {
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) =>
          violations.push(`${e.effectiveDirective} ${e.blockedURI}`),
        );
        const ran = (window.__probe = {});
        const addScript = (props) => document.head.appendChild(Object.assign(document.createElement('script'), props));
        const cases = {
          unlistedInline: () => addScript({ text: 'window.__probe.unlistedInline = true;' }),
          // The same text as the boot script has a listed hash, so it runs.
          listedInline: () => {
            window.__VESTORA_BOOT__ = undefined;
            addScript({ text: bootScript });
            ran.listedInline = window.__VESTORA_BOOT__?.inlineScriptsRan === true;
          },
          dataUrl: () => addScript({ src: 'data:text/javascript,window.__probe.dataUrl=true' }),
          blobUrl: () => {
            const blob = new Blob(['window.__probe.blobUrl = true;'], { type: 'text/javascript' });
            addScript({ src: URL.createObjectURL(blob) });
          },
          eval: () => (0, eval)('window.__probe.eval = true'),
          handlerAttribute: () => {
            const button = document.createElement('button');
            button.setAttribute('onclick', 'window.__probe.handlerAttribute = true');
            document.body.appendChild(button);
            button.click();
            button.remove();
          },
        };
        const out = {};
        for (const [name, act] of Object.entries(cases)) {
          const before = violations.length;
          act();
          const deadline = performance.now() + patience;
          while (!ran[name] && violations.length === before && performance.now() < deadline) {
            await new Promise((r) => setTimeout(r, 20));
          }
          out[name] = { ran: ran[name] === true, violations: violations.slice(before) };
        }
        return out;
      },
      { bootScript: state.inline[1], patience },
    );
    assert.deepEqual(probes, {
      unlistedInline: { ran: false, violations: ['script-src-elem inline'] },
      listedInline: { ran: true, violations: [] },
      dataUrl: { ran: false, violations: ['script-src-elem data'] },
      blobUrl: { ran: true, violations: [] },
      eval: { ran: true, violations: [] },
      handlerAttribute: { ran: false, violations: ['script-src-attr inline'] },
    });
    // The refusals are logged, and nothing else went wrong.
    for (const text of pageErrors(seen)) assert.match(text, /Content Security Policy/);
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

test('request paths map to archive entries, fall back to the start page and never leave the archive', async () => {
  const startPage = await rawRequest('/');
  assert.equal(startPage.status, 200);
  assert.equal(startPage.headers['content-type'], 'text/html');
  assert.match(startPage.body.toString(), /<title>VestOra AI Kiosk<\/title>/);
  const startPolicy = startPage.headers['content-security-policy'];
  assert.ok(startPolicy, 'the start page has no policy');

  const file = (name) => readFileSync(path.join(checkFiles, name));
  const wasm = { type: 'application/wasm', body: file('add.wasm') };
  // target → 'start' (the start page, with its policy), 'contained' (the
  // start page or an error text, never anything from outside the archive)
  // or the entry's type and bytes.
  const cases = [
    ['/', 'start'],
    [origin, 'start'], // absolute form, empty path
    ['/index.html', 'start'],
    ['/index.html?lang=en#top', 'start'],
    ['/selection', 'start'],
    ['/selection/', 'start'],
    ['/nope.png', 'start'],
    ['/check/missing.wasm', 'start'],
    ['/no%20such%20page', 'start'],
    ['/check/add.wasm', wasm],
    ['/check/add%2Ewasm?v=2', wasm],
    ['/check%2Fadd.wasm', wasm],
    ['/check/tone.mp3', { type: 'audio/mpeg', body: file('tone.mp3') }],
    ['/check/clip.webm', { type: 'video/webm', body: file('clip.webm') }],
    ['/check/clip.mp4', { type: 'video/mp4', body: file('clip.mp4') }],
    ['/check/worker.js', { type: 'text/javascript', body: file('worker.js') }],
    ['/../../etc/passwd', 'contained'],
    ['/%2e%2e/%2e%2e/etc/passwd', 'contained'],
    ['/..%2f..%2f..%2f..%2fetc%2fpasswd', 'contained'],
    ['/check/../../../../etc/passwd', 'contained'],
    ['/..\\..\\..\\etc\\passwd', 'contained'],
    ['//etc/passwd', 'contained'],
    ['/%2Fetc%2Fpasswd', 'contained'],
    ['/%ff%fe%00/etc/passwd', 'contained'],
  ];
  for (const [target, expected] of cases) {
    const r = await rawRequest(target);
    const what = `GET ${target}`;
    assert.equal(r.headers['access-control-allow-origin'], origin, what);
    assert.doesNotMatch(r.body.toString('latin1'), /root:.*:0:0:/, what);
    if (expected === 'contained' && r.status === 500) {
      assert.equal(r.headers['content-type'], 'text/plain', what);
      continue;
    }
    assert.equal(r.status, 200, what);
    if (expected === 'start' || expected === 'contained') {
      assert.equal(r.headers['content-type'], 'text/html', what);
      assert.ok(r.body.equals(startPage.body), `${what}: not the start page`);
      assert.equal(r.headers['content-security-policy'], startPolicy, what);
    } else {
      assert.equal(r.headers['content-type'], expected.type, what);
      assert.ok(r.body.equals(expected.body), `${what}: not the archived bytes`);
      assert.equal(r.headers['content-security-policy'], undefined, what);
    }
  }

  // The same as a page of the archive sees it through fetch.
  const { context, page } = await openPage(origin + '/selection');
  try {
    // A client route loaded directly renders the app, its inline scripts
    // allowed by the start page's hashes.
    assert.deepEqual(shownOf(await readStartPage(page)), {
      ...startPageShown,
      title: 'Selection | VestOra AI Kiosk',
      standby: false,
    });
    const seen = await page.evaluate(async () => {
      const describe = async (url, init) => {
        const r = await fetch(url, init);
        const body = await r.text();
        return {
          status: r.status,
          type: r.headers.get('content-type'),
          allowOrigin: r.headers.get('access-control-allow-origin') === location.origin,
          allow: r.headers.get('allow'),
          length: r.headers.get('content-length'),
          body,
        };
      };
      const out = {};
      for (const url of ['/', '/index.html', '/selection', '/nope.png', '/%2e%2e/%2e%2e/etc/passwd']) {
        out[`GET ${url}`] = await describe(url);
      }
      out['HEAD /'] = await describe('/', { method: 'HEAD' });
      // Without a body; requests with one have a test of their own below.
      for (const method of ['POST', 'PUT', 'DELETE', 'PATCH']) out[`${method} /`] = await describe('/', { method });
      out['GET / again'] = await describe('/');
      return out;
    });
    const startText = startPage.body.toString();
    const page200 = {
      status: 200,
      type: 'text/html',
      allowOrigin: true,
      allow: null,
      length: String(startPage.body.length),
      body: startText,
    };
    const refused = (method) => {
      const body = `method not allowed: ${method} (only GET and HEAD)`;
      const length = String(body.length);
      return { status: 405, type: 'text/plain', allowOrigin: true, allow: 'GET, HEAD', length, body };
    };
    assert.deepEqual(seen, {
      'GET /': page200,
      'GET /index.html': page200,
      'GET /selection': page200,
      'GET /nope.png': page200,
      'GET /%2e%2e/%2e%2e/etc/passwd': page200,
      'HEAD /': { ...page200, body: '' },
      'POST /': refused('POST'),
      'PUT /': refused('PUT'),
      'DELETE /': refused('DELETE'),
      'PATCH /': refused('PATCH'),
      'GET / again': page200,
    });
  } finally {
    await context.close();
  }
});

test('a module worker, WebAssembly, audio and video from the archive run in Chromium', async () => {
  const { context, page, seen } = await openPage(origin + '/');
  try {
    const result = await page.evaluate(async (patience) => {
      const within = (promise, what) =>
        Promise.race([
          promise,
          new Promise((_, reject) => setTimeout(() => reject(new Error(`${what}: no answer`)), patience)),
        ]);
      const out = {};

      const worker = new Worker('/check/worker.js', { type: 'module' });
      out.worker = await within(
        new Promise((resolve, reject) => {
          worker.onmessage = (e) => resolve(e.data);
          worker.onerror = (e) => reject(new Error(`worker: ${e.message || 'failed to load'}`));
          worker.postMessage(21);
        }),
        'worker',
      );
      worker.terminate();

      // Streaming compilation insists on the application/wasm type.
      const { instance } = await WebAssembly.instantiateStreaming(fetch('/check/add.wasm'));
      out.wasm = instance.exports.add(2, 3);

      // Straight from the server, played to the end.
      const play = (tag, src) => {
        const el = document.createElement(tag);
        el.src = src;
        document.body.appendChild(el);
        const ended = new Promise((resolve, reject) => {
          el.onended = resolve;
          el.onerror = () => reject(new Error(`${src}: ${el.error?.message || el.error?.code}`));
        });
        return within(
          el.play().then(() => ended),
          `${src} playing to the end`,
        ).then(() => {
          el.remove();
          return { ended: el.ended, duration: el.duration, width: el.videoWidth ?? 0, height: el.videoHeight ?? 0 };
        });
      };
      const media = [
        ['audio', '/check/tone.mp3'],
        ['video', '/check/clip.webm'],
        ['video', '/check/clip.mp4'],
      ];
      const played = await Promise.all(media.map(([tag, src]) => play(tag, src)));
      out.media = Object.fromEntries(media.map(([, src], i) => [src, played[i]]));
      return out;
    }, patience);

    assert.deepEqual(result.worker, { doubled: 42, module: true });
    assert.equal(result.wasm, 5);
    const expected = {
      '/check/tone.mp3': { duration: 1.07, width: 0, height: 0 },
      '/check/clip.webm': { duration: 2, width: 180, height: 320 },
      '/check/clip.mp4': { duration: 2, width: 180, height: 320 },
    };
    assert.deepEqual(Object.keys(result.media), Object.keys(expected));
    for (const [src, want] of Object.entries(expected)) {
      const got = result.media[src];
      assert.equal(got.ended, true, src);
      assert.ok(Math.abs(got.duration - want.duration) < 0.15, `${src}: duration ${got.duration}`);
      assert.deepEqual([got.width, got.height], [want.width, want.height], src);
    }
    assert.deepEqual(pageErrors(seen), []);
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

// The whole of a request, head and body, handed to the socket in one write
// (as a browser's upload may arrive); resolves with everything received until
// the server closed the connection.
function sendAtOnce(head, body) {
  const { hostname, port } = new URL(origin);
  return new Promise((resolve) => {
    const socket = connect(Number(port), hostname);
    const chunks = [];
    let error = null;
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', (e) => (error = e));
    socket.on('close', () => resolve({ received: Buffer.concat(chunks).toString('latin1'), error }));
    socket.end(Buffer.concat([Buffer.from(head, 'latin1'), body]));
  });
}

// The server has no use for request bodies: it answers 405 and ends the
// connection. The answer must still arrive whole while the body is still
// coming in; closing on unread bytes resets the connection and takes the
// unsent rest of the answer with it.
test('a request with a body is refused with 405, and the answer arrives whole', async () => {
  const answer = 'method not allowed: POST (only GET and HEAD)';
  const lost = [];
  // Small and large bodies, many times each: how much of a body is still
  // unread when the answer goes out varies with timing.
  for (const size of [4 * 1024, 64 * 1024, 256 * 1024, 1024 * 1024]) {
    for (let i = 0; i < 20; i++) {
      const head = `POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ${size}\r\n\r\n`;
      const { received, error } = await sendAtOnce(head, Buffer.alloc(size, 'x'));
      const whole = received.startsWith('HTTP/1.1 405 ') && received.endsWith(`\r\n\r\n${answer}`);
      if (!whole) lost.push(`${size}-byte body: ${received.length} bytes received${error ? `, ${error.code}` : ''}`);
    }
  }
  assert.deepEqual(lost, [], 'answers lost or cut short');
  // The server still serves afterwards.
  assert.equal((await rawRequest('/check/add.wasm')).status, 200);
});

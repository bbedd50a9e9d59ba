#!/usr/bin/env node
// Load run against the reference back end, over loopback only.
//
// Starts the server on a fresh temporary data folder, signs in as the demo
// account, registers KIOSKS simulated kiosks, then runs two scenarios of
// DURATION seconds each with autocannon:
//   heartbeat  ResolveOrRegisterDevice with isHeartbeat true, cycling through the kiosks
//   catalogue  GetAllClosetPhotos pages (15 items) over categories and offsets
// and prints requests per second and p99 latency for each, and what a fleet
// of 1,000 kiosks at one heartbeat a minute needs against what was measured.
// Figures are printed, never judged: the run fails only when a tool fails.
//
//   cd server && node bench/load.mjs
//   KIOSKS=200 DURATION=10 CONNECTIONS=10 node bench/load.mjs
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import autocannon from 'autocannon';
import Database from 'better-sqlite3';

const serverDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const KIOSKS = Number(process.env.KIOSKS ?? 200);
const DURATION = Number(process.env.DURATION ?? 10);
const CONNECTIONS = Number(process.env.CONNECTIONS ?? 10);
const FLEET = 1000;
const FLEET_RATE = FLEET / 60;
const EMAIL = 'demo@vestora.local';
const PASSWORD = crypto.randomBytes(12).toString('base64url');

const LOGIN = 'mutation Login($email: String!, $password: String!) { login(email: $email, password: $password) { success token message } }';
const RESOLVE = `mutation ResolveOrRegisterDevice($input: ResolveOrRegisterDeviceInput!) {
  resolveOrRegisterDevice(input: $input) { success message device { id deviceId deviceName platform activePresetId activePreset { id name } } }
}`;
const PAGE = `query GetAllClosetPhotos($offset: Int!, $limit: Int, $category: String, $gender: String, $occasion: String) {
  getAllClosetPhotos(offset: $offset, limit: $limit, category: $category, gender: $gender, occasion: $occasion) {
    items { id image_url originalImageUrl displayImageUrl category subcategory closetName closetId detail price metadata }
    totalCount
  }
}`;

const hex = (text) => crypto.createHash('sha256').update(text).digest('hex');
const identity = (name) => ({
  installId: crypto.createHash('md5').update(name).digest('hex'),
  hwidHash: hex(`env|${name}`),
  macHash: hex(`profile|${name}`),
  hardwareId: hex(`DESKTOP|${name}`),
  platform: 'DESKTOP',
  localIp: '192.168.0.20',
});

function startServer(dataDir) {
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/index.ts'], {
    cwd: serverDir,
    env: { ...process.env, HOST: '127.0.0.1', PORT: '0', DATA_DIR: dataDir, DEMO_EMAIL: EMAIL, DEMO_PASSWORD: PASSWORD },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the server did not start:\n${out}`)), 30_000);
    const onData = (chunk) => {
      out += chunk;
      const match = /listening on (http:\/\/\S+?) /.exec(out);
      if (match) {
        clearTimeout(timer);
        child.stdout.off('data', onData);
        child.stdout.resume();
        resolve({ child, url: match[1] });
      }
    };
    child.stdout.setEncoding('utf8').on('data', onData);
    child.stderr.setEncoding('utf8').on('data', (chunk) => (out += chunk));
    child.once('exit', (code) => reject(new Error(`the server exited (${code}):\n${out}`)));
  });
}

async function gql(url, query, variables, token) {
  const headers = { 'Content-Type': 'application/json', Accept: 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(`${url}/graphql`, { method: 'POST', headers, body: JSON.stringify({ query, variables }) });
  const body = await res.json();
  if (body.errors) throw new Error(`${body.errors[0].message}`);
  return body.data;
}

/** Runs one scenario; `next()` gives each request's body, `ok(body)` tells a good answer. */
function run(title, url, token, next, ok) {
  let bad = 0;
  return new Promise((resolve, reject) => {
    const instance = autocannon(
      {
        url: `${url}/graphql`,
        method: 'POST',
        connections: CONNECTIONS,
        duration: DURATION,
        headers: { 'content-type': 'application/json', accept: 'application/json', authorization: `Bearer ${token}` },
        requests: [
          {
            setupRequest: (req) => ({ ...req, body: next() }),
            onResponse: (status, body) => {
              if (status !== 200 || !ok(body)) bad++;
            },
          },
        ],
      },
      (error, result) => (error ? reject(error) : resolve({ title, result, bad })),
    );
    process.once('SIGINT', () => instance.stop());
  });
}

function report({ title, result, bad }) {
  const rps = result.requests.average;
  console.log(
    `${title.padEnd(10)} ${rps.toFixed(0).padStart(7)} req/s   p50 ${String(result.latency.p50).padStart(4)} ms   ` +
      `p99 ${String(result.latency.p99).padStart(4)} ms   requests ${result.requests.total}   ` +
      `errors ${result.errors + result.timeouts}   non-200 or refused ${bad}`,
  );
  return rps;
}

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vestora-bench-'));
let server;
try {
  server = await startServer(dataDir);
  const { url } = server;
  console.log(`server ${url} (data ${dataDir}); ${KIOSKS} kiosks, ${CONNECTIONS} connections, ${DURATION} s per scenario, ${os.cpus().length} cores`);

  // The demo account may link 3 kiosks; lift that for the simulated fleet.
  const db = new Database(path.join(dataDir, 'vestora.sqlite'));
  db.pragma('busy_timeout = 5000');
  db.prepare('UPDATE accounts SET max_devices = NULL WHERE email = ?').run(EMAIL);
  db.close();

  const login = (await gql(url, LOGIN, { email: EMAIL, password: PASSWORD })).login;
  if (!login.success) throw new Error(`sign-in failed: ${login.message}`);
  const token = login.token;

  const kiosks = Array.from({ length: KIOSKS }, (_, i) => identity(`bench-kiosk-${i}`));
  for (const input of kiosks) {
    const answer = (await gql(url, RESOLVE, { input }, token)).resolveOrRegisterDevice;
    if (!answer.success) throw new Error(`registering a kiosk failed: ${answer.message}`);
  }

  let beat = 0;
  const heartbeat = await run(
    'heartbeat',
    url,
    token,
    () => JSON.stringify({ query: RESOLVE, variables: { input: { ...kiosks[beat++ % kiosks.length], isHeartbeat: true } } }),
    (body) => body.includes('"success":true'),
  );

  const pages = [];
  for (const category of ['TOP', 'BOTTOM', 'ACCESSORY', 'POSE']) {
    for (const offset of [0, 15]) {
      const filters = category === 'TOP' || category === 'BOTTOM' ? { gender: 'FEMALE', occasion: 'DAILY' } : {};
      pages.push(JSON.stringify({ query: PAGE, variables: { offset, limit: 15, category, ...filters } }));
    }
    pages.push(JSON.stringify({ query: PAGE, variables: { offset: 0, limit: 15, category } }));
  }
  let page = 0;
  const catalogue = await run('catalogue', url, token, () => pages[page++ % pages.length], (body) => body.includes('"items"'));

  console.log('');
  const heartbeatRps = report(heartbeat);
  report(catalogue);
  console.log('');
  console.log(
    `fleet: ${FLEET} kiosks at one heartbeat a minute need ${FLEET_RATE.toFixed(1)} req/s; ` +
      `measured heartbeat capacity ${heartbeatRps.toFixed(0)} req/s, ` +
      `${(heartbeatRps / FLEET_RATE).toFixed(0)}× that (about ${Math.floor((heartbeatRps * 60) / 1000).toLocaleString('en')}k kiosks at full load)`,
  );
} finally {
  if (server) {
    server.child.kill('SIGTERM');
    await new Promise((resolve) => (server.child.exitCode !== null ? resolve() : server.child.once('exit', resolve)));
  }
  fs.rmSync(dataDir, { recursive: true, force: true });
}

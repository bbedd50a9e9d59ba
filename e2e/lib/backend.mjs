// The reference back end (server/) for tests that drive the kiosk interface.
// The packed interface is built to call it at 127.0.0.1:4000, so it runs on
// that port, one at a time, with its data in a temporary folder that lives as
// long as the handle. The demo account is seeded with a known password and the
// AI stand-ins answer without their usual pause.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { portIsFree, root, start, stop } from './processes.mjs';

export { portIsFree };

/** Where the interface calls the back end (API_GRAPHQL_URL and ADMIN_SITE_URL of the build). */
export const backendPort = 4000;
export const backendOrigin = `http://127.0.0.1:${backendPort}`;
export const adminSiteUrl = `${backendOrigin}/admin`;

/** The seeded operator account. Capitals and symbols, so that typing it needs Shift. */
export const demoEmail = 'demo@vestora.local';
export const demoPassword = 'Kiosk-Pass#42';

/**
 * A back end that can be started and stopped again over the same data (to
 * test the kiosk while it is down). `dispose` stops it and removes its data.
 */
export function createBackend({ env = {} } = {}) {
  let dataDir;
  let proc;
  return {
    get running() {
      return proc !== undefined;
    },
    get dataDir() {
      return dataDir;
    },
    async start() {
      if (proc) return;
      if (!(await portIsFree(backendPort))) {
        throw new Error(`port ${backendPort} is taken: another back end or test run is using it; stop it or wait until it ends`);
      }
      dataDir ??= mkdtempSync(path.join(tmpdir(), 'vestora-e2e-server-'));
      proc = await start(path.join(root, 'server/node_modules/.bin/tsx'), ['src/index.ts'], {
        env: {
          PORT: String(backendPort),
          HOST: '127.0.0.1',
          DATA_DIR: dataDir,
          DEMO_EMAIL: demoEmail,
          DEMO_PASSWORD: demoPassword,
          AI_DELAY_MS: '0',
          ...env,
        },
        ready: /\[server\] listening on/,
        cwd: path.join(root, 'server'),
        timeout: 60000,
      });
    },
    async stop() {
      const running = proc;
      proc = undefined;
      await stop(running);
    },
    async dispose() {
      await this.stop();
      if (dataDir) rmSync(dataDir, { recursive: true, force: true });
      dataDir = undefined;
    },
    /** What the back end printed so far (for a failing test's message). */
    output() {
      return proc ? proc.output() : '';
    },
  };
}

/**
 * One GraphQL call from the test itself (not through a kiosk): the `data` of
 * the answer; its `errors` are thrown.
 */
export async function graphql(query, variables = {}, { token } = {}) {
  const response = await fetch(`${backendOrigin}/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify({ query, variables }),
  });
  const body = await response.json();
  if (body.errors?.length) throw new Error(`GraphQL: ${body.errors.map((e) => e.message).join('; ')}`);
  return body.data;
}

/** A fresh access token of the demo account. */
export async function demoToken() {
  const { login } = await graphql(
    'mutation ($email: String!, $password: String!) { login(email: $email, password: $password) { success token message } }',
    { email: demoEmail, password: demoPassword },
  );
  if (!login.success) throw new Error(`the demo account cannot sign in: ${login.message}`);
  return login.token;
}

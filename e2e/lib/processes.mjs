// Starting and stopping the programs the tests need.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.VESTORA_BUILD_DIR || path.join(root, 'build/host');

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Whether nothing listens on `port` of 127.0.0.1 yet.
export function portIsFree(port) {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.once('error', () => resolve(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
}

// Starts a program and resolves once a line of its output matches `ready`.
export function start(command, args, { env = {}, ready, timeout = 20000, cwd } = {}) {
  return new Promise((resolve, reject) => {
    // Its own process group, so that stopping it also stops what it started.
    const child = spawn(command, args, {
      cwd,
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    let output = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`${command} did not become ready:\n${output}`));
    }, timeout);
    const onData = (chunk) => {
      output += chunk;
      const m = ready ? output.match(ready) : [output];
      if (m) {
        clearTimeout(timer);
        resolve({ child, match: m, output: () => output });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${command} exited with ${code}:\n${output}`));
    });
    if (!ready) onData('');
  });
}

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

export async function stop(proc) {
  if (!proc) return;
  const { child } = proc;
  child.removeAllListeners('exit');
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((r) => child.once('exit', r));
    killGroup(child, 'SIGTERM');
    const t = setTimeout(() => killGroup(child, 'SIGKILL'), 5000);
    await exited;
    clearTimeout(t);
  }
  killGroup(child, 'SIGKILL');
  child.stdout.destroy();
  child.stderr.destroy();
}

/**
 * Serves the interface archive the host build embeds, as the kiosk window
 * would load it, on a free port; resolves to { origin, proc } (stop `proc`).
 */
export async function serveArchive() {
  const archiveServe = path.join(buildDir, 'vestora-archive-serve');
  if (!existsSync(archiveServe)) throw new Error(`${archiveServe} is missing: build the host first (make build)`);
  const proc = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
  return { origin: proc.match[1], proc };
}

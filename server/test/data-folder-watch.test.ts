import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { dataFolderCheck } from '../src/dataFolderWatch.ts';
import { tempDataDir } from './helpers.ts';

describe('data folder watch', () => {
  const cases: Array<[string, (dir: string) => void, RegExp | undefined]> = [
    ['untouched, with new files beside the database', (dir) => fs.writeFileSync(path.join(dir, 'other'), 'x'), undefined],
    ['folder removed', (dir) => fs.rmSync(dir, { recursive: true }), /-[A-Za-z0-9]+ was removed while the server ran/],
    ['database removed', (dir) => fs.rmSync(path.join(dir, 'vestora.sqlite')), /vestora\.sqlite was removed/],
    [
      'database replaced',
      (dir) => {
        fs.writeFileSync(path.join(dir, 'new.sqlite'), 'x');
        fs.renameSync(path.join(dir, 'new.sqlite'), path.join(dir, 'vestora.sqlite'));
      },
      /vestora\.sqlite was replaced/,
    ],
  ];
  it.each(cases)('%s', (_name, change, expected) => {
    const dir = tempDataDir();
    fs.writeFileSync(path.join(dir, 'vestora.sqlite'), 'db');
    const check = dataFolderCheck(dir);
    expect(check()).toBeUndefined();
    change(dir);
    if (expected) expect(check()).toMatch(expected);
    else expect(check()).toBeUndefined();
  });

  it('stops the running server with a failure and says why when its folder is removed', async () => {
    const dataDir = tempDataDir();
    const child = spawn(process.execPath, ['node_modules/tsx/dist/cli.mjs', 'src/index.ts'], {
      cwd: path.resolve(import.meta.dirname, '..'),
      env: { ...process.env, PORT: '0', DATA_DIR: dataDir, DEMO_PASSWORD: 'watch-test', AI_DELAY_MS: '0' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    const exited = new Promise<number | null>((resolve) => child.on('exit', (code) => resolve(code)));
    try {
      await expect.poll(() => output, { timeout: 60_000, interval: 100 }).toContain('[server] listening on');
      fs.rmSync(dataDir, { recursive: true });
      expect(await exited).toBe(1);
      expect(output).toContain(`${dataDir} was removed while the server ran`);
    } finally {
      child.kill('SIGKILL');
    }
  }, 90_000);
});

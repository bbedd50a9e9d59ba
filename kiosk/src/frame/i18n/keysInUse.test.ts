// Every message key the interface's code asks for exists in the dictionary.
// Keys are found where the code looks them up with `translate`/`t` (or a
// hook-bound `translate`) and in message-key maps written as `msgKey('…')`.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DICTIONARY } from './dictionary';

const SRC = join(__dirname, '..', '..');
const LOOKUP = /\b(?:translate|t|msgKey)\(\s*['"`]([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*)['"`]/g;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

const uses = sourceFiles(SRC).flatMap((file) =>
  [...readFileSync(file, 'utf8').matchAll(LOOKUP)].map((m) => [m[1], relative(SRC, file)] as const),
);

describe('message keys in use', () => {
  it('finds the lookups of the frame', () => {
    expect(uses.map(([key]) => key)).toContain('NETWORK_SERVER_ERROR_TITLE');
  });

  it('are all in the Korean table, the fallback of every lookup', () => {
    const missing = uses.filter(([key]) => !(key in DICTIONARY.ko)).map(([key, file]) => `${key} (${file})`);
    expect(missing).toEqual([]);
  });
});

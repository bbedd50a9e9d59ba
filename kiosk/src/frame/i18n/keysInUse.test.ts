// Every message key the interface's code asks for exists in the dictionary.
// Keys are found where the code looks them up with `translate`, with whatever
// name a file binds the `useTranslate()` hook to (`t`, `tr`, …), and in
// message-key maps written as `msgKey('…')`.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DICTIONARY } from './dictionary';

const SRC = join(__dirname, '..', '..');
const KEY = String.raw`\(\s*['"\`]([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*)['"\`]`;
const HOOK_CALL = /\buseTranslate\(\)/g;
const HOOK_BINDING = /\b(?:const|let)\s+(\w+)\s*=\s*useTranslate\(\)/g;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

const files = sourceFiles(SRC).map((file) => ({ file: relative(SRC, file), text: readFileSync(file, 'utf8') }));

/** The names a file looks messages up with: the two functions and every name it binds the hook to. */
function lookupNames(text: string): string[] {
  return ['translate', 'msgKey', ...[...text.matchAll(HOOK_BINDING)].map((m) => m[1])];
}

const uses = files.flatMap(({ file, text }) => {
  const lookup = new RegExp(String.raw`(?<![\w.])(?:${[...new Set(lookupNames(text))].join('|')})${KEY}`, 'g');
  return [...text.matchAll(lookup)].map((m) => [m[1], file] as const);
});

describe('message keys in use', () => {
  it('finds the lookups of the frame, under every name the hook is bound to', () => {
    const keys = uses.map(([key]) => key);
    expect(keys).toContain('NETWORK_SERVER_ERROR_TITLE'); // translate
    expect(keys).toContain('PRESET_SELECT_TITLE'); // tr
    expect(keys).toContain('CLOSE'); // t
  });

  it('sees every use of the hook bound to a name, so none of its lookups is missed', () => {
    const unbound = files
      .filter(({ file }) => !file.endsWith('languageStore.ts'))
      .filter(({ text }) => [...text.matchAll(HOOK_CALL)].length !== [...text.matchAll(HOOK_BINDING)].length)
      .map(({ file }) => file);
    expect(unbound).toEqual([]);
  });

  it('are all in the Korean table, the fallback of every lookup', () => {
    const missing = uses.filter(([key]) => !(key in DICTIONARY.ko)).map(([key, file]) => `${key} (${file})`);
    expect(missing).toEqual([]);
  });
});

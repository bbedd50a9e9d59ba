import { describe, expect, it } from 'vitest';
import { findKey, keyFace, KEYBOARD_ROWS, pressKey, pressKeys, type KeyboardState } from './keyboardModel';

const field = (text: string, start = text.length, end = start, shift = false, caps = false): KeyboardState => ({
  text,
  selectionStart: start,
  selectionEnd: end,
  shift,
  caps,
});

describe('keyboard model', () => {
  it.each([
    { name: 'plain letters and digits', from: field(''), keys: ['a', 'b', '1'], text: 'ab1', caret: 3, shift: false, caps: false },
    { name: 'Shift is one-shot', from: field(''), keys: ['Shift', 'a', 'b'], text: 'Ab', caret: 2, shift: false, caps: false },
    { name: 'Shift pressed twice is off', from: field(''), keys: ['Shift', 'Shift', 'a'], text: 'a', caret: 1, shift: false, caps: false },
    { name: 'Shift gives the shifted symbol', from: field(''), keys: ['Shift', '2', '2'], text: '@2', caret: 2, shift: false, caps: false },
    { name: 'Caps stays on for letters', from: field(''), keys: ['Caps', 'a', 'b'], text: 'AB', caret: 2, shift: false, caps: true },
    { name: 'Caps leaves symbols plain', from: field(''), keys: ['Caps', '2', ';'], text: '2;', caret: 2, shift: false, caps: true },
    { name: 'Caps with Shift types lower-case once', from: field(''), keys: ['Caps', 'Shift', 'a', 'b'], text: 'aB', caret: 2, shift: false, caps: true },
    { name: 'Caps with Shift still shifts symbols', from: field(''), keys: ['Caps', 'Shift', "'"], text: '"', caret: 1, shift: false, caps: true },
    { name: 'Caps pressed again is off', from: field(''), keys: ['Caps', 'Caps', 'a'], text: 'a', caret: 1, shift: false, caps: false },
    { name: 'backslash and its shifted bar', from: field(''), keys: ['\\', 'Shift', '\\'], text: '\\|', caret: 2, shift: false, caps: false },
    { name: 'Space inserts and ends Shift', from: field('a'), keys: ['Shift', 'Space', 'b'], text: 'a b', caret: 3, shift: false, caps: false },
    { name: 'typing in the middle', from: field('ac', 1), keys: ['b'], text: 'abc', caret: 2, shift: false, caps: false },
    { name: 'typing replaces the selection', from: field('hello', 1, 4), keys: ['a'], text: 'hao', caret: 2, shift: false, caps: false },
    { name: 'Back deletes before the caret', from: field('abc', 2), keys: ['Back'], text: 'ac', caret: 1, shift: false, caps: false },
    { name: 'Back deletes only the selection', from: field('abcd', 1, 3), keys: ['Back'], text: 'ad', caret: 1, shift: false, caps: false },
    { name: 'Back at the start does nothing', from: field('abc', 0), keys: ['Back'], text: 'abc', caret: 0, shift: false, caps: false },
    { name: 'Back keeps Shift', from: field('ab'), keys: ['Shift', 'Back'], text: 'a', caret: 1, shift: true, caps: false },
    { name: 'Left stops at the start', from: field('ab', 1), keys: ['Left', 'Left', 'Left'], text: 'ab', caret: 0, shift: false, caps: false },
    { name: 'Right stops at the end', from: field('ab', 1), keys: ['Right', 'Right'], text: 'ab', caret: 2, shift: false, caps: false },
    { name: 'Left then typing inserts there', from: field('ac'), keys: ['Left', 'b'], text: 'abc', caret: 2, shift: false, caps: false },
    { name: 'Left collapses a selection to its start', from: field('abcd', 1, 3), keys: ['Left'], text: 'abcd', caret: 1, shift: false, caps: false },
    { name: 'Right collapses a selection to its end', from: field('abcd', 1, 3), keys: ['Right'], text: 'abcd', caret: 3, shift: false, caps: false },
    { name: 'Clear empties the field', from: field('secret', 3), keys: ['Clear'], text: '', caret: 0, shift: false, caps: false },
    { name: 'a caret beyond the text counts as its end', from: field('ab', 9), keys: ['c'], text: 'abc', caret: 3, shift: false, caps: false },
  ])('$name', ({ from, keys, text, caret, shift, caps }) => {
    const { state } = pressKeys(from, keys);
    expect(state).toEqual({ text, selectionStart: caret, selectionEnd: caret, shift, caps });
  });

  it.each([
    ['Enter', 'enter'],
    ['Tab', 'tab'],
    ['Hide', 'hide'],
  ] as const)('%s leaves the field as it is and reports %s', (key, action) => {
    const from = field('abc', 1, 2, true, true);
    expect(pressKey(from, key)).toEqual({ state: from, action });
  });

  it('rejects a key that is on no key of the layout', () => {
    expect(() => pressKey(field(''), 'Escape')).toThrow('Unknown keyboard key: "Escape"');
    expect(() => pressKey(field(''), 'A')).toThrow(/Unknown keyboard key/);
  });

  it('lays out five rows with the named keys and their widths', () => {
    const named = KEYBOARD_ROWS.map((row) => row.filter((k) => k.kind === 'named').map((k) => `${k.id}:${k.width}`));
    expect(named).toEqual([
      ['Back:1.4'],
      ['Tab:1.1'],
      ['Caps:1.2', 'Enter:1.4'],
      ['Shift:1.4', 'Shift:1.4'],
      ['Clear:1.2', 'Left:1', 'Space:4', 'Right:1', 'Hide:1.2'],
    ]);
    expect(KEYBOARD_ROWS.map((row) => row.length)).toEqual([13, 14, 13, 12, 5]);
  });

  it.each([
    { shift: false, caps: false, faces: ['q', '1', '['] },
    { shift: true, caps: false, faces: ['Q', '!', '{'] },
    { shift: false, caps: true, faces: ['Q', '1', '['] },
    { shift: true, caps: true, faces: ['q', '!', '{'] },
  ])('faces with shift $shift and caps $caps show what the keys type', ({ shift, caps, faces }) => {
    expect(['q', '1', '['].map((id) => keyFace(findKey(id), shift, caps))).toEqual(faces);
    expect(keyFace(findKey('Left'), shift, caps)).toBe('←');
  });
});

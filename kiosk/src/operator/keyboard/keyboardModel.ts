// The on-screen keyboard as data: the key layout and what one key press does
// to a text field (its text, caret and selection) and to the Shift and Caps
// state. No DOM here; the view in OnScreenKeyboard.tsx draws the layout and
// applies the results to a real input.
//
// Rules:
// - A letter types upper-case when exactly one of Shift and Caps is on, else
//   lower-case; any other character key types its shifted character while
//   Shift is on (Caps does not affect it). Key faces show what a key would type.
// - Shift is one-shot: typing a character (Space included) turns it off, and so
//   does pressing Shift again. Caps stays on until pressed again.
// - Typed text replaces the selection and leaves the caret after it.
// - "Back" deletes the selection, or else the character before the caret.
// - "←"/"→" move the caret one place, never past either end; with a selection
//   they collapse it to its start or end instead.
// - "Clear" empties the field. "Enter", "Tab" and "Hide" change nothing and are
//   reported to the owner, who decides what they mean.

/** Named keys; every other key is a character key named by its plain character. */
export type NamedKey = 'Back' | 'Tab' | 'Caps' | 'Enter' | 'Shift' | 'Clear' | 'Left' | 'Space' | 'Right' | 'Hide';

export interface CharKeyDef {
  kind: 'char';
  /** Key id: the plain character. */
  id: string;
  plain: string;
  shifted: string;
  width: number;
}

export interface NamedKeyDef {
  kind: 'named';
  id: NamedKey;
  /** Face text; the same in every language. */
  label: string;
  width: number;
}

export type KeyDef = CharKeyDef | NamedKeyDef;

export interface KeyboardState {
  text: string;
  selectionStart: number;
  selectionEnd: number;
  shift: boolean;
  caps: boolean;
}

/** What the owner of the field has to do after a key press, besides taking the new text. */
export type KeyboardAction = 'enter' | 'tab' | 'hide' | null;

export interface KeyPressResult {
  state: KeyboardState;
  action: KeyboardAction;
}

const char = (plain: string, shifted = plain.toUpperCase()): CharKeyDef => ({ kind: 'char', id: plain, plain, shifted, width: 1 });
const named = (id: NamedKey, label: string, width: number): NamedKeyDef => ({ kind: 'named', id, label, width });
const chars = (plains: string) => [...plains].map((c) => char(c));

/** The five rows, top to bottom; widths are relative to a plain key. */
export const KEYBOARD_ROWS: readonly (readonly KeyDef[])[] = [
  [
    ...[...'1234567890-='].map((c, i) => char(c, '!@#$%^&*()_+'[i])),
    named('Back', 'Back', 1.4),
  ],
  [named('Tab', 'Tab', 1.1), ...chars('qwertyuiop'), char('[', '{'), char(']', '}'), char('\\', '|')],
  [named('Caps', 'Caps', 1.2), ...chars('asdfghjkl'), char(';', ':'), char("'", '"'), named('Enter', 'Enter', 1.4)],
  [named('Shift', 'Shift', 1.4), ...chars('zxcvbnm'), char(',', '<'), char('.', '>'), char('/', '?'), named('Shift', 'Shift', 1.4)],
  [named('Clear', 'Clear', 1.2), named('Left', '←', 1), named('Space', 'Space', 4), named('Right', '→', 1), named('Hide', 'Hide', 1.2)],
];

const KEYS: ReadonlyMap<string, KeyDef> = new Map(KEYBOARD_ROWS.flat().map((key) => [key.id, key]));

function isLetter(key: CharKeyDef): boolean {
  return /^[a-z]$/.test(key.plain);
}

/** The character a key types with the given Shift and Caps state. */
export function typedCharacter(key: CharKeyDef, shift: boolean, caps: boolean): string {
  if (isLetter(key)) return shift !== caps ? key.shifted : key.plain;
  return shift ? key.shifted : key.plain;
}

/** The face text of a key with the given Shift and Caps state. */
export function keyFace(key: KeyDef, shift: boolean, caps: boolean): string {
  return key.kind === 'char' ? typedCharacter(key, shift, caps) : key.label;
}

/** The definition of a key id ("a", "1", "Shift", …); throws for an id that is on no key. */
export function findKey(id: string): KeyDef {
  const key = KEYS.get(id);
  if (key) return key;
  throw new Error(`Unknown keyboard key: ${JSON.stringify(id)}`);
}

function clampSelection(state: KeyboardState): { start: number; end: number } {
  const clamp = (n: number) => Math.min(Math.max(Number.isFinite(n) ? Math.trunc(n) : state.text.length, 0), state.text.length);
  const a = clamp(state.selectionStart);
  const b = clamp(state.selectionEnd);
  return { start: Math.min(a, b), end: Math.max(a, b) };
}

function replaceSelection(state: KeyboardState, start: number, end: number, insert: string): KeyboardState {
  const text = state.text.slice(0, start) + insert + state.text.slice(end);
  const caret = start + insert.length;
  return { ...state, text, selectionStart: caret, selectionEnd: caret };
}

function collapse(state: KeyboardState, caret: number): KeyboardState {
  return { ...state, selectionStart: caret, selectionEnd: caret };
}

/** Applies one key press (a key id or definition) to the field and the keyboard's state. */
export function pressKey(state: KeyboardState, pressed: string | KeyDef): KeyPressResult {
  const key = typeof pressed === 'string' ? findKey(pressed) : pressed;
  const { start, end } = clampSelection(state);
  const none = (next: KeyboardState): KeyPressResult => ({ state: next, action: null });

  if (key.kind === 'char') {
    const typed = typedCharacter(key, state.shift, state.caps);
    return none({ ...replaceSelection(state, start, end, typed), shift: false });
  }
  switch (key.id) {
    case 'Space':
      return none({ ...replaceSelection(state, start, end, ' '), shift: false });
    case 'Back':
      if (start !== end) return none(replaceSelection(state, start, end, ''));
      return none(start === 0 ? collapse(state, 0) : replaceSelection(state, start - 1, start, ''));
    case 'Clear':
      return none({ ...state, text: '', selectionStart: 0, selectionEnd: 0 });
    case 'Left':
      return none(collapse(state, start !== end ? start : Math.max(start - 1, 0)));
    case 'Right':
      return none(collapse(state, start !== end ? end : Math.min(end + 1, state.text.length)));
    case 'Shift':
      return none({ ...state, shift: !state.shift });
    case 'Caps':
      return none({ ...state, caps: !state.caps });
    case 'Enter':
      return { state, action: 'enter' };
    case 'Tab':
      return { state, action: 'tab' };
    case 'Hide':
      return { state, action: 'hide' };
  }
}

/** Presses the keys one after another; the action is the last key's. */
export function pressKeys(state: KeyboardState, keys: readonly string[]): KeyPressResult {
  return keys.reduce<KeyPressResult>((result, key) => pressKey(result.state, key), { state, action: null });
}

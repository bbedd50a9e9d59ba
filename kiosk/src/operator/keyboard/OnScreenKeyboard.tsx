// On-screen keyboard for the operator's text fields (the login screen, the
// settings panel's sign-in), for kiosks without a physical keyboard.
//
// Usage: keep the field controlled and give the keyboard its input element:
//
//   const ref = useRef<HTMLInputElement>(null);
//   <input ref={ref} value={text} onChange={(e) => setText(e.target.value)} inputMode="none" />
//   {shown && <OnScreenKeyboard inputRef={ref} value={text} onChange={setText}
//                               onEnter={next} onHide={() => setShown(false)} />}
//
// The keys type at the input's caret (replacing its selection) and put the
// caret back after the new text; pressing a key never takes the focus from the
// field. Enter, Tab and Hide only call the owner (Tab falls back to `onEnter`).
// The sheet lies across the bottom of the nearest positioned ancestor, which
// should be the screen. Key faces are the same in every language. What each
// key does is defined in keyboardModel.ts.

import { useLayoutEffect, useRef, useState, type MouseEvent, type RefObject } from 'react';
import { KEYBOARD_ROWS, keyFace, pressKey, type KeyDef } from './keyboardModel';
import styles from './OnScreenKeyboard.module.css';

export interface OnScreenKeyboardProps {
  /** The input the keys type into; its caret and selection are read and set. */
  inputRef: RefObject<HTMLInputElement | null>;
  /** The field's current text. */
  value: string;
  /** Receives the field's new text. */
  onChange(value: string): void;
  /** The Enter key. */
  onEnter(): void;
  /** The Tab key; `onEnter` when not given. */
  onTab?(): void;
  /** The Hide key. */
  onHide(): void;
}

const keepFocus = (event: MouseEvent) => event.preventDefault();

export function OnScreenKeyboard({ inputRef, value, onChange, onEnter, onTab, onHide }: OnScreenKeyboardProps) {
  const [modifiers, setModifiers] = useState({ shift: false, caps: false });
  const pendingCaret = useRef<{ start: number; end: number } | null>(null);

  // Once the new text is in the input, put the caret where the key left it.
  useLayoutEffect(() => {
    const input = inputRef.current;
    const caret = pendingCaret.current;
    if (!input || !caret) return;
    pendingCaret.current = null;
    const length = input.value.length;
    input.setSelectionRange(Math.min(caret.start, length), Math.min(caret.end, length));
  });

  const press = (key: KeyDef) => {
    const input = inputRef.current;
    const start = input?.selectionStart ?? value.length;
    const end = input?.selectionEnd ?? start;
    const { state, action } = pressKey({ text: value, selectionStart: start, selectionEnd: end, ...modifiers }, key);
    if (state.shift !== modifiers.shift || state.caps !== modifiers.caps) setModifiers({ shift: state.shift, caps: state.caps });
    const caret = { start: state.selectionStart, end: state.selectionEnd };
    if (state.text !== value) {
      pendingCaret.current = caret;
      onChange(state.text);
    } else if (input && (caret.start !== start || caret.end !== end)) {
      input.setSelectionRange(caret.start, caret.end);
    }
    if (action === 'enter') onEnter();
    else if (action === 'tab') (onTab ?? onEnter)();
    else if (action === 'hide') onHide();
  };

  return (
    <div className={styles.sheet} role="group" aria-label="Keyboard" data-testid="on-screen-keyboard" onMouseDown={keepFocus}>
      {KEYBOARD_ROWS.map((row, r) => (
        <div className={styles.row} key={r}>
          {row.map((key, k) => {
            const on = (key.id === 'Shift' && modifiers.shift) || (key.id === 'Caps' && modifiers.caps);
            const classes = [styles.key, key.kind === 'named' ? styles.named : '', on ? styles.on : ''].filter(Boolean).join(' ');
            return (
              <button
                key={k}
                type="button"
                tabIndex={-1}
                className={classes}
                style={{ ['--w' as string]: key.width }}
                data-key={key.id}
                aria-pressed={key.id === 'Shift' || key.id === 'Caps' ? on : undefined}
                onMouseDown={keepFocus}
                onClick={() => press(key)}
              >
                {keyFace(key, modifiers.shift, modifiers.caps)}
              </button>
            );
          })}
        </div>
      ))}
    </div>
  );
}

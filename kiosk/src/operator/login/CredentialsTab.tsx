// The sign-in card's credentials tab: ID (always lower-case), password,
// remember box and the Login button. The on-screen keyboard is drawn by the
// card's owner; this tab only says which field is being typed into.

import { useRef, useState, type FormEvent, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useAuthStore } from '../../frame/stores/authStore';
import { useTranslate } from '../../frame/stores/languageStore';
import { OnScreenKeyboard } from '../keyboard/OnScreenKeyboard';
import styles from './LoginScreen.module.css';

export const REMEMBER_LOGIN_KEY = 'login_remember';

export type CredentialField = 'id' | 'password';

function readRemember(): boolean {
  try {
    return localStorage.getItem(REMEMBER_LOGIN_KEY) === 'true';
  } catch {
    return false;
  }
}

function writeRemember(remember: boolean): void {
  try {
    localStorage.setItem(REMEMBER_LOGIN_KEY, String(remember));
  } catch (error) {
    console.warn('[Login] Could not save the remember choice:', error);
  }
}

export interface CredentialsTabProps {
  /** Whether fields open the on-screen keyboard (not inside the Android shell, which has its own). */
  withKeyboard: boolean;
  /** The field the on-screen keyboard types into, or null while it is hidden. */
  keyboardField: CredentialField | null;
  onKeyboardFieldChange(field: CredentialField | null): void;
  /** Where the on-screen keyboard is drawn: an element covering the screen, outside the sliding card. */
  keyboardHost: HTMLElement | null;
}

export function CredentialsTab({ withKeyboard, keyboardField, onKeyboardFieldChange, keyboardHost }: CredentialsTabProps) {
  const tr = useTranslate();
  const isLoading = useAuthStore((s) => s.isLoading);
  const [id, setIdText] = useState('');
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(readRemember);
  const idRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);

  const setId = (text: string) => setIdText(text.toLowerCase());

  const openKeyboard = (field: CredentialField) => {
    if (withKeyboard) onKeyboardFieldChange(field);
  };
  const hideKeyboard = () => {
    (keyboardField === 'id' ? idRef : passwordRef).current?.blur();
    onKeyboardFieldChange(null);
  };
  const nextField = () => {
    if (keyboardField === 'id') passwordRef.current?.focus();
    else hideKeyboard();
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    const { isLoading: busy, login, setErrorCode } = useAuthStore.getState();
    if (busy) return;
    const email = id.trim().toLowerCase();
    if (!email || !password) {
      setErrorCode('MISSING_FIELDS');
      return;
    }
    if (keyboardField) hideKeyboard();
    if (await login(email, password)) writeRemember(remember);
  };

  const fieldProps = (field: CredentialField, ref: RefObject<HTMLInputElement | null>) => ({
    ref,
    inputMode: withKeyboard ? ('none' as const) : undefined,
    onFocus: () => openKeyboard(field),
    onClick: () => openKeyboard(field),
    className: keyboardField === field ? `${styles.input} ${styles.inputActive}` : styles.input,
  });

  const keyboardTarget = keyboardField === 'id' ? { ref: idRef, value: id, onChange: setId } : { ref: passwordRef, value: password, onChange: setPassword };

  return (
    <form className={styles.form} onSubmit={submit} noValidate>
      <label className={styles.label}>
        <span>{tr('LOGIN_ID')}</span>
        <input
          {...fieldProps('id', idRef)}
          type="text"
          name="username"
          value={id}
          placeholder={tr('LOGIN_ID_PLACEHOLDER')}
          autoCapitalize="none"
          autoCorrect="off"
          autoComplete="off"
          spellCheck={false}
          data-testid="login-id"
          onChange={(e) => setId(e.target.value)}
        />
      </label>
      <label className={styles.label}>
        <span>{tr('LOGIN_PW')}</span>
        <input
          {...fieldProps('password', passwordRef)}
          type="password"
          name="password"
          value={password}
          placeholder={tr('LOGIN_PW_PLACEHOLDER')}
          autoComplete="off"
          data-testid="login-password"
          onChange={(e) => setPassword(e.target.value)}
        />
      </label>
      <label className={styles.remember}>
        <input type="checkbox" checked={remember} data-testid="login-remember" onChange={(e) => setRemember(e.target.checked)} />
        <span>{tr('LOGIN_REMEMBER')}</span>
      </label>
      <button type="submit" className={styles.submit} disabled={isLoading} data-testid="login-submit">
        {isLoading ? tr('LOGIN_IN_PROGRESS') : tr('LOGIN_BUTTON')}
      </button>
      {keyboardField &&
        keyboardHost &&
        createPortal(
          <OnScreenKeyboard
            inputRef={keyboardTarget.ref}
            value={keyboardTarget.value}
            onChange={keyboardTarget.onChange}
            onEnter={nextField}
            onHide={hideKeyboard}
          />,
          keyboardHost,
        )}
    </form>
  );
}

// The operator check shown in place of the settings panel while an account is
// signed in: the account's password, typed on the on-screen keyboard (the
// system keyboard inside the Android shell) and verified by the back end, or
// on the kiosk itself while the back end cannot be reached (operatorGate.ts).
// A wrong answer shows the login error text and, after repeated ones, the
// confirm button waits with a countdown. The password lives only in this
// view's state and is emptied after every try.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { getPlatform } from '../../backend/deviceIdentity';
import { useTranslate } from '../../frame/stores/languageStore';
import { OnScreenKeyboard } from '../keyboard/OnScreenKeyboard';
import { loginErrorText } from '../login/loginErrors';

import { GATE_NEEDS_BACKEND, useGateAttempts, verifyOperatorPassword } from './operatorGate';

/**
 * A refused password reads as the panel's own sign-in text, an unreachable back
 * end with nothing on the kiosk to check against as the panel's own text; other
 * failures as on the login screen.
 */
function gateErrorText(code: string, t: (key: string) => string): string {
  if (code === 'AUTH_FAILED') return t('SETTINGS_LOGIN_ERROR_AUTH_FAILED');
  if (code === GATE_NEEDS_BACKEND) return t('SETTINGS_GATE_NEEDS_SERVER');
  return loginErrorText(code, t);
}
import styles from './SettingsPanel.module.css';

export interface PasswordGateProps {
  /** The signed-in account's e-mail address. */
  email: string;
  /** The password was right. */
  onPass(): void;
  onCancel(): void;
}

const secondsUntil = (time: number) => Math.max(0, Math.ceil((time - Date.now()) / 1000));

/** Whole seconds until a try is allowed again, redrawn while waiting. */
function useWaitSeconds(): number {
  const retryAt = useGateAttempts((s) => s.retryAt);
  const [seconds, setSeconds] = useState(() => secondsUntil(retryAt));
  useEffect(() => {
    setSeconds(secondsUntil(retryAt));
    if (retryAt <= Date.now()) return;
    const timer = setInterval(() => {
      const left = secondsUntil(retryAt);
      setSeconds(left);
      if (left === 0) clearInterval(timer);
    }, 250);
    return () => clearInterval(timer);
  }, [retryAt]);
  return seconds;
}

export function PasswordGate({ email, onPass, onCancel }: PasswordGateProps) {
  const t = useTranslate();
  const [password, setPassword] = useState('');
  const [errorCode, setErrorCode] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [keyboardShown, setKeyboardShown] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const mounted = useRef(true);
  const withKeyboard = getPlatform() !== 'ANDROID';
  const waitSeconds = useWaitSeconds();

  useEffect(() => {
    mounted.current = true;
    inputRef.current?.focus();
    return () => {
      mounted.current = false;
    };
  }, []);

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (checking || waitSeconds > 0) return;
    if (!password) {
      setErrorCode('MISSING_FIELDS');
      return;
    }
    setChecking(true);
    setErrorCode(null);
    const outcome = await verifyOperatorPassword(email, password);
    if (!mounted.current) return;
    setChecking(false);
    setPassword('');
    if (outcome.ok) onPass();
    else setErrorCode(outcome.errorCode);
  };

  const hideKeyboard = () => {
    inputRef.current?.blur();
    setKeyboardShown(false);
  };

  const confirmLabel = checking
    ? t('PLEASE_WAIT_DOTS')
    : waitSeconds > 0
      ? `${t('CONFIRM')} (${waitSeconds}s)`
      : t('CONFIRM');

  return (
    <div className={styles.gate} data-testid="password-gate">
      <form className={`${styles.card} ${styles.gateCard}`} onSubmit={submit} noValidate>
        <h2 className={styles.cardTitle}>{t('SETTINGS_ENTER_PW')}</h2>
        <div className={styles.gateField}>
          <span className={styles.fieldLabel}>ID</span>
          <span className={styles.gateEmail} data-testid="gate-email">
            {email || '-'}
          </span>
        </div>
        <label className={styles.gateField}>
          <span className={styles.fieldLabel}>{t('LOGIN_PW')}</span>
          <input
            ref={inputRef}
            className={keyboardShown ? `${styles.input} ${styles.inputActive}` : styles.input}
            type="password"
            name="operator-password"
            autoComplete="off"
            inputMode={withKeyboard ? 'none' : undefined}
            placeholder={t('LOGIN_PW_PLACEHOLDER')}
            value={password}
            data-testid="gate-password"
            onFocus={() => withKeyboard && setKeyboardShown(true)}
            onClick={() => withKeyboard && setKeyboardShown(true)}
            onChange={(e) => setPassword(e.target.value)}
          />
        </label>
        <p className={styles.gateError} role={errorCode ? 'alert' : undefined} data-testid="gate-error">
          {errorCode ? gateErrorText(errorCode, t) : ''}
        </p>
        <div className={styles.buttonPair}>
          <button type="button" className={styles.secondaryButton} data-testid="gate-cancel" onClick={onCancel}>
            {t('SETTINGS_RESET_CONFIRM_CANCEL')}
          </button>
          <button
            type="submit"
            className={styles.primaryButton}
            disabled={checking || waitSeconds > 0}
            data-testid="gate-confirm"
          >
            {confirmLabel}
          </button>
        </div>
      </form>
      {keyboardShown && (
        <OnScreenKeyboard
          inputRef={inputRef}
          value={password}
          onChange={setPassword}
          onEnter={() => void submit()}
          onTab={hideKeyboard}
          onHide={hideKeyboard}
        />
      )}
    </div>
  );
}

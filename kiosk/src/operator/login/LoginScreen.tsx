// The operator login screen "/login". What it shows follows the auth store:
// - not signed in: the sign-in card (credentials or QR code);
// - signed in with the presets not loaded yet: the bare backdrop while they load,
//   and when they cannot be loaded, the failure with a retry and a sign-out, so
//   that the screen is never a dead end;
// - signed in, the device without a preset and presets to choose from: the
//   preset picker (back signs out again);
// - signed in otherwise: straight on to the standby screen, replacing this one.
// A sign-in by either tab therefore always passes through these rules.

import { useEffect, useState } from 'react';
import { useLocation } from 'wouter';
import { getPlatform } from '../../backend/deviceIdentity';
import { PinkBackdrop } from '../../frame/layout/PinkBackdrop';
import { authReady, useAuthStore, type AuthState } from '../../frame/stores/authStore';
import { useTranslate } from '../../frame/stores/languageStore';
import { PresetPicker } from '../presets/PresetPicker';
import { CredentialsTab, type CredentialField } from './CredentialsTab';
import { loginErrorText } from './loginErrors';
import { QrTab } from './QrTab';
import styles from './LoginScreen.module.css';

export type LoginView = 'waiting' | 'loading-presets' | 'preset-picker' | 'leave' | 'sign-in';

/** Which of its views the screen shows for an auth record (once the stored sign-in is loaded). */
export function loginViewFor(auth: Pick<AuthState, 'token' | 'device' | 'availablePresets'>): LoginView {
  if (!auth.token || !auth.device) return 'sign-in';
  if (auth.availablePresets === null) return 'loading-presets';
  if (!auth.device.presetId && auth.availablePresets.length > 0) return 'preset-picker';
  return 'leave';
}

function useAuthLoaded(): boolean {
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    let current = true;
    void authReady().then(() => {
      if (current) setLoaded(true);
    });
    return () => {
      current = false;
    };
  }, []);
  return loaded;
}

type Tab = 'credentials' | 'qr';

const CloseIcon = () => (
  <svg viewBox="0 0 24 24" width="40" height="40" aria-hidden="true">
    <path d="M6 6l12 12M18 6 6 18" fill="none" stroke="currentColor" strokeWidth="2.6" strokeLinecap="round" />
  </svg>
);

const BackArrowIcon = () => (
  <svg viewBox="0 0 24 24" width="40" height="40" aria-hidden="true">
    <path d="M19 12H5M11 5l-7 7 7 7" fill="none" stroke="currentColor" strokeWidth="2.6" strokeLinecap="round" strokeLinejoin="round" />
  </svg>
);

function ErrorLine() {
  const tr = useTranslate();
  const errorCode = useAuthStore((s) => s.errorCode);
  return (
    <p className={styles.error} role={errorCode ? 'alert' : undefined} data-testid="login-error">
      {errorCode ? loginErrorText(errorCode, tr) : ''}
    </p>
  );
}

function SignInCard({ keyboardHost }: { keyboardHost: HTMLElement | null }) {
  const tr = useTranslate();
  const [, navigate] = useLocation();
  const [tab, setTab] = useState<Tab>('credentials');
  const [keyboardField, setKeyboardField] = useState<CredentialField | null>(null);
  const withKeyboard = getPlatform() !== 'ANDROID';
  const keyboardShown = tab === 'credentials' && keyboardField !== null;

  const showTab = (next: Tab) => {
    if (next !== 'credentials') setKeyboardField(null);
    setTab(next);
  };

  const tabButton = (id: Tab, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === id}
      className={tab === id ? `${styles.tab} ${styles.tabSelected}` : styles.tab}
      data-testid={`login-tab-${id}`}
      onClick={() => showTab(id)}
    >
      {label}
    </button>
  );

  return (
    <div className={keyboardShown ? `${styles.cardSlot} ${styles.cardRaised}` : styles.cardSlot}>
      <button
        type="button"
        className={styles.close}
        aria-label={keyboardShown ? tr('GO_BACK') : tr('CLOSE')}
        data-testid={keyboardShown ? 'login-hide-keyboard' : 'login-close'}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => (keyboardShown ? setKeyboardField(null) : navigate('/home'))}
      >
        {keyboardShown ? <BackArrowIcon /> : <CloseIcon />}
      </button>
      <section className={styles.card}>
        <img className={styles.logo} src="/images/brand/group-logo-pink.png" alt="VestOra" draggable={false} />
        <div className={styles.tabs} role="tablist">
          {tabButton('credentials', tr('LOGIN_BUTTON'))}
          {tabButton('qr', tr('QR_CODE'))}
        </div>
        <div className={styles.tabBody}>
          {/* Kept while the QR tab is shown, so that what was typed is still there on return. */}
          <div hidden={tab !== 'credentials'}>
            <CredentialsTab
              withKeyboard={withKeyboard}
              keyboardField={keyboardField}
              onKeyboardFieldChange={setKeyboardField}
              keyboardHost={keyboardHost}
            />
          </div>
          {tab === 'qr' && <QrTab />}
          <ErrorLine />
        </div>
      </section>
    </div>
  );
}

/** The account's presets could not be loaded: try again, or sign out and start over. */
function PresetsUnavailable({ onRetry, onSignOut }: { onRetry: () => void; onSignOut: () => void }) {
  const tr = useTranslate();
  return (
    <div className={styles.cardSlot}>
      <section className={styles.card} data-testid="login-presets-failed">
        <img className={styles.logo} src="/images/brand/group-logo-pink.png" alt="VestOra" draggable={false} />
        <p className={styles.error} role="alert">
          {tr('LOGIN_ERROR_NETWORK')}
        </p>
        <button type="button" className={styles.submit} data-testid="login-presets-retry" onClick={onRetry}>
          {tr('RETRY')}
        </button>
        <button type="button" className={styles.refresh} data-testid="login-presets-sign-out" onClick={onSignOut}>
          {tr('SETTINGS_LOGOUT')}
        </button>
      </section>
    </div>
  );
}

export function LoginScreen() {
  const [, navigate] = useLocation();
  const loaded = useAuthLoaded();
  const token = useAuthStore((s) => s.token);
  const device = useAuthStore((s) => s.device);
  const availablePresets = useAuthStore((s) => s.availablePresets);
  const [keyboardHost, setKeyboardHost] = useState<HTMLElement | null>(null);
  const view: LoginView = loaded ? loginViewFor({ token, device, availablePresets }) : 'waiting';
  const [presetsFailed, setPresetsFailed] = useState(false);

  useEffect(() => {
    if (view === 'leave') navigate('/', { replace: true });
    if (view !== 'loading-presets' || presetsFailed) return;
    let current = true;
    void useAuthStore
      .getState()
      .fetchAvailablePresets()
      .then((ok) => {
        if (current && !ok) setPresetsFailed(true);
      });
    return () => {
      current = false;
    };
  }, [view, navigate, presetsFailed]);

  const choosePreset = (presetId: string, presetName: string) => {
    const { isLoading, selectPreset } = useAuthStore.getState();
    if (!isLoading) void selectPreset(presetId, presetName);
  };

  return (
    <PinkBackdrop>
      <div className={styles.screen} ref={setKeyboardHost}>
        {view === 'sign-in' && <SignInCard keyboardHost={keyboardHost} />}
        {view === 'loading-presets' && presetsFailed && (
          <PresetsUnavailable onRetry={() => setPresetsFailed(false)} onSignOut={() => void useAuthStore.getState().logout()} />
        )}
        {view === 'preset-picker' && (
          <div className={styles.pickerSlot}>
            <PresetPicker
              presets={availablePresets}
              currentPresetId={device?.presetId}
              onChoose={choosePreset}
              onBack={() => void useAuthStore.getState().logout()}
            />
          </div>
        )}
      </div>
    </PinkBackdrop>
  );
}

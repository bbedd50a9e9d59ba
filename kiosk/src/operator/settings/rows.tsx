// The rows of the settings panel's cards that do more than flip a setting:
// software update, screen recording, reset and exit, and the account card.

import { useEffect, useState, type ReactNode } from 'react';
import { exitApplication } from '../../backend/deviceIdentity';
import { MessageDialog } from '../../frame/dialog/MessageDialog';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useAuthStore } from '../../frame/stores/authStore';
import { useTranslate } from '../../frame/stores/languageStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { useUpdateStore } from '../update/updateStore';
import { formatElapsed, toggleScreenRecording, useRecordingSeconds } from './screenRecording';
import styles from './SettingsPanel.module.css';

/** Volume the reset brings back. */
export const RESET_VOLUME = 50;

export function Row({ label, children, testId }: { label: ReactNode; children: ReactNode; testId?: string }) {
  return (
    <div className={styles.row} data-testid={testId}>
      <span className={styles.rowLabel}>{label}</span>
      <div className={styles.rowControl}>{children}</div>
    </div>
  );
}

/** Version shown, and the button that checks for a release or installs the one found. */
export function UpdateRow() {
  const t = useTranslate();
  const { currentVersion, availableUpdate, isChecking, isDownloading, downloadProgress } = useUpdateStore();

  useEffect(() => {
    void useUpdateStore.getState().loadCurrentVersion();
  }, []);

  const press = () => {
    const store = useUpdateStore.getState();
    if (store.availableUpdate) void store.installUpdate();
    else void store.checkUpdate(true);
  };

  const label = isChecking
    ? t('SETTINGS_UPDATE_CHECKING')
    : isDownloading
      ? `${downloadProgress}%`
      : availableUpdate
        ? t('SETTINGS_UPDATE_NOW')
        : t('SETTINGS_CHECK_UPDATE');

  return (
    <Row label={t('SETTINGS_UPDATE')} testId="row-update">
      <span className={styles.version} data-testid="update-version">
        v{currentVersion}
        {availableUpdate && <span className={styles.newVersion}> → v{availableUpdate.version}</span>}
      </span>
      <button
        type="button"
        className={styles.updateButton}
        disabled={isChecking || isDownloading}
        data-testid="update-button"
        onClick={press}
      >
        {isDownloading && <span className={styles.updateBar} style={{ width: `${downloadProgress}%` }} />}
        <span className={styles.updateLabel}>{label}</span>
      </button>
    </Row>
  );
}

const RecordIcon = () => (
  <svg viewBox="0 0 24 24" width="34" height="34" aria-hidden="true">
    <circle cx="12" cy="12" r="9" fill="none" stroke="currentColor" strokeWidth="2" />
    <circle cx="12" cy="12" r="4.5" fill="currentColor" />
  </svg>
);

const StopIcon = () => (
  <svg viewBox="0 0 24 24" width="34" height="34" aria-hidden="true">
    <rect x="6" y="6" width="12" height="12" rx="2" fill="currentColor" />
  </svg>
);

/** Starts and stops the screen recorder; while recording it is red and counts the time since the start. */
export function RecordingButton() {
  const t = useTranslate();
  const seconds = useRecordingSeconds();
  const [busy, setBusy] = useState(false);
  const recording = seconds !== null;

  const press = async () => {
    setBusy(true);
    try {
      await toggleScreenRecording();
    } finally {
      setBusy(false);
    }
  };

  return (
    <button
      type="button"
      className={recording ? `${styles.actionButton} ${styles.recording}` : styles.actionButton}
      disabled={busy}
      data-testid="record-button"
      onClick={() => void press()}
    >
      {recording ? <StopIcon /> : <RecordIcon />}
      <span>{recording ? `${t('SETTINGS_SCREEN_RECORD_STOP')} ${formatElapsed(seconds)}` : t('SETTINGS_SCREEN_RECORD_START')}</span>
    </button>
  );
}

/** "Reset Now" and "Exit App", each behind its question. */
export function ResetAndExit() {
  const t = useTranslate();
  const [dialog, setDialog] = useState<'reset' | 'exit' | null>(null);

  const reset = () => {
    useSoundStore.getState().setVolume(RESET_VOLUME);
    useSettingsStore.getState().resetSettings();
    setDialog(null);
  };
  const exit = () => {
    setDialog(null);
    void exitApplication();
  };

  return (
    <div className={styles.buttonPair}>
      <button type="button" className={styles.actionButton} data-testid="reset-button" onClick={() => setDialog('reset')}>
        {t('SETTINGS_RESET_DESC')}
      </button>
      <button type="button" className={styles.actionButton} data-testid="exit-button" onClick={() => setDialog('exit')}>
        {t('SETTINGS_KIOSK_OFF')}
      </button>
      <MessageDialog
        open={dialog === 'reset'}
        icon="warning"
        title={t('SETTINGS_RESET_CONFIRM_TITLE')}
        description={t('SETTINGS_RESET_CONFIRM_DESC')}
        cancelLabel={t('SETTINGS_RESET_CONFIRM_CANCEL')}
        onCancel={() => setDialog(null)}
        confirmLabel={t('SETTINGS_RESET_CONFIRM_OK')}
        onConfirm={reset}
      />
      <MessageDialog
        open={dialog === 'exit'}
        icon="exit"
        title={t('SETTINGS_QUIT_CONFIRM_TITLE')}
        description={t('SETTINGS_QUIT_CONFIRM_DESC')}
        cancelLabel={t('SETTINGS_RESET_CONFIRM_CANCEL')}
        onCancel={() => setDialog(null)}
        confirmLabel={t('SETTINGS_QUIT_CONFIRM_OK')}
        onConfirm={exit}
      />
    </div>
  );
}

export interface AccountCardProps {
  onManagePresets(): void;
  onLogout(): void;
}

/** The signed-in account: its e-mail, the device's preset, preset management and logout. */
export function AccountCard({ onManagePresets, onLogout }: AccountCardProps) {
  const t = useTranslate();
  const email = useAuthStore((s) => s.user?.email);
  const presetName = useAuthStore((s) => s.device?.presetName);

  return (
    <section className={styles.card} data-testid="account-card">
      <h2 className={styles.cardTitle}>{t('SETTINGS_ACCOUNT_INFO')}</h2>
      <div className={styles.accountField}>
        <span className={styles.fieldLabel}>ID</span>
        <span className={styles.fieldValue} data-testid="account-email">
          {email || '-'}
        </span>
      </div>
      <div className={styles.accountField}>
        <span className={styles.fieldLabel}>{t('SETTINGS_PRESET')}</span>
        <span className={styles.fieldValue} data-testid="account-preset">
          {presetName || '-'}
        </span>
      </div>
      <div className={styles.buttonTriple}>
        <button type="button" className={styles.actionButton} data-testid="manage-presets" onClick={onManagePresets}>
          {t('SETTINGS_MANAGE_PRESET')}
        </button>
        <button type="button" className={styles.actionButton} disabled data-testid="test-payment">
          {t('SETTINGS_TEST_PAYMENT')}
        </button>
        <button type="button" className={styles.actionButton} data-testid="logout" onClick={onLogout}>
          {t('SETTINGS_LOGOUT')}
        </button>
      </div>
    </section>
  );
}

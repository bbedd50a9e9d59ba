// The operator settings panel, drawn over the current screen while it is open.
//
// While an operator account is signed in, the panel first asks for that
// account's password (PasswordGate); with nobody signed in it opens at once,
// since the operator needs it to set the kiosk up. Once open: the options
// card, the account card while signed in, or the preset picker in their place.
// Every change takes effect at once through the shared stores. Leaving the
// screen beneath (logout, the inactivity return) closes the panel with it.

import { useEffect, useRef, useState } from 'react';
import { useLocation } from 'wouter';
import { CameraAlignmentView } from '../../capture/camera';
import { useSoundStore } from '../../frame/sound/soundStore';
import { msgKey } from '../../frame/i18n';
import { useAuthStore } from '../../frame/stores/authStore';
import { useTranslate } from '../../frame/stores/languageStore';
import { useSettingsStore, type KioskSettings, type SettingsStore } from '../../frame/stores/settingsStore';
import { PresetPicker } from '../presets/PresetPicker';
import { UpdateResultDialog } from '../update/UpdateDialogs';
import { CameraSelect, LanguageSelect, Switch, TimeoutChoice, VolumeSlider } from './controls';
import { PasswordGate } from './PasswordGate';
import { AccountCard, RecordingButton, ResetAndExit, Row, UpdateRow } from './rows';
import styles from './SettingsPanel.module.css';

const CloseIcon = () => (
  <svg viewBox="0 0 24 24" width="40" height="40" aria-hidden="true">
    <path d="M6 6l12 12M18 6 6 18" fill="none" stroke="currentColor" strokeWidth="2.6" strokeLinecap="round" />
  </svg>
);

/** The switch settings and their setters. */
const SWITCH_SETTERS = {
  isAutoWakeEnabled: 'setIsAutoWakeEnabled',
  isSkipStartEnabled: 'setIsSkipStartEnabled',
  highQualityImages: 'setHighQualityImages',
  faceFilterEnabled: 'setFaceFilterEnabled',
} as const satisfies Partial<Record<keyof KioskSettings, keyof SettingsStore>>;

/** A row whose only control is a switch for one kiosk setting. */
function SettingSwitchRow({ labelKey, field, name }: { labelKey: string; field: keyof typeof SWITCH_SETTERS; name: string }) {
  const t = useTranslate();
  const checked = useSettingsStore((s) => s[field]);
  const set = (value: boolean) => useSettingsStore.getState()[SWITCH_SETTERS[field]](value);
  return (
    <Row label={t(labelKey)} testId={`row-${name}`}>
      <Switch checked={checked} onChange={set} label={t(labelKey)} testId={`switch-${name}`} />
    </Row>
  );
}

function OptionsCard({ onViewCamera }: { onViewCamera(): void }) {
  const t = useTranslate();
  const settings = useSettingsStore();
  const isMuted = useSoundStore((s) => s.isMuted);
  const toggleMute = useSoundStore((s) => s.toggleMute);

  const setVoiceGuide = (on: boolean) => {
    settings.setIsVoiceGuideEnabled(on);
    if (!on) useSoundStore.getState().stopVoice();
  };

  return (
    <section className={styles.card} data-testid="options-card">
      <h2 className={styles.cardTitle}>{t('SETTINGS_OPTIONS')}</h2>
      <Row label={t('SETTINGS_LANGUAGE')} testId="row-language">
        <LanguageSelect />
      </Row>
      <Row label={t('SETTINGS_SOUND')} testId="row-sound">
        <Switch checked={!isMuted} onChange={() => toggleMute()} label={t('SETTINGS_SOUND')} testId="switch-sound" />
        <VolumeSlider label={t('SETTINGS_SOUND')} />
      </Row>
      <Row label={t('SETTINGS_VOICE_GUIDE')} testId="row-voice-guide">
        <Switch checked={settings.isVoiceGuideEnabled} onChange={setVoiceGuide} label={t('SETTINGS_VOICE_GUIDE')} testId="switch-voice-guide" />
      </Row>
      <SettingSwitchRow labelKey={msgKey('SETTINGS_AUTO_WAKE')} field="isAutoWakeEnabled" name="auto-wake" />
      <Row label={t('SETTINGS_AUTO_IDLE')} testId="row-auto-idle">
        <Switch checked={settings.autoIdleEnabled} onChange={settings.setAutoIdleEnabled} label={t('SETTINGS_AUTO_IDLE')} testId="switch-auto-idle" />
        <TimeoutChoice />
      </Row>
      <SettingSwitchRow labelKey={msgKey('SETTINGS_SKIP_START')} field="isSkipStartEnabled" name="skip-start" />
      <SettingSwitchRow labelKey={msgKey('SETTINGS_HIGH_QUALITY_IMAGES')} field="highQualityImages" name="high-quality" />
      <SettingSwitchRow labelKey={msgKey('SETTINGS_FACE_FILTER')} field="faceFilterEnabled" name="face-filter" />
      <Row label={t('SETTINGS_CAMERA')} testId="row-camera">
        <CameraSelect />
      </Row>
      <UpdateRow />
      <div className={styles.buttonPair}>
        <button type="button" className={styles.actionButton} data-testid="camera-view-button" onClick={onViewCamera}>
          {t('CAMERA_CALIBRATION_BTN')}
        </button>
        <RecordingButton />
      </div>
      <ResetAndExit />
    </section>
  );
}

export interface SettingsPanelProps {
  onClose(): void;
}

export function SettingsPanel({ onClose }: SettingsPanelProps) {
  const t = useTranslate();
  const [path, navigate] = useLocation();
  const isLoggedIn = useAuthStore((s) => s.isLoggedIn);
  const email = useAuthStore((s) => s.user?.email ?? '');
  const [unlocked, setUnlocked] = useState(false);
  const [pickerShown, setPickerShown] = useState(false);
  const [alignmentShown, setAlignmentShown] = useState(false);
  const openedOn = useRef(path);

  useEffect(() => {
    if (path !== openedOn.current) onClose();
  }, [path, onClose]);

  const managePresets = async () => {
    await useAuthStore.getState().fetchAvailablePresets();
    setPickerShown(true);
  };
  const choosePreset = async (presetId: string, presetName: string) => {
    if (await useAuthStore.getState().selectPreset(presetId, presetName)) setPickerShown(false);
  };
  const logout = async () => {
    await useAuthStore.getState().logout();
    navigate('/login');
  };

  const gated = isLoggedIn && !unlocked;
  return (
    <div className={styles.layer} data-testid="settings-panel">
      {gated ? (
        <PasswordGate email={email} onPass={() => setUnlocked(true)} onCancel={onClose} />
      ) : (
        <div className={styles.scroller}>
          <div className={styles.column}>
            {pickerShown ? (
              <PickerInPanel onChoose={choosePreset} onBack={() => setPickerShown(false)} />
            ) : (
              <>
                <button type="button" className={styles.close} aria-label={t('CLOSE')} data-testid="settings-close" onClick={onClose}>
                  <CloseIcon />
                </button>
                <OptionsCard onViewCamera={() => setAlignmentShown(true)} />
                {isLoggedIn && <AccountCard onManagePresets={() => void managePresets()} onLogout={() => void logout()} />}
              </>
            )}
          </div>
          <UpdateResultDialog />
        </div>
      )}
      {!gated && alignmentShown && <CameraAlignmentView onClose={() => setAlignmentShown(false)} />}
    </div>
  );
}

function PickerInPanel({ onChoose, onBack }: { onChoose(id: string, name: string): void; onBack(): void }) {
  const presets = useAuthStore((s) => s.availablePresets);
  const currentPresetId = useAuthStore((s) => s.device?.presetId ?? null);
  return <PresetPicker presets={presets} currentPresetId={currentPresetId} onChoose={onChoose} onBack={onBack} />;
}

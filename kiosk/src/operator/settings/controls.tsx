// The settings panel's controls: switch, language and camera drop-downs,
// volume slider and the idle-timeout choice.

import { useEffect, useLayoutEffect, useRef, useState, type ChangeEvent } from 'react';
import { buildCameraOptions, listCameraDevices, releaseGlobalCameraStream, type CameraOption } from '../../capture/camera';
import { findLanguage } from '../../frame/i18n';
import { CaretIcon, CheckIcon } from '../../frame/layout/icons';
import { LanguageList, useCloseOutside } from '../../frame/layout/LanguageList';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useLanguageStore, useTranslate } from '../../frame/stores/languageStore';
import { AUTO_IDLE_TIMEOUT_CHOICES, useSettingsStore } from '../../frame/stores/settingsStore';
import styles from './SettingsPanel.module.css';

export interface SwitchProps {
  checked: boolean;
  onChange(checked: boolean): void;
  label: string;
  testId?: string;
}

export function Switch({ checked, onChange, label, testId }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className={checked ? `${styles.switch} ${styles.switchOn}` : styles.switch}
      data-testid={testId}
      onClick={() => onChange(!checked)}
    >
      <span className={styles.knob} />
    </button>
  );
}

export function LanguageSelect() {
  const language = useLanguageStore((s) => s.language);
  const [open, setOpen] = useState(false);
  const root = useCloseOutside(open, () => setOpen(false));

  return (
    <div className={styles.dropdown} ref={root}>
      <button
        type="button"
        className={styles.dropdownButton}
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="language-select"
        onClick={() => setOpen((o) => !o)}
      >
        <span>{findLanguage(language).name}</span>
        <CaretIcon size={28} />
      </button>
      {open && (
        <LanguageList
          classes={{ list: styles.dropdownList, row: styles.dropdownRow, current: styles.dropdownCurrent }}
          checkSize={28}
          onChosen={() => setOpen(false)}
        />
      )}
    </div>
  );
}

/**
 * Stores the operator's camera; a different camera than before gives the
 * shared stream back, so every open camera view opens the new one.
 */
export function chooseCamera(option: CameraOption): void {
  const settings = useSettingsStore.getState();
  const changed = option.deviceId !== settings.selectedCameraId;
  settings.setSelectedCameraId(option.deviceId);
  settings.setSelectedCameraLabel(option.label);
  if (changed) releaseGlobalCameraStream();
}

/** The camera drop-down: the default camera, then the cameras connected when the panel opened. */
export function CameraSelect() {
  const t = useTranslate();
  const selectedCameraId = useSettingsStore((s) => s.selectedCameraId);
  const [devices, setDevices] = useState<MediaDeviceInfo[]>([]);
  const [open, setOpen] = useState(false);
  const root = useCloseOutside(open, () => setOpen(false));

  useEffect(() => {
    let current = true;
    void listCameraDevices().then((listed) => {
      if (current) setDevices(listed);
    });
    return () => {
      current = false;
    };
  }, []);

  const options = buildCameraOptions(devices, t('DEFAULT_CAMERA'), t('SETTINGS_CAMERA'));
  const shown = options.find((option) => option.deviceId === selectedCameraId) ?? options[0];
  const choose = (option: CameraOption) => {
    useSoundStore.getState().playClick();
    chooseCamera(option);
    setOpen(false);
  };

  return (
    <div className={styles.dropdown} ref={root}>
      <button
        type="button"
        className={`${styles.dropdownButton} ${styles.cameraButton}`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={t('SETTINGS_CAMERA')}
        data-testid="camera-select"
        onClick={() => setOpen((o) => !o)}
      >
        <span className={styles.cameraName}>{shown.label}</span>
        <CaretIcon size={28} />
      </button>
      {open && (
        <ul className={`${styles.dropdownList} ${styles.cameraList}`} role="menu" data-testid="camera-list">
          {options.map((option) => {
            const current = option === shown;
            return (
              <li
                key={option.deviceId ?? ''}
                role="menuitemradio"
                aria-checked={current}
                tabIndex={0}
                className={current ? `${styles.dropdownRow} ${styles.dropdownCurrent}` : styles.dropdownRow}
                onClick={() => choose(option)}
                onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && choose(option)}
              >
                <span className={styles.cameraName}>{option.label}</span>
                {current && <CheckIcon size={28} />}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

/**
 * Master volume 0 to 100. The thumb follows the finger; the store gets the
 * value only when the finger is lifted (or a key released), so the sound
 * changes once, at the end of the drag.
 */
export function VolumeSlider({ label }: { label: string }) {
  const volume = useSoundStore((s) => s.volume);
  const isMuted = useSoundStore((s) => s.isMuted);
  const [dragged, setDragged] = useState<number | null>(null);
  const draggedRef = useRef<number | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  const follow = (event: ChangeEvent<HTMLInputElement>) => {
    if (event.nativeEvent.type === 'change') return; // the release, committed below
    draggedRef.current = Number(event.target.value);
    setDragged(draggedRef.current);
  };
  const commit = () => {
    const value = draggedRef.current;
    if (value === null) return;
    draggedRef.current = null;
    setDragged(null);
    useSoundStore.getState().setVolume(value);
  };

  // The native change event marks the release wherever the finger was lifted.
  useEffect(() => {
    const input = inputRef.current;
    input?.addEventListener('change', commit);
    return () => input?.removeEventListener('change', commit);
  }, []);

  const shown = dragged ?? volume;
  return (
    <input
      ref={inputRef}
      type="range"
      min={0}
      max={100}
      step={1}
      value={shown}
      aria-label={label}
      className={isMuted ? `${styles.slider} ${styles.dimmed}` : styles.slider}
      style={{ ['--fill' as string]: `${shown}%` }}
      data-testid="volume-slider"
      onChange={follow}
      onPointerUp={commit}
      onTouchEnd={commit}
      onMouseUp={commit}
      onKeyUp={commit}
      onBlur={commit}
    />
  );
}

/** Height of one entry of the timeout list, and how many show at once. */
export const TIMEOUT_ROW_PX = 88;
export const TIMEOUT_ROWS_SHOWN = 5;

/** The idle-timeout button and its list, centred on the current value; dimmed and shut while auto idle is off. */
export function TimeoutChoice() {
  const enabled = useSettingsStore((s) => s.autoIdleEnabled);
  const timeout = useSettingsStore((s) => s.autoIdleTimeout);
  const setAutoIdleTimeout = useSettingsStore((s) => s.setAutoIdleTimeout);
  const [listOpen, setListOpen] = useState(false);
  const open = listOpen && enabled;
  const listRef = useRef<HTMLUListElement>(null);
  const timeoutRef = useRef(timeout);
  timeoutRef.current = timeout;
  const root = useCloseOutside(open, () => setListOpen(false));

  useEffect(() => {
    if (!enabled) setListOpen(false);
  }, [enabled]);

  useLayoutEffect(() => {
    const list = listRef.current;
    if (!open || !list) return;
    // Only on opening: the operator scrolls freely afterwards.
    const choices: readonly number[] = AUTO_IDLE_TIMEOUT_CHOICES;
    const index = Math.max(0, choices.indexOf(timeoutRef.current));
    list.scrollTop = Math.max(0, index * TIMEOUT_ROW_PX - ((TIMEOUT_ROWS_SHOWN - 1) * TIMEOUT_ROW_PX) / 2);
  }, [open]);

  return (
    <div className={styles.dropdown} ref={root}>
      <button
        type="button"
        className={enabled ? styles.timeoutButton : `${styles.timeoutButton} ${styles.dimmed}`}
        disabled={!enabled}
        aria-haspopup="listbox"
        aria-expanded={open}
        data-testid="timeout-button"
        onClick={() => setListOpen((o) => !o)}
      >
        {timeout}s
      </button>
      {open && (
        <ul
          ref={listRef}
          className={styles.timeoutList}
          role="listbox"
          style={{ height: TIMEOUT_ROW_PX * TIMEOUT_ROWS_SHOWN }}
          data-testid="timeout-list"
        >
          {AUTO_IDLE_TIMEOUT_CHOICES.map((seconds) => {
            const current = seconds === timeout;
            return (
              <li key={seconds} role="presentation" style={{ height: TIMEOUT_ROW_PX }}>
                <button
                  type="button"
                  role="option"
                  aria-selected={current}
                  className={current ? `${styles.timeoutRow} ${styles.timeoutCurrent}` : styles.timeoutRow}
                  data-seconds={seconds}
                  onClick={() => {
                    setAutoIdleTimeout(seconds);
                    setListOpen(false);
                  }}
                >
                  {seconds}s
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

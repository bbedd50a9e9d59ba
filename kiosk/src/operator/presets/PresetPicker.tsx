// The preset picker: the account's presets, newest first, for choosing the one
// this kiosk uses. Shared by the login screen and the settings panel; each
// owner decides what choosing and going back mean.

import type { AuthPreset } from '../../frame/stores/authStore';
import { useTranslate } from '../../frame/stores/languageStore';
import styles from './PresetPicker.module.css';

export interface PresetPickerProps {
  /** The account's presets; null or empty shows the empty notice. */
  presets: readonly AuthPreset[] | null | undefined;
  /** The device's current preset, drawn outlined. */
  currentPresetId?: string | null;
  /** A row was chosen: the preset's id and its name as shown (the default name when it has none). */
  onChoose(presetId: string, presetName: string): void;
  /** The back button. */
  onBack(): void;
}

function createdTime(createdAt: string): number {
  const time = /^\d+$/.test(createdAt) ? Number(createdAt) : Date.parse(createdAt);
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

/** The presets newest `createdAt` first; presets without a readable date go last, in their given order. */
export function sortPresetsNewestFirst(presets: readonly AuthPreset[]): AuthPreset[] {
  return presets
    .map((preset, index) => ({ preset, index, time: createdTime(String(preset.createdAt ?? '')) }))
    .sort((a, b) => (a.time === b.time ? a.index - b.index : b.time > a.time ? 1 : -1))
    .map(({ preset }) => preset);
}

export function PresetPicker({ presets, currentPresetId, onChoose, onBack }: PresetPickerProps) {
  const tr = useTranslate();
  const rows = presets ? sortPresetsNewestFirst(presets) : [];
  const defaultName = tr('PRESET_DEFAULT_NAME');

  return (
    <section className={styles.card} aria-labelledby="preset-picker-title" data-testid="preset-picker">
      <header className={styles.header}>
        <button type="button" className={styles.back} aria-label={tr('GO_BACK')} data-testid="preset-back" onClick={onBack}>
          <img src="/images/shared/icons/back-pink.png" alt="" draggable={false} />
        </button>
        <h2 id="preset-picker-title" className={styles.title}>
          {tr('PRESET_SELECT_TITLE')}
        </h2>
      </header>
      {rows.length === 0 ? (
        <p className={styles.empty}>{tr('PRESET_EMPTY')}</p>
      ) : (
        <ul className={styles.list}>
          {rows.map((preset) => {
            const name = preset.name?.trim() ? preset.name : defaultName;
            const current = currentPresetId != null && preset.id === currentPresetId;
            return (
              <li key={preset.id}>
                <button
                  type="button"
                  className={current ? `${styles.row} ${styles.current}` : styles.row}
                  aria-current={current ? 'true' : undefined}
                  data-preset-id={preset.id}
                  onClick={() => onChoose(preset.id, name)}
                >
                  <span className={styles.name}>{name}</span>
                  <svg className={styles.arrow} viewBox="0 0 24 24" width="36" height="36" aria-hidden="true">
                    <path d="m9 5 7 7-7 7" fill="none" stroke="currentColor" strokeWidth="2.4" strokeLinecap="round" strokeLinejoin="round" />
                  </svg>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

// Kiosk settings: the operator-tunable behaviour of the kiosk, persisted
// whole under "vestora-settings-storage".

import { create } from 'zustand';
import { isText, persisted } from './persisted';

export const AUTO_IDLE_TIMEOUT_CHOICES = [30, 60, 90, 120, 150, 180, 240, 300, 600] as const;

export interface KioskSettings {
  isAutoWakeEnabled: boolean;
  isSkipStartEnabled: boolean;
  autoIdleEnabled: boolean;
  /** Seconds without input before the kiosk returns to standby. */
  autoIdleTimeout: number;
  highQualityImages: boolean;
  faceFilterEnabled: boolean;
  isVoiceGuideEnabled: boolean;
  selectedCameraId: string | null;
  selectedCameraLabel: string | null;
}

export interface SettingsStore extends KioskSettings {
  setIsAutoWakeEnabled(value: boolean): void;
  setIsSkipStartEnabled(value: boolean): void;
  setAutoIdleEnabled(value: boolean): void;
  setAutoIdleTimeout(seconds: number): void;
  setHighQualityImages(value: boolean): void;
  setFaceFilterEnabled(value: boolean): void;
  setIsVoiceGuideEnabled(value: boolean): void;
  setSelectedCameraId(id: string | null): void;
  setSelectedCameraLabel(label: string | null): void;
  resetSettings(): void;
}

export const DEFAULT_SETTINGS: Readonly<KioskSettings> = Object.freeze({
  isAutoWakeEnabled: true,
  isSkipStartEnabled: false,
  autoIdleEnabled: true,
  autoIdleTimeout: 60,
  highQualityImages: true,
  faceFilterEnabled: true,
  isVoiceGuideEnabled: true,
  selectedCameraId: null,
  selectedCameraLabel: null,
});

export const SETTINGS_STORAGE_KEY = 'vestora-settings-storage';

export const useSettingsStore = create<SettingsStore>()(
  persisted(
    (set) => ({
      ...DEFAULT_SETTINGS,
      setIsAutoWakeEnabled: (isAutoWakeEnabled) => set({ isAutoWakeEnabled }),
      setIsSkipStartEnabled: (isSkipStartEnabled) => set({ isSkipStartEnabled }),
      setAutoIdleEnabled: (autoIdleEnabled) => set({ autoIdleEnabled }),
      setAutoIdleTimeout: (autoIdleTimeout) => set({ autoIdleTimeout }),
      setHighQualityImages: (highQualityImages) => set({ highQualityImages }),
      setFaceFilterEnabled: (faceFilterEnabled) => set({ faceFilterEnabled }),
      setIsVoiceGuideEnabled: (isVoiceGuideEnabled) => set({ isVoiceGuideEnabled }),
      setSelectedCameraId: (selectedCameraId) => set({ selectedCameraId }),
      setSelectedCameraLabel: (selectedCameraLabel) => set({ selectedCameraLabel }),
      resetSettings: () => set({ ...DEFAULT_SETTINGS }),
    }),
    { name: SETTINGS_STORAGE_KEY, nullable: { selectedCameraId: isText, selectedCameraLabel: isText } },
  ),
);

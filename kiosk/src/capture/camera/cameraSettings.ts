// How the camera picture is turned and mirrored, persisted under
// "camera-settings-v2". The same turn and mirror apply to the live preview,
// to still photos and to the frames given to hand detection.

import { create } from 'zustand';
import { persisted } from '../../frame/stores/persisted';

export type Rotation = 0 | 90 | 180 | 270;

export interface CameraSettings {
  /** Clockwise turn of the camera picture, in degrees. */
  rotation: Rotation;
  /** Horizontal mirror applied after the turn. */
  isMirrored: boolean;
}

export interface CameraSettingsStore extends CameraSettings {
  rotate(): void;
  setIsMirrored(value: boolean): void;
}

export const CAMERA_SETTINGS_STORAGE_KEY = 'camera-settings-v2';

export const DEFAULT_CAMERA_SETTINGS: Readonly<CameraSettings> = Object.freeze({ rotation: 270, isMirrored: true });

/** A stored rotation that is not a quarter turn (a damaged record) reads as the nearest quarter turn. */
export function normaliseRotation(value: number): Rotation {
  if (!Number.isFinite(value)) return DEFAULT_CAMERA_SETTINGS.rotation;
  return ((((Math.round(value / 90) * 90) % 360) + 360) % 360) as Rotation;
}

export const useCameraSettings = create<CameraSettingsStore>()(
  persisted(
    (set, get) => ({
      ...DEFAULT_CAMERA_SETTINGS,
      rotate: () => set({ rotation: normaliseRotation(get().rotation + 90) }),
      setIsMirrored: (isMirrored) => set({ isMirrored }),
    }),
    {
      name: CAMERA_SETTINGS_STORAGE_KEY,
      onLoaded: (state) => {
        // Loading can run while the store is still being created: correct it afterwards.
        if (state && normaliseRotation(state.rotation) !== state.rotation) {
          queueMicrotask(() => useCameraSettings.setState({ rotation: normaliseRotation(state.rotation) }));
        }
      },
    },
  ),
);

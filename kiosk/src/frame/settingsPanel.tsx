// The operator settings panel opens over whichever screen asked for it. The
// header's settings button only calls `openSettingsPanel`; the operator module
// registers the panel itself, which the frame draws while it is open.

import type { ComponentType } from 'react';
import { create } from 'zustand';

interface SettingsPanelState {
  isOpen: boolean;
  panel: ComponentType<{ onClose: () => void }> | null;
}

export const useSettingsPanel = create<SettingsPanelState>()(() => ({ isOpen: false, panel: null }));

export function registerSettingsPanel(panel: ComponentType<{ onClose: () => void }>): void {
  useSettingsPanel.setState({ panel });
}

export function openSettingsPanel(): void {
  useSettingsPanel.setState({ isOpen: true });
}

export function closeSettingsPanel(): void {
  useSettingsPanel.setState({ isOpen: false });
}

/** Draws the registered panel while it is open. */
export function SettingsPanelSlot() {
  const { isOpen, panel: Panel } = useSettingsPanel();
  return isOpen && Panel ? <Panel onClose={closeSettingsPanel} /> : null;
}

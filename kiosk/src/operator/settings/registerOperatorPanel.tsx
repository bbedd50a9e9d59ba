// Puts the operator settings panel behind every screen's settings button.
// Importing this module registers it; the panel's code loads the first time
// it is opened, so the first screen does not wait for it.

import { lazy, Suspense } from 'react';
import { registerSettingsPanel } from '../../frame/settingsPanel';

const SettingsPanel = lazy(() => import('./SettingsPanel').then((m) => ({ default: m.SettingsPanel })));

function OperatorPanel({ onClose }: { onClose: () => void }) {
  return (
    <Suspense fallback={null}>
      <SettingsPanel onClose={onClose} />
    </Suspense>
  );
}

export function registerOperatorPanel(): void {
  registerSettingsPanel(OperatorPanel);
}

registerOperatorPanel();

import { useEffect, useState } from 'react';
import { invokeHost, isDesktopShell } from './backend/host';

const BUILD_VERSION = '2.6.3';

export function App() {
  const [version, setVersion] = useState(BUILD_VERSION);
  const desktop = isDesktopShell();

  useEffect(() => {
    if (!desktop) return;
    invokeHost<string>('app:version')
      .then(setVersion)
      .catch((error) => console.warn('[App] Failed to read the host version:', error));
  }, [desktop]);

  return (
    <main className="start">
      <h1>Vestora AI Kiosk</h1>
      <p data-testid="version">{version}</p>
      <p data-testid="platform">{desktop ? 'DESKTOP' : 'WEB'}</p>
    </main>
  );
}

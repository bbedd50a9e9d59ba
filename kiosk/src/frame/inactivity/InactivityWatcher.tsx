import { useEffect, type ReactNode } from 'react';
import { useLocation } from 'wouter';
import { useSettingsStore } from '../stores/settingsStore';
import { isIdleWatched, watchInactivity } from './inactivityTimer';

/**
 * Returns the kiosk to standby after `autoIdleTimeout` seconds without input,
 * on every screen but standby and login. The countdown restarts on every path
 * change and whenever the setting changes, so a new length applies at once.
 */
export function InactivityWatcher({ children }: { children?: ReactNode }) {
  const [path, navigate] = useLocation();
  const enabled = useSettingsStore((s) => s.autoIdleEnabled);
  const timeoutSeconds = useSettingsStore((s) => s.autoIdleTimeout);

  useEffect(() => {
    if (!isIdleWatched(path, enabled)) return;
    return watchInactivity(window, timeoutSeconds * 1000, () => navigate('/'));
  }, [path, enabled, timeoutSeconds, navigate]);

  return <>{children}</>;
}

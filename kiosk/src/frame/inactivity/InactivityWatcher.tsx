import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { useLocation } from 'wouter';
import { useSettingsStore } from '../stores/settingsStore';
import { isIdleWatched, watchInactivity } from './inactivityTimer';

const InactivityReturns = createContext(0);

/** How many times the kiosk has returned to standby by itself; changes on every such return. */
export function useInactivityReturns(): number {
  return useContext(InactivityReturns);
}

/**
 * Returns the kiosk to standby after `autoIdleTimeout` seconds without input,
 * on every screen but standby and login. The countdown restarts on every path
 * change and whenever the setting changes, so a new length applies at once.
 * Each return is counted for the children (`useInactivityReturns`), so what
 * must start afresh on it (the failure page) can tell.
 */
export function InactivityWatcher({ children }: { children?: ReactNode }) {
  const [path, navigate] = useLocation();
  const enabled = useSettingsStore((s) => s.autoIdleEnabled);
  const timeoutSeconds = useSettingsStore((s) => s.autoIdleTimeout);
  const [returns, setReturns] = useState(0);

  useEffect(() => {
    if (!isIdleWatched(path, enabled)) return;
    return watchInactivity(window, timeoutSeconds * 1000, () => {
      navigate('/');
      setReturns((n) => n + 1);
    });
  }, [path, enabled, timeoutSeconds, navigate]);

  return <InactivityReturns.Provider value={returns}>{children}</InactivityReturns.Provider>;
}

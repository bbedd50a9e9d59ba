// The start action of the standby and home screens (and of the motion wake on
// standby): check the back end, send an unsigned kiosk to the login screen,
// otherwise begin a visit. Runs may overlap (taps, motion once a second); each
// is independent and only the first to navigate takes the kiosk anywhere,
// because a run navigates only while its screen is still shown.

import { networkStatusStore } from '../backend/networkStatus';
import { useFittingSession } from '../fitting/session/fittingSession';
import { authReady, useAuthStore } from './stores/authStore';
import { useSettingsStore } from './stores/settingsStore';

export type StartFrom = 'standby' | 'home';

const START_PATHS: Record<StartFrom, string> = { standby: '/', home: '/home' };

export interface StartActionDeps {
  ensureServerAvailable(): Promise<boolean>;
  /** Resolves once the stored sign-in (secrets included) has been loaded. */
  authReady(): Promise<void>;
  isLoggedIn(): boolean;
  isSkipStartEnabled(): boolean;
  resetVisit(): void;
  currentPath(): string;
}

const kioskDeps: StartActionDeps = {
  ensureServerAvailable: () => networkStatusStore.getState().ensureServerAvailable(),
  authReady,
  isLoggedIn: () => useAuthStore.getState().isLoggedIn,
  isSkipStartEnabled: () => useSettingsStore.getState().isSkipStartEnabled,
  resetVisit: () => useFittingSession.getState().resetAll(),
  currentPath: () => window.location.pathname,
};

export async function runStartAction(
  from: StartFrom,
  navigate: (to: string) => void,
  deps: StartActionDeps = kioskDeps,
): Promise<void> {
  if (!(await deps.ensureServerAvailable())) return; // the overlay is up now
  await deps.authReady();
  if (deps.currentPath() !== START_PATHS[from]) return; // an earlier run already left
  if (!deps.isLoggedIn()) {
    navigate('/login');
  } else if (from === 'home') {
    navigate('/camera?target=user');
  } else if (deps.isSkipStartEnabled()) {
    deps.resetVisit();
    navigate('/camera?target=user');
  } else {
    navigate('/home');
  }
}

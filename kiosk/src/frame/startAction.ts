// The start action of the standby and home screens (and of the motion wake on
// standby): check the back end, send an unsigned kiosk to the login screen,
// otherwise begin a visit. Runs may overlap (taps, motion once a second): only
// the newest run acts, so a slow earlier one can neither navigate nor raise the
// server overlay over what a later run began; and a run acts only while its
// screen is still shown.

import { networkStatusStore } from '../backend/networkStatus';
import { useFittingSession } from '../fitting/session/fittingSession';
import { noteVisitBegan } from './standby/pageRenewal';
import { authReady, useAuthStore } from './stores/authStore';
import { useSettingsStore } from './stores/settingsStore';

export type StartFrom = 'standby' | 'home';

const START_PATHS: Record<StartFrom, string> = { standby: '/', home: '/home' };

export interface StartActionDeps {
  /** Probes the back end; raises the overlay on failure while `stillWanted()` holds. */
  ensureServerAvailable(stillWanted: () => boolean): Promise<boolean>;
  /** Resolves once the stored sign-in (secrets included) has been loaded. */
  authReady(): Promise<void>;
  isLoggedIn(): boolean;
  isSkipStartEnabled(): boolean;
  resetVisit(): void;
  /** A visit begins: the start leads past the login screen. */
  visitBegan(): void;
  currentPath(): string;
}

const kioskDeps: StartActionDeps = {
  ensureServerAvailable: (stillWanted) => networkStatusStore.getState().ensureServerAvailable(stillWanted),
  authReady,
  isLoggedIn: () => useAuthStore.getState().isLoggedIn,
  isSkipStartEnabled: () => useSettingsStore.getState().isSkipStartEnabled,
  resetVisit: () => useFittingSession.getState().resetAll(),
  visitBegan: noteVisitBegan,
  currentPath: () => window.location.pathname,
};

/** Number of the newest run; an older run stops at its next step. */
let newestRun = 0;

export async function runStartAction(
  from: StartFrom,
  navigate: (to: string) => void,
  deps: StartActionDeps = kioskDeps,
): Promise<void> {
  const run = ++newestRun;
  const stillWanted = () => run === newestRun && deps.currentPath() === START_PATHS[from];
  if (!(await deps.ensureServerAvailable(stillWanted))) return; // the overlay is up now, if still wanted
  await deps.authReady();
  if (!stillWanted()) return; // a newer run took over, or the kiosk already left
  if (!deps.isLoggedIn()) {
    navigate('/login');
    return;
  }
  deps.visitBegan();
  if (from === 'home') {
    navigate('/camera?target=user');
  } else if (deps.isSkipStartEnabled()) {
    deps.resetVisit();
    navigate('/camera?target=user');
  } else {
    navigate('/home');
  }
}

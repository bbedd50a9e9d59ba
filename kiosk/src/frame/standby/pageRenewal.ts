// The desktop shell gives the page a fresh engine process after a number of
// visits (the engine keeps a little of each visit that it never gives back),
// at a moment no shopper notices: standby, after a visit, with nobody having
// started the next one for a while. It learns both from the events sent here.
// Outside the shell nothing is sent.

import { hostBridge } from '../../backend/host';
import { useSettingsPanel } from '../settingsPanel';

/** Sent when standby shows after a shopper's visit. */
export const VISIT_ENDED_EVENT = 'kiosk://visit-ended';
/** Sent when standby has stayed on screen this long after a visit. */
export const STANDBY_QUIET_EVENT = 'kiosk://standby-quiet';
export const STANDBY_QUIET_MS = 5000;

/** A visit began and has not yet come back to standby. */
let visitOpen = false;
/** Standby showed after a visit and has not yet been quiet for long enough. */
let quietOwed = false;

function send(event: string): void {
  hostBridge()
    ?.emit(event)
    .catch((error) => console.warn(`[Standby] could not tell the shell ${event}:`, error));
}

/** A shopper's visit begins (standby or its motion wake led into it). */
export function noteVisitBegan(): void {
  visitOpen = true;
  quietOwed = false;
}

/** Something an operator or shopper may be reading or doing is open over standby (a dialog, the settings panel). */
function somethingOpen(): boolean {
  return useSettingsPanel.getState().isOpen || document.querySelector('[aria-modal="true"]') !== null;
}

/**
 * Standby is on screen: tells the shell a visit ended when one had begun, and
 * that standby stayed quiet once it has for `STANDBY_QUIET_MS` with nothing
 * open over it (while something is, it waits as long again). Returns what to
 * run when standby goes (a later showing owes the quiet still).
 */
export function standbyShown(): () => void {
  if (visitOpen) {
    visitOpen = false;
    quietOwed = true;
    send(VISIT_ENDED_EVENT);
  }
  if (!quietOwed) return () => {};
  let timer: ReturnType<typeof setTimeout>;
  const wait = () => {
    timer = setTimeout(() => {
      if (somethingOpen()) {
        wait();
        return;
      }
      quietOwed = false;
      send(STANDBY_QUIET_EVENT);
    }, STANDBY_QUIET_MS);
  };
  wait();
  return () => clearTimeout(timer);
}

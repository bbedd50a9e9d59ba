// Restoring the outfit once when the selection screen is entered, then
// keeping the snapshot and the address in step with every change of it until
// the shopper leaves.

import { useCallback, useEffect, useRef, useState } from 'react';
import { useFittingSession } from '../session/fittingSession';
import { readCapturedImages, readSelectionSnapshot, writeSelectionSnapshot } from '../session/selectionSnapshot';
import { findCatalogGarment } from './catalogClient';
import { restoreSelection, selectionAddress, snapshotOf, SNAPSHOT_FIELDS, type RestoreSources } from './restoreSelection';

const backendSources: RestoreSources = {
  readSnapshot: readSelectionSnapshot,
  readCaptured: readCapturedImages,
  findById: (id) => findCatalogGarment(id),
};

export interface SelectionSync {
  /** Restoring has ended; changes are written back from now on. */
  restored: boolean;
  /** Stops writing back for good (the screen is being left). */
  stop(): void;
  /** Runs `change` without writing it back. */
  quietly(change: () => void): void;
}

const currentAddress = () => window.location.pathname + window.location.search;

/** `replace` is the screen's navigation that replaces the current address. */
export function useSelectionSync(replace: (address: string) => void, sources: RestoreSources = backendSources): SelectionSync {
  const [restored, setRestored] = useState(false);
  const writing = useRef(true);
  const replaceRef = useRef(replace);
  replaceRef.current = replace;

  useEffect(() => {
    let entered = true;
    restoreSelection(useFittingSession.getState, window.location.search, sources)
      .catch((error: unknown) => console.error('[Selection] Could not restore the selection:', error))
      .finally(() => {
        if (entered) setRestored(true);
      });
    return () => {
      entered = false;
    };
    // Restoring runs once per entry of the screen.
  }, []);

  useEffect(() => {
    if (!restored) return;
    const alignAddress = () => {
      const address = selectionAddress(useFittingSession.getState(), window.location.search);
      if (address !== currentAddress()) replaceRef.current(address);
    };
    alignAddress();
    return useFittingSession.subscribe((state, previous) => {
      if (!writing.current || !SNAPSHOT_FIELDS.some((field) => state[field] !== previous[field])) return;
      void writeSelectionSnapshot(snapshotOf(state));
      alignAddress();
    });
  }, [restored]);

  const stop = useCallback(() => {
    writing.current = false;
  }, []);
  const quietly = useCallback((change: () => void) => {
    const was = writing.current;
    writing.current = false;
    try {
      change();
    } finally {
      writing.current = was;
    }
  }, []);
  return { restored, stop, quietly };
}

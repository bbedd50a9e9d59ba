// Network status: a background probe of the back end, and the check the start
// action runs before a visit (`ensureServerAvailable`), which raises the
// server-unavailable overlay when the back end cannot be reached. The overlay
// view reads `isOverlayShown` and `isChecking` and calls `retryConnection`.

import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { PROBE_QUERY } from './documents';
import { graphqlEndpoint, isAbortError } from './transport';

export const PROBE_TIMEOUT_MS = 10_000;
export const FIRST_PROBE_DELAY_MS = 500;
export const PROBE_INTERVAL_MS = 30_000;

function isOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

/**
 * Whether the back end answers a type-name query with data. Never fails:
 * offline, a refused or unreadable answer, a network failure or the cut-off
 * all give false.
 */
export async function probeServer(): Promise<boolean> {
  if (isOffline()) return false;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  try {
    const response = await fetch(graphqlEndpoint(), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ query: PROBE_QUERY }),
      signal: controller.signal,
    });
    if (response.status < 200 || response.status > 299) {
      console.warn('[NetworkCheck] Server connection failed:', `HTTP ${response.status}`);
      return false;
    }
    const answer = (await response.json()) as { data?: unknown } | null;
    return answer?.data !== undefined && answer.data !== null;
  } catch (error) {
    if (controller.signal.aborted || isAbortError(error)) {
      console.warn('[NetworkCheck] Server connection timed out (>10s)');
    } else {
      console.warn('[NetworkCheck] Server connection failed:', error);
    }
    return false;
  } finally {
    clearTimeout(timer);
  }
}

export interface NetworkStatusState {
  /** Outcome of the latest probe to end; null until one has. */
  isServerUp: boolean | null;
  /** A check started by `ensureServerAvailable` is running. */
  isChecking: boolean;
  /** The server-unavailable overlay is up. */
  isOverlayShown: boolean;
  /** Probes the back end and records the outcome; the background refresh uses it. */
  refresh(): Promise<boolean>;
  /**
   * Probes the back end and shows the overlay when it did not answer, unless
   * `stillWanted` says by then that the caller no longer needs the answer.
   */
  ensureServerAvailable(stillWanted?: () => boolean): Promise<boolean>;
  /** The overlay's retry: one check at a time; hides the overlay when the back end answers. */
  retryConnection(): Promise<boolean>;
  /** The machine went offline: the back end counts as down without a probe. */
  markOffline(): void;
}

export type NetworkStatusStore = StoreApi<NetworkStatusState>;

export function createNetworkStatusStore(probe: () => Promise<boolean> = probeServer): NetworkStatusStore {
  // Checks may overlap (the start action and a retry); checking lasts until the last one ends.
  let runningChecks = 0;

  return createStore<NetworkStatusState>()((set, get) => ({
    isServerUp: null,
    isChecking: false,
    isOverlayShown: false,

    async refresh() {
      const up = await probe();
      set({ isServerUp: up });
      return up;
    },

    async ensureServerAvailable(stillWanted = () => true) {
      runningChecks += 1;
      set({ isChecking: true });
      let up: boolean;
      try {
        up = await get().refresh();
      } finally {
        runningChecks -= 1;
        if (runningChecks === 0) set({ isChecking: false });
      }
      if (!up && stillWanted()) set({ isOverlayShown: true });
      return up;
    },

    async retryConnection() {
      if (get().isChecking) return false;
      const up = await get().ensureServerAvailable();
      if (up) set({ isOverlayShown: false });
      return up;
    },

    markOffline() {
      set({ isServerUp: false });
    },
  }));
}

/** The one network status of the running interface. */
export const networkStatusStore = createNetworkStatusStore();

export function useNetworkStatus<T>(selector: (state: NetworkStatusState) => T): T {
  return useStore(networkStatusStore, selector);
}

/**
 * Background refresh: a probe shortly after start, then one every 30 s, and
 * one whenever the machine comes back online. Returns the stop function.
 */
export function startNetworkMonitor(store: NetworkStatusStore = networkStatusStore): () => void {
  const runProbe = () => {
    void store.getState().refresh();
  };
  const onOffline = () => store.getState().markOffline();

  let interval: ReturnType<typeof setInterval> | undefined;
  const first = setTimeout(() => {
    runProbe();
    interval = setInterval(runProbe, PROBE_INTERVAL_MS);
  }, FIRST_PROBE_DELAY_MS);
  window.addEventListener('online', runProbe);
  window.addEventListener('offline', onOffline);

  return () => {
    clearTimeout(first);
    if (interval !== undefined) clearInterval(interval);
    window.removeEventListener('online', runProbe);
    window.removeEventListener('offline', onOffline);
  };
}

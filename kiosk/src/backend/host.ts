// The desktop shell's bridge, injected by the host as `window.__VESTORA_HOST__`
// before any page script runs. Its presence means the interface runs inside
// the desktop shell.

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface HostBridge {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __VESTORA_HOST__?: HostBridge;
  }
}

export function hostBridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__VESTORA_HOST__;
}

export function isDesktopShell(): boolean {
  return hostBridge() !== undefined;
}

/** Calls a host command; rejects with the host's error text, or "NOT_DESKTOP_APP" outside the shell. */
export function invokeHost<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new Error('NOT_DESKTOP_APP'));
  return bridge.invoke<T>(cmd, args);
}

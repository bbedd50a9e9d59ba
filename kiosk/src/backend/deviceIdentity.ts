// Device identity: which shell the interface runs in, the values that identify
// this kiosk to the back end (install id, two hashed browser fingerprints, a
// hashed native hardware id, a rough position, the local address), the stored
// device id, the application version and leaving the application.
//
// The same build runs inside the desktop shell, inside an Android web-view
// shell and in a plain browser during development.

import { version as manifestVersion } from '../../package.json';
import { invokeHost, isDesktopShell } from './host';

export type PlatformCode = 'DESKTOP' | 'ANDROID' | 'WEB';

/**
 * What the Android shell injects as `window.__VESTORA_ANDROID__` before page
 * scripts run. Every member may answer directly or with a promise.
 */
export interface AndroidShell {
  /** True when the page runs inside the shell's native container. */
  isNativePlatform(): boolean;
  /** The device identifier of the shell's device facility ("" when it has none). */
  getDeviceId(): string | Promise<string>;
  /** The installed application's version. */
  getAppVersion(): string | Promise<string>;
  /** Exits and stops the application. */
  exitApp(): void | Promise<void>;
}

declare global {
  interface Window {
    __VESTORA_ANDROID__?: AndroidShell;
  }
}

export interface DevicePosition {
  latitude?: number;
  longitude?: number;
}

/** What device resolution and heartbeats send; fields without a value are left out. */
export interface DeviceIdentity {
  installId: string;
  hwidHash: string;
  macHash: string;
  hardwareId?: string;
  platform: PlatformCode;
  localIp?: string;
  latitude?: number;
  longitude?: number;
}

/** Hashes kept by the auth store since registration, and optionally a position. */
export interface StoredIdentityHashes extends DevicePosition {
  hwidHash: string;
  macHash: string;
}

export const INSTALL_ID_KEY = 'kiosk_install_id';
export const DEVICE_ID_KEY = 'kiosk_device_id';

const POSITION_TIMEOUT_MS = 3000;
const POSITION_MAX_AGE_MS = 300_000;
const POSITION_MAX_ACCURACY_M = 1000;
const LOCAL_IP_TIMEOUT_MS = 1000;
const DOTTED_QUAD = /\d{1,3}(?:\.\d{1,3}){3}/;

// ---------------------------------------------------------------- platform

function androidShell(): AndroidShell | undefined {
  return typeof window === 'undefined' ? undefined : window.__VESTORA_ANDROID__;
}

function isAndroidShell(): boolean {
  try {
    return androidShell()?.isNativePlatform() === true;
  } catch {
    return false;
  }
}

export function getPlatform(): PlatformCode {
  if (isDesktopShell()) return 'DESKTOP';
  if (isAndroidShell()) return 'ANDROID';
  return 'WEB';
}

// ---------------------------------------------------------------- hashing

/** SHA-256 of the UTF-8 bytes of `text`, as 64 lower-case hex digits. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// ---------------------------------------------------------------- local storage

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Writes a value; false when the storage refuses. */
function writeStorage(key: string, value: string): boolean {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

// Used for the rest of the page load when the storage refuses to keep the install id.
let memoryInstallId: string | null = null;

/** The install id of this web-engine profile, created and stored on first use. */
export function getInstallId(): string {
  const stored = readStorage(INSTALL_ID_KEY);
  if (stored) return stored;
  if (memoryInstallId) return memoryInstallId;
  const created = crypto.randomUUID();
  if (!writeStorage(INSTALL_ID_KEY, created)) memoryInstallId = created;
  return created;
}

export function getDeviceId(): string | null {
  return readStorage(DEVICE_ID_KEY);
}

export function setDeviceId(deviceId: string): void {
  if (!writeStorage(DEVICE_ID_KEY, deviceId)) {
    console.warn('[Device] Failed to store the device id');
  }
}

export function clearDeviceId(): void {
  try {
    localStorage.removeItem(DEVICE_ID_KEY);
  } catch (error) {
    console.warn('[Device] Failed to remove the device id:', error);
  }
}

// ---------------------------------------------------------------- fingerprints

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

function count(value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? String(value) : '0';
}

function timeZone(): string {
  try {
    return text(Intl.DateTimeFormat().resolvedOptions().timeZone, 'unknown');
  } catch {
    return 'unknown';
  }
}

/** User agent, browser platform, screen size, time zone and platform code, joined with "|". */
export function buildEnvironmentString(platform: PlatformCode): string {
  const screenInfo = typeof screen === 'undefined' ? undefined : screen;
  return [
    text(navigator.userAgent, 'unknown-ua'),
    text(navigator.platform, 'unknown-platform'),
    `${count(screenInfo?.width)}x${count(screenInfo?.height)}`,
    timeZone(),
    platform,
  ].join('|');
}

/** Browser vendor, logical processors, device memory (GB), language and install id, joined with "|". */
export function buildHardwareProfileString(installId: string): string {
  const nav = navigator as Navigator & { deviceMemory?: number };
  return [
    text(nav.vendor, 'unknown-vendor'),
    count(nav.hardwareConcurrency),
    count(nav.deviceMemory),
    text(nav.language, 'unknown-language'),
    installId,
  ].join('|');
}

// ---------------------------------------------------------------- hardware id

async function readNativeId(platform: PlatformCode): Promise<string | undefined> {
  let id: unknown;
  if (platform === 'DESKTOP') id = await invokeHost<string>('get_machine_id');
  else if (platform === 'ANDROID') id = await androidShell()?.getDeviceId();
  return typeof id === 'string' && id !== '' ? id : undefined;
}

async function computeHardwareId(): Promise<string | undefined> {
  const platform = getPlatform();
  const nativeId = await readNativeId(platform);
  return nativeId === undefined ? undefined : sha256Hex(`${platform}|${nativeId}`);
}

// One attempt per page load, shared by every caller; a failed one is forgotten.
let hardwareIdAttempt: Promise<string | undefined> | null = null;

/** Hash of the platform code and the machine's native id; undefined when there is none. */
export function getHardwareId(): Promise<string | undefined> {
  if (hardwareIdAttempt) return hardwareIdAttempt;
  const attempt: Promise<string | undefined> = computeHardwareId().catch((error: unknown) => {
    console.warn('[Device] Failed to read native hardware ID:', error);
    if (hardwareIdAttempt === attempt) hardwareIdAttempt = null;
    return undefined;
  });
  hardwareIdAttempt = attempt;
  return attempt;
}

// ---------------------------------------------------------------- position

/**
 * One position query: low accuracy, at most 3000 ms, a cached fix of up to
 * five minutes accepted. Fixes worse than 1000 m, errors and time-outs give an
 * empty result.
 */
export function queryPosition(): Promise<DevicePosition> {
  const geolocation = typeof navigator === 'undefined' ? undefined : navigator.geolocation;
  if (!geolocation) return Promise.resolve({});
  return new Promise((resolve) => {
    let settled = false;
    const finish = (position: DevicePosition) => {
      if (settled) return;
      settled = true;
      clearTimeout(guard);
      resolve(position);
    };
    // The engine's own time-out does not count time spent waiting for the
    // user's permission; this keeps a pending prompt from holding the caller.
    const guard = setTimeout(() => finish({}), POSITION_TIMEOUT_MS);
    try {
      geolocation.getCurrentPosition(
        ({ coords }) =>
          finish(
            coords.accuracy <= POSITION_MAX_ACCURACY_M
              ? { latitude: coords.latitude, longitude: coords.longitude }
              : {},
          ),
        () => finish({}),
        { enableHighAccuracy: false, timeout: POSITION_TIMEOUT_MS, maximumAge: POSITION_MAX_AGE_MS },
      );
    } catch {
      finish({});
    }
  });
}

function hasCoordinates(position: DevicePosition): position is Required<DevicePosition> {
  return typeof position.latitude === 'number' && typeof position.longitude === 'number';
}

// The last complete position of this page load.
let cachedPosition: DevicePosition = {};

/** Queries the position; a complete one replaces the cached position. */
export async function refreshLocation(): Promise<DevicePosition> {
  const position = await queryPosition();
  if (hasCoordinates(position)) cachedPosition = { latitude: position.latitude, longitude: position.longitude };
  return position;
}

// ---------------------------------------------------------------- local address

/** An IPv4 address of this machine as the web engine reveals it through a peer connection. */
export function probeLocalIp(): Promise<string | undefined> {
  if (typeof RTCPeerConnection === 'undefined') return Promise.resolve(undefined);
  return new Promise((resolve) => {
    let connection: RTCPeerConnection | undefined;
    let settled = false;
    const finish = (address: string | undefined) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      try {
        connection?.close();
      } catch {
        // Already closed.
      }
      resolve(address);
    };
    const timer = setTimeout(() => finish(undefined), LOCAL_IP_TIMEOUT_MS);
    try {
      connection = new RTCPeerConnection({ iceServers: [] });
      const pc = connection;
      pc.onicecandidate = (event) => {
        const match = event.candidate?.candidate.match(DOTTED_QUAD);
        if (match) finish(match[0]);
      };
      pc.createDataChannel('');
      pc.createOffer()
        .then((offer) => pc.setLocalDescription(offer))
        .catch(() => finish(undefined));
    } catch {
      finish(undefined);
    }
  });
}

// ---------------------------------------------------------------- identity records

function withPosition(identity: DeviceIdentity, position: DevicePosition): DeviceIdentity {
  return hasCoordinates(position)
    ? { ...identity, latitude: position.latitude, longitude: position.longitude }
    : identity;
}

/** The full identity record: fingerprints, hardware id, position and local address, gathered in parallel. */
export async function collectDeviceIdentity(): Promise<DeviceIdentity> {
  const installId = getInstallId();
  const platform = getPlatform();
  const [hwidHash, macHash, hardwareId, position, localIp] = await Promise.all([
    sha256Hex(buildEnvironmentString(platform)),
    sha256Hex(buildHardwareProfileString(installId)),
    getHardwareId(),
    queryPosition(),
    probeLocalIp(),
  ]);
  const identity: DeviceIdentity = { installId, hwidHash, macHash, platform };
  if (hardwareId !== undefined) identity.hardwareId = hardwareId;
  if (localIp !== undefined) identity.localIp = localIp;
  return withPosition(identity, position);
}

/**
 * A heartbeat record from the hashes stored at registration, with a fresh
 * install id, hardware id and platform code; the given position, or the
 * cached one when none is given.
 */
export async function buildHeartbeatIdentity(stored: StoredIdentityHashes): Promise<DeviceIdentity> {
  const hardwareId = await getHardwareId();
  const identity: DeviceIdentity = {
    installId: getInstallId(),
    hwidHash: stored.hwidHash,
    macHash: stored.macHash,
    platform: getPlatform(),
  };
  if (hardwareId !== undefined) identity.hardwareId = hardwareId;
  return withPosition(identity, hasCoordinates(stored) ? stored : cachedPosition);
}

// ---------------------------------------------------------------- application

/**
 * The version shown to the operator: the host's inside the desktop shell, the
 * installed app's inside the Android shell, the interface's own otherwise.
 * Undefined when the shell cannot say, so that the caller keeps what it shows.
 */
export async function getAppVersion(): Promise<string | undefined> {
  try {
    let answer: unknown = manifestVersion;
    const platform = getPlatform();
    if (platform === 'DESKTOP') answer = await invokeHost<string>('app:version');
    else if (platform === 'ANDROID') answer = await androidShell()?.getAppVersion();
    return typeof answer === 'string' && answer !== '' ? answer : undefined;
  } catch (error) {
    console.warn('[Device] Failed to read the application version:', error);
    return undefined;
  }
}

/** Leaves the application; the page's window is closed when the shell cannot end it. */
export async function exitApplication(): Promise<void> {
  const platform = getPlatform();
  if (platform === 'DESKTOP') {
    // The host does not grant destroying the window; the refusal is expected.
    try {
      await invokeHost('window:destroy');
    } catch (error) {
      console.warn('Failed to destroy window:', error);
    }
    try {
      await invokeHost('process:exit', { code: 0 });
      return;
    } catch (error) {
      console.error('Failed to exit via process plugin:', error);
    }
  } else if (platform === 'ANDROID') {
    try {
      await androidShell()?.exitApp();
      return;
    } catch (error) {
      console.error('[Device] Failed to exit the application:', error);
    }
  }
  window.close();
}

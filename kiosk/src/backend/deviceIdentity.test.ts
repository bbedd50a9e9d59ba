import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from './host';
import type { AndroidShell } from './deviceIdentity';

// Every case starts a fresh page load: module state (the hardware-id attempt,
// the cached position, the in-memory install id) does not carry over.
async function pageLoad() {
  vi.resetModules();
  return import('./deviceIdentity');
}

const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');
const HEX64 = /^[0-9a-f]{64}$/;
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

function installHost(invoke: Invoke) {
  const spy = vi.fn(invoke);
  window.__VESTORA_HOST__ = { invoke: spy, listen: vi.fn(), emit: vi.fn() } as unknown as HostBridge;
  return spy;
}

function installAndroid(shell: Partial<AndroidShell>) {
  window.__VESTORA_ANDROID__ = { isNativePlatform: () => true, ...shell } as AndroidShell;
}

// Own properties shadow the environment's getters; removed after each case.
const overridden: Array<[object, string]> = [];
function override(target: object, key: string, value: unknown) {
  Object.defineProperty(target, key, { configurable: true, get: () => value });
  overridden.push([target, key]);
}

interface FakeCoords {
  latitude: number;
  longitude: number;
  accuracy: number;
}

/** A geolocation that answers once with the given coordinates, an error, or never. */
function installGeolocation(answer: FakeCoords | 'error' | 'never') {
  const getCurrentPosition = vi.fn(
    (success: PositionCallback, failure?: PositionErrorCallback | null, _options?: PositionOptions) => {
      if (answer === 'never') return;
      if (answer === 'error') failure?.({ code: 1, message: 'denied' } as GeolocationPositionError);
      else success({ coords: answer, timestamp: 0 } as unknown as GeolocationPosition);
    },
  );
  override(navigator, 'geolocation', { getCurrentPosition });
  return getCurrentPosition;
}

/** A peer connection that reveals the given ICE candidate texts once the offer is set. */
function installPeerConnection(candidates: string[], failOffer = false) {
  const instances: FakePeerConnection[] = [];
  class FakePeerConnection {
    onicecandidate: ((event: { candidate: { candidate: string } | null }) => void) | null = null;
    config: unknown;
    label: string | undefined;
    close = vi.fn();
    constructor(config: unknown) {
      this.config = config;
      instances.push(this);
    }
    createDataChannel(label: string) {
      this.label = label;
    }
    async createOffer() {
      if (failOffer) throw new Error('no offer');
      return { type: 'offer', sdp: '' };
    }
    async setLocalDescription() {
      for (const candidate of candidates) this.onicecandidate?.({ candidate: { candidate } });
    }
  }
  vi.stubGlobal('RTCPeerConnection', FakePeerConnection);
  return instances;
}

let warn: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  error = vi.spyOn(console, 'error').mockImplementation(() => {});
  // No position and no peer connection unless a case installs them.
  override(navigator, 'geolocation', undefined);
});

afterEach(() => {
  delete window.__VESTORA_HOST__;
  delete window.__VESTORA_ANDROID__;
  for (const [target, key] of overridden.splice(0)) delete (target as Record<string, unknown>)[key];
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('getPlatform', () => {
  it.each([
    { shells: 'none', desktop: false, android: undefined, code: 'WEB' },
    { shells: 'desktop bridge', desktop: true, android: undefined, code: 'DESKTOP' },
    { shells: 'android reporting native', desktop: false, android: true, code: 'ANDROID' },
    { shells: 'android object, not native', desktop: false, android: false, code: 'WEB' },
    { shells: 'both', desktop: true, android: true, code: 'DESKTOP' },
  ])('$shells -> $code', async ({ desktop, android, code }) => {
    if (desktop) installHost(async () => undefined);
    if (android !== undefined) installAndroid({ isNativePlatform: () => android });
    const { getPlatform } = await pageLoad();
    expect(getPlatform()).toBe(code);
  });
});

describe('sha256Hex', () => {
  it.each(['abc', '', 'DESKTOP|{4C4C4544-0042-3510-8052-B4C04F4E4E32}', '한국어 ไทย'])(
    'hashes the UTF-8 bytes of %j as lower-case hex',
    async (input) => {
      const { sha256Hex } = await pageLoad();
      expect(await sha256Hex(input)).toBe(sha256(input));
    },
  );
});

describe('install id', () => {
  it('is a v4 UUID kept across reloads and replaced after the storage is cleared', async () => {
    const first = (await pageLoad()).getInstallId();
    expect(first).toMatch(UUID_V4);
    expect(localStorage.getItem('kiosk_install_id')).toBe(first);
    expect((await pageLoad()).getInstallId()).toBe(first);

    localStorage.clear();
    const afterClear = (await pageLoad()).getInstallId();
    expect(afterClear).toMatch(UUID_V4);
    expect(afterClear).not.toBe(first);
  });

  it('stays the same for the page load when the storage refuses writes', async () => {
    const refuse = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    const { getInstallId } = await pageLoad();
    const id = getInstallId();
    expect(id).toMatch(UUID_V4);
    expect(getInstallId()).toBe(id);
    refuse.mockRestore();
    expect(localStorage.getItem('kiosk_install_id')).toBeNull();
  });
});

describe('device id', () => {
  it('is written, read and removed under kiosk_device_id', async () => {
    const { getDeviceId, setDeviceId, clearDeviceId } = await pageLoad();
    expect(getDeviceId()).toBeNull();
    setDeviceId('dev-42');
    expect(localStorage.getItem('kiosk_device_id')).toBe('dev-42');
    expect(getDeviceId()).toBe('dev-42');
    clearDeviceId();
    expect(getDeviceId()).toBeNull();
  });
});

describe('fingerprint strings', () => {
  it('joins the five environment parts', async () => {
    override(navigator, 'userAgent', 'Mozilla/5.0 Kiosk');
    override(navigator, 'platform', 'Win32');
    override(screen, 'width', 1080);
    override(screen, 'height', 1920);
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue({
      timeZone: 'Asia/Seoul',
    } as Intl.ResolvedDateTimeFormatOptions);
    const { buildEnvironmentString } = await pageLoad();
    expect(buildEnvironmentString('DESKTOP')).toBe('Mozilla/5.0 Kiosk|Win32|1080x1920|Asia/Seoul|DESKTOP');
  });

  it('puts the fallback words in place of values the browser does not report', async () => {
    override(navigator, 'userAgent', '');
    override(navigator, 'platform', undefined);
    override(screen, 'width', undefined);
    override(screen, 'height', undefined);
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue(
      {} as Intl.ResolvedDateTimeFormatOptions,
    );
    override(navigator, 'vendor', '');
    override(navigator, 'hardwareConcurrency', undefined);
    override(navigator, 'deviceMemory', undefined);
    override(navigator, 'language', '');
    const { buildEnvironmentString, buildHardwareProfileString } = await pageLoad();
    expect(buildEnvironmentString('WEB')).toBe('unknown-ua|unknown-platform|0x0|unknown|WEB');
    expect(buildHardwareProfileString('install-1')).toBe('unknown-vendor|0|0|unknown-language|install-1');
  });

  it('writes processors and fractional device memory as decimal text', async () => {
    override(navigator, 'vendor', 'Apple Computer, Inc.');
    override(navigator, 'hardwareConcurrency', 8);
    override(navigator, 'deviceMemory', 0.5);
    override(navigator, 'language', 'ko-KR');
    const { buildHardwareProfileString } = await pageLoad();
    expect(buildHardwareProfileString('install-1')).toBe('Apple Computer, Inc.|8|0.5|ko-KR|install-1');
  });
});

describe('hardware id', () => {
  const GUID = '4c4c4544-0042-3510-8052-b4c04f4e4e32';

  it('is read once per page load and hashes the desktop code with the machine GUID', async () => {
    const invoke = installHost(async (cmd) => (cmd === 'get_machine_id' ? GUID : undefined));
    const { collectDeviceIdentity } = await pageLoad();
    const [first, second] = await Promise.all([collectDeviceIdentity(), collectDeviceIdentity()]);
    const third = await collectDeviceIdentity();
    expect(invoke.mock.calls.filter(([cmd]) => cmd === 'get_machine_id')).toHaveLength(1);
    for (const identity of [first, second, third]) {
      expect(identity.hardwareId).toBe(sha256(`DESKTOP|${GUID}`));
      expect(identity.platform).toBe('DESKTOP');
    }
  });

  it('gives the same id after a reinstall while the install id changes', async () => {
    installHost(async () => GUID);
    const before = await (await pageLoad()).collectDeviceIdentity();
    localStorage.clear();
    const after = await (await pageLoad()).collectDeviceIdentity();
    expect(after.hardwareId).toBe(before.hardwareId);
    expect(after.installId).not.toBe(before.installId);
  });

  it('is absent after a failed read, and the next call tries again', async () => {
    const invoke = installHost(vi.fn<Invoke>()
      .mockRejectedValueOnce('reg query failed')
      .mockResolvedValueOnce(GUID));
    const { collectDeviceIdentity, getHardwareId } = await pageLoad();
    const identity = await collectDeviceIdentity();
    expect(identity).not.toHaveProperty('hardwareId');
    expect(identity.hwidHash).toMatch(HEX64);
    expect(warn).toHaveBeenCalledWith('[Device] Failed to read native hardware ID:', 'reg query failed');

    await expect(getHardwareId()).resolves.toBe(sha256(`DESKTOP|${GUID}`));
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it.each([
    { shell: 'browser', setup: () => {}, expected: undefined },
    { shell: 'android with id', setup: () => installAndroid({ getDeviceId: async () => 'a1b2' }), expected: sha256('ANDROID|a1b2') },
    { shell: 'android with empty id', setup: () => installAndroid({ getDeviceId: () => '' }), expected: undefined },
  ])('$shell -> $expected', async ({ setup, expected }) => {
    setup();
    const { getHardwareId } = await pageLoad();
    await expect(getHardwareId()).resolves.toBe(expected);
  });
});

describe('position', () => {
  it.each([
    { accuracy: 1000, kept: true },
    { accuracy: 12, kept: true },
    { accuracy: 1000.5, kept: false },
    { accuracy: Number.NaN, kept: false },
  ])('accuracy $accuracy m kept: $kept', async ({ accuracy, kept }) => {
    const getCurrentPosition = installGeolocation({ latitude: 37.5, longitude: 127.03, accuracy });
    const { queryPosition } = await pageLoad();
    expect(await queryPosition()).toEqual(kept ? { latitude: 37.5, longitude: 127.03 } : {});
    expect(getCurrentPosition.mock.calls[0][2]).toEqual({
      enableHighAccuracy: false,
      timeout: 3000,
      maximumAge: 300000,
    });
  });

  it('is empty on an error, and when no answer comes within 3000 ms', async () => {
    installGeolocation('error');
    expect(await (await pageLoad()).queryPosition()).toEqual({});

    vi.useFakeTimers();
    installGeolocation('never');
    const pending = (await pageLoad()).queryPosition();
    await vi.advanceTimersByTimeAsync(3000);
    await expect(pending).resolves.toEqual({});
  });

  it('is left out of the identity record when unknown', async () => {
    installGeolocation({ latitude: 1, longitude: 2, accuracy: 5000 });
    const identity = await (await pageLoad()).collectDeviceIdentity();
    expect(identity).not.toHaveProperty('latitude');
    expect(identity).not.toHaveProperty('longitude');
  });
});

describe('heartbeat identity', () => {
  const stored = { hwidHash: 'a'.repeat(64), macHash: 'b'.repeat(64) };

  it('uses the stored hashes with a fresh install id, and the cached position when none is given', async () => {
    const { buildHeartbeatIdentity, refreshLocation, getInstallId } = await pageLoad();
    expect(await buildHeartbeatIdentity(stored)).toEqual({ ...stored, installId: getInstallId(), platform: 'WEB' });

    installGeolocation({ latitude: 10, longitude: 20, accuracy: 50 });
    expect(await refreshLocation()).toEqual({ latitude: 10, longitude: 20 });
    // An imprecise fix later does not wipe the cached one.
    installGeolocation({ latitude: 11, longitude: 21, accuracy: 5000 });
    expect(await refreshLocation()).toEqual({});

    expect(await buildHeartbeatIdentity(stored)).toMatchObject({ latitude: 10, longitude: 20 });
    expect(await buildHeartbeatIdentity({ ...stored, latitude: 1, longitude: 2 })).toMatchObject({
      latitude: 1,
      longitude: 2,
    });
  });
});

describe('local address probe', () => {
  it('takes the first dotted quad of the candidates and closes the connection', async () => {
    const connections = installPeerConnection([
      'candidate:1 1 udp 2113937151 6f1c1e1c-4a.local 51234 typ host',
      'candidate:2 1 udp 2113937151 192.168.10.23 51235 typ host',
      'candidate:3 1 udp 2113937151 10.0.0.7 51236 typ host',
    ]);
    const identity = await (await pageLoad()).collectDeviceIdentity();
    expect(identity.localIp).toBe('192.168.10.23');
    expect(connections[0].config).toEqual({ iceServers: [] });
    expect(connections[0].label).toBe('');
    expect(connections[0].close).toHaveBeenCalled();
  });

  it('gives up after 1000 ms without an address and closes the connection', async () => {
    vi.useFakeTimers();
    const connections = installPeerConnection(['candidate:1 1 udp 2113937151 abc.local 5000 typ host']);
    const pending = (await pageLoad()).probeLocalIp();
    await vi.advanceTimersByTimeAsync(1000);
    await expect(pending).resolves.toBeUndefined();
    expect(connections[0].close).toHaveBeenCalled();
  });

  it.each([
    { engine: 'without peer connections', setup: () => {} },
    { engine: 'failing the offer', setup: () => installPeerConnection([], true) },
  ])('is absent in an engine $engine', async ({ setup }) => {
    setup();
    const identity = await (await pageLoad()).collectDeviceIdentity();
    expect(identity).not.toHaveProperty('localIp');
    expect(identity.macHash).toMatch(HEX64);
  });
});

describe('getAppVersion', () => {
  it.each([
    { shell: 'browser', setup: () => {}, expected: '2.6.3' },
    { shell: 'desktop', setup: () => installHost(async (cmd) => (cmd === 'app:version' ? '2.7.0' : undefined)), expected: '2.7.0' },
    { shell: 'desktop failing', setup: () => installHost(async () => { throw 'app:version not allowed'; }), expected: undefined },
    { shell: 'android', setup: () => installAndroid({ getAppVersion: async () => '3.1.0' }), expected: '3.1.0' },
  ])('$shell -> $expected', async ({ setup, expected }) => {
    setup();
    const { getAppVersion } = await pageLoad();
    await expect(getAppVersion()).resolves.toBe(expected);
  });
});

describe('exitApplication', () => {
  it('asks the desktop host to destroy the window (refused), then to exit with code 0', async () => {
    const invoke = installHost(async (cmd) => {
      if (cmd === 'window:destroy') throw 'window:destroy not allowed';
    });
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    await (await pageLoad()).exitApplication();
    expect(invoke.mock.calls).toEqual([['window:destroy', undefined], ['process:exit', { code: 0 }]]);
    expect(warn).toHaveBeenCalledWith('Failed to destroy window:', 'window:destroy not allowed');
    expect(close).not.toHaveBeenCalled();
  });

  it('closes the page window when the desktop host cannot exit', async () => {
    installHost(async (cmd) => {
      throw `${cmd} failed`;
    });
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    await (await pageLoad()).exitApplication();
    expect(error).toHaveBeenCalledWith('Failed to exit via process plugin:', 'process:exit failed');
    expect(close).toHaveBeenCalledTimes(1);
  });

  it.each([
    { shell: 'browser', setup: () => {}, closes: true },
    { shell: 'android', setup: () => installAndroid({ exitApp: async () => {} }), closes: false },
    { shell: 'android failing', setup: () => installAndroid({ exitApp: async () => { throw new Error('no'); } }), closes: true },
  ])('$shell closes the page window: $closes', async ({ setup, closes }) => {
    setup();
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    await (await pageLoad()).exitApplication();
    expect(close).toHaveBeenCalledTimes(closes ? 1 : 0);
  });
});

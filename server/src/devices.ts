import crypto from 'node:crypto';
import type { Account } from './accounts.ts';
import type { Db } from './db.ts';

/** Identity record a kiosk sends at sign-in and with every heartbeat. */
export interface DeviceIdentity {
  installId: string;
  hwidHash: string;
  macHash: string;
  hardwareId?: string | null;
  platform: string;
  localIp?: string | null;
  latitude?: number | null;
  longitude?: number | null;
  isHeartbeat?: boolean | null;
}

export interface Device {
  id: number;
  deviceId: string;
  accountId: number | null;
  linked: boolean;
  deviceName: string | null;
  platform: string;
  installId: string;
  hardwareId: string | null;
  localIp: string | null;
  publicIp: string | null;
  activePresetId: number | null;
  createdAt: string;
  lastSeenAt: string;
  releasedAt: string | null;
}

interface DeviceRow {
  id: number;
  device_id: string;
  account_id: number | null;
  linked: number;
  device_name: string | null;
  platform: string;
  install_id: string;
  hardware_id: string | null;
  local_ip: string | null;
  public_ip: string | null;
  active_preset_id: number | null;
  created_at: string;
  last_seen_at: string;
  released_at: string | null;
}

const toDevice = (r: DeviceRow): Device => ({
  id: r.id,
  deviceId: r.device_id,
  accountId: r.account_id,
  linked: r.linked === 1,
  deviceName: r.device_name,
  platform: r.platform,
  installId: r.install_id,
  hardwareId: r.hardware_id,
  localIp: r.local_ip,
  publicIp: r.public_ip,
  activePresetId: r.active_preset_id,
  createdAt: r.created_at,
  lastSeenAt: r.last_seen_at,
  releasedAt: r.released_at,
});

export const PLATFORMS = ['DESKTOP', 'ANDROID', 'WEB'] as const;

export class InputError extends Error {}

const HEX64 = /^[0-9a-f]{64}$/;

/** Refuses malformed identities before anything is stored. */
export function validateIdentity(input: DeviceIdentity): void {
  const fail = (message: string) => {
    throw new InputError(message);
  };
  if (!/^[A-Za-z0-9._:-]{1,128}$/.test(input.installId)) fail('installId must be 1-128 letters, digits or ._:-');
  if (!HEX64.test(input.hwidHash)) fail('hwidHash must be 64 lower-case hex digits');
  if (!HEX64.test(input.macHash)) fail('macHash must be 64 lower-case hex digits');
  if (input.hardwareId != null && !HEX64.test(input.hardwareId)) fail('hardwareId must be 64 lower-case hex digits');
  if (!(PLATFORMS as readonly string[]).includes(input.platform)) fail(`platform must be one of ${PLATFORMS.join(', ')}`);
  if (input.localIp != null && !/^[0-9a-fA-F.:]{2,45}$/.test(input.localIp)) fail('localIp is not an IP address');
  if (input.latitude != null && !(Math.abs(input.latitude) <= 90)) fail('latitude must lie between -90 and 90');
  if (input.longitude != null && !(Math.abs(input.longitude) <= 180)) fail('longitude must lie between -180 and 180');
}

export type ResolveOutcome =
  | { ok: true; device: Device }
  | {
      ok: false;
      code: 'ACCOUNT_DISABLED' | 'DEVICE_UNLINKED' | 'DEVICE_QUOTA_EXCEEDED' | 'DEVICE_OWNED_BY_ANOTHER_USER';
    };

export class Devices {
  constructor(private readonly db: Db) {}

  byDeviceId(deviceId: string): Device | undefined {
    const row = this.db.prepare('SELECT * FROM devices WHERE device_id = ?').get(deviceId) as DeviceRow | undefined;
    return row && toDevice(row);
  }

  /** Devices currently linked to the account, oldest first. */
  linkedTo(accountId: number): Device[] {
    return (
      this.db.prepare('SELECT * FROM devices WHERE account_id = ? AND linked = 1 ORDER BY id').all(accountId) as DeviceRow[]
    ).map(toDevice);
  }

  /** The stable hardware id wins; the install id finds kiosks without one. */
  private find(identity: DeviceIdentity): DeviceRow | undefined {
    if (identity.hardwareId) {
      const row = this.db
        .prepare('SELECT * FROM devices WHERE hardware_id = ? ORDER BY id DESC LIMIT 1')
        .get(identity.hardwareId) as DeviceRow | undefined;
      if (row) return row;
    }
    return this.db
      .prepare('SELECT * FROM devices WHERE install_id = ? AND platform = ? ORDER BY id DESC LIMIT 1')
      .get(identity.installId, identity.platform) as DeviceRow | undefined;
  }

  /**
   * Sign-in (isHeartbeat false): finds the kiosk by its identity, links it to the
   * account (registering it on first use) within the account's device limit.
   * Heartbeat: only refreshes a kiosk that is still linked to this account;
   * anything else answers DEVICE_UNLINKED and registers nothing.
   */
  resolve(account: Account, identity: DeviceIdentity, publicIp: string | null): ResolveOutcome {
    validateIdentity(identity);
    if (account.isSuspended) return { ok: false, code: 'ACCOUNT_DISABLED' };
    return this.db.transaction((): ResolveOutcome => {
      const now = new Date().toISOString();
      const found = this.find(identity);
      const refresh = (row: DeviceRow, extra = '') => {
        this.db
          .prepare(
            `UPDATE devices SET install_id = ?, hwid_hash = ?, mac_hash = ?, hardware_id = COALESCE(?, hardware_id),
               platform = ?, local_ip = ?, public_ip = ?, latitude = COALESCE(?, latitude),
               longitude = COALESCE(?, longitude), last_seen_at = ?${extra} WHERE id = ?`,
          )
          .run(
            identity.installId,
            identity.hwidHash,
            identity.macHash,
            identity.hardwareId ?? null,
            identity.platform,
            identity.localIp ?? null,
            publicIp,
            identity.latitude ?? null,
            identity.longitude ?? null,
            now,
            row.id,
          );
        return toDevice(this.db.prepare('SELECT * FROM devices WHERE id = ?').get(row.id) as DeviceRow);
      };

      if (identity.isHeartbeat) {
        if (!found || found.linked !== 1 || found.account_id !== account.id) return { ok: false, code: 'DEVICE_UNLINKED' };
        return { ok: true, device: refresh(found) };
      }
      if (found && found.linked === 1) {
        if (found.account_id !== account.id) return { ok: false, code: 'DEVICE_OWNED_BY_ANOTHER_USER' };
        return { ok: true, device: refresh(found) };
      }
      if (account.maxDevices !== null && this.linkedTo(account.id).length >= account.maxDevices) {
        return { ok: false, code: 'DEVICE_QUOTA_EXCEEDED' };
      }
      if (found) {
        // A released kiosk signs in again: link it anew; a preset of another account is dropped.
        this.db
          .prepare(
            `UPDATE devices SET linked = 1, released_at = NULL, account_id = ?,
               active_preset_id = CASE WHEN account_id = ? THEN active_preset_id ELSE NULL END WHERE id = ?`,
          )
          .run(account.id, account.id, found.id);
        return { ok: true, device: refresh(found) };
      }
      const count = (
        this.db.prepare('SELECT COUNT(*) AS n FROM devices WHERE account_id = ?').get(account.id) as { n: number }
      ).n;
      const info = this.db
        .prepare(
          `INSERT INTO devices (device_id, account_id, linked, device_name, platform, install_id, hwid_hash, mac_hash,
             hardware_id, local_ip, public_ip, latitude, longitude, created_at, last_seen_at)
           VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        )
        .run(
          crypto.randomUUID(),
          account.id,
          `Kiosk ${count + 1}`,
          identity.platform,
          identity.installId,
          identity.hwidHash,
          identity.macHash,
          identity.hardwareId ?? null,
          identity.localIp ?? null,
          publicIp,
          identity.latitude ?? null,
          identity.longitude ?? null,
          now,
          now,
        );
      return {
        ok: true,
        device: toDevice(this.db.prepare('SELECT * FROM devices WHERE id = ?').get(info.lastInsertRowid) as DeviceRow),
      };
    })();
  }

  /** Unlinks the device; its next heartbeat answers DEVICE_UNLINKED. */
  release(deviceId: string): void {
    this.db
      .prepare('UPDATE devices SET linked = 0, released_at = ? WHERE device_id = ? AND linked = 1')
      .run(new Date().toISOString(), deviceId);
  }

  setPreset(deviceId: string, presetId: number | null): Device {
    this.db.prepare('UPDATE devices SET active_preset_id = ? WHERE device_id = ?').run(presetId, deviceId);
    return this.byDeviceId(deviceId)!;
  }
}

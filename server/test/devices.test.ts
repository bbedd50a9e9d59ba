import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { DEMO_EMAIL, DEMO_PASSWORD, identity, startTestServer, type TestServer } from './helpers.ts';

let server: TestServer;
let other: { token: string; deviceId: string; presetId: string };

const login = async (email: string, password: string) =>
  (await server.gql(operations.Login.document, { email, password })).data.login as {
    success: boolean;
    token: string | null;
    message: string | null;
  };

const resolve = async (token: string, input: Record<string, unknown>) => {
  const answer = await server.gql(operations.ResolveOrRegisterDevice.document, { input }, token);
  return { ...answer, payload: answer.data?.resolveOrRegisterDevice };
};

/** A fresh account with its own token, a kiosk and a preset. */
async function newAccount(email: string, maxDevices: number | null = 3) {
  const account = await server.app.accounts.create({ email, password: 'pw-' + email, maxDevices });
  const preset = server.app.accounts.addPreset(account.id, 'Own preset');
  const { token } = await login(email, 'pw-' + email);
  return { account, token: token!, preset };
}

beforeAll(async () => {
  server = await startTestServer();
  const o = await newAccount('other@store.test');
  const kiosk = await resolve(o.token, identity('other-kiosk'));
  other = { token: o.token, deviceId: kiosk.payload.device.deviceId, presetId: String(o.preset.id) };
});
afterAll(() => server.close());

describe('device codes', () => {
  it('refuses a fourth kiosk on an account limited to three until one is released', async () => {
    const { token } = await newAccount('quota@store.test', 3);
    const ids: string[] = [];
    for (const name of ['q1', 'q2', 'q3']) ids.push((await resolve(token, identity(name))).payload.device.deviceId);
    expect((await resolve(token, identity('q4'))).payload).toEqual({
      success: false,
      message: 'DEVICE_QUOTA_EXCEEDED',
      device: null,
    });
    // A kiosk already linked still resolves while the account is full.
    expect((await resolve(token, identity('q2'))).payload.success).toBe(true);
    server.app.devices.release(ids[0]!);
    expect((await resolve(token, identity('q4'))).payload.success).toBe(true);
  });

  it('keeps a kiosk linked to another account away from this one', async () => {
    const { token } = await login(DEMO_EMAIL, DEMO_PASSWORD);
    const cases = [
      {
        what: 'sign-in on that kiosk',
        run: async () => (await resolve(token!, identity('other-kiosk'))).payload,
        expected: { success: false, message: 'DEVICE_OWNED_BY_ANOTHER_USER', device: null },
      },
      {
        what: 'unregistering it',
        run: async () =>
          (await server.gql(operations.UnregisterDevice.document, { deviceId: other.deviceId }, token)).data.unregisterDevice,
        expected: { success: false, message: 'DEVICE_OWNED_BY_ANOTHER_USER' },
      },
      {
        what: 'choosing its preset',
        run: async () =>
          (await server.gql(operations.AssignDevicePreset.document, { deviceId: other.deviceId, presetId: null }, token))
            .errors?.[0]?.message,
        expected: 'DEVICE_NOT_FOUND',
      },
    ];
    for (const c of cases) expect(await c.run(), c.what).toEqual(c.expected);
    expect(server.app.devices.byDeviceId(other.deviceId)).toMatchObject({ linked: true, accountId: expect.any(Number) });
  });

  it('refuses a preset of another account', async () => {
    const { token } = await login(DEMO_EMAIL, DEMO_PASSWORD);
    const mine = (await resolve(token!, identity('demo-preset-kiosk'))).payload.device.deviceId;
    for (const presetId of [other.presetId, '999999', 'not-a-number']) {
      const answer = await server.gql(operations.AssignDevicePreset.document, { deviceId: mine, presetId }, token);
      expect(answer.errors?.[0]?.message, presetId).toBe('PRESET_NOT_FOUND');
    }
  });

  it('answers DEVICE_UNLINKED to the heartbeat of a released kiosk, and relinks it at the next sign-in', async () => {
    const { token } = await newAccount('release@store.test');
    const kiosk = identity('released-kiosk');
    const { deviceId } = (await resolve(token, kiosk)).payload.device;
    expect((await resolve(token, { ...kiosk, isHeartbeat: true })).payload.success).toBe(true);
    server.app.devices.release(deviceId);
    expect((await resolve(token, { ...kiosk, isHeartbeat: true })).payload).toEqual({
      success: false,
      message: 'DEVICE_UNLINKED',
      device: null,
    });
    const again = (await resolve(token, kiosk)).payload;
    expect(again).toMatchObject({ success: true, device: { deviceId } });
  });

  it('never registers a kiosk from a heartbeat', async () => {
    const { token } = await newAccount('heartbeat@store.test');
    const answer = (await resolve(token, { ...identity('never-signed-in'), isHeartbeat: true })).payload;
    expect(answer).toMatchObject({ success: false, message: 'DEVICE_UNLINKED' });
    expect(server.app.devices.linkedTo(server.app.accounts.byEmail('heartbeat@store.test')!.id)).toEqual([]);
  });

  it('recognises a reinstalled kiosk by its hardware id', async () => {
    const { token } = await newAccount('reinstall@store.test');
    const first = (await resolve(token, identity('machine'))).payload.device.deviceId;
    const reinstalled = { ...identity('machine'), installId: 'fresh-install-id' };
    expect((await resolve(token, reinstalled)).payload.device.deviceId).toBe(first);
  });

  it('signs a suspended account out everywhere with ACCOUNT_DISABLED', async () => {
    const { account, token } = await newAccount('suspended@store.test');
    const kiosk = identity('suspended-kiosk');
    const { deviceId } = (await resolve(token, kiosk)).payload.device;
    server.app.accounts.setSuspended(account.id, true);

    expect(await login('suspended@store.test', 'pw-suspended@store.test')).toEqual({
      success: false,
      token: null,
      message: 'ACCOUNT_DISABLED',
    });
    expect((await resolve(token, { ...kiosk, isHeartbeat: true })).payload).toMatchObject({
      success: false,
      message: 'ACCOUNT_DISABLED',
    });
    const info = await server.gql(operations.GetMyInfo.document, {}, token);
    expect(info.data.getMyInfo.isSuspended).toBe(true);
    const assign = await server.gql(operations.AssignDevicePreset.document, { deviceId, presetId: null }, token);
    expect(assign.errors?.[0]?.message).toBe('ACCOUNT_DISABLED');
    // Nor does its token read the catalogue or the colour analyses any more.
    for (const [name, variables] of [
      ['GetAllClosetPhotos', { offset: 0, limit: 15 }],
      ['GetClosetPhoto', { search: 'a' }],
      ['GetClosetPhotoSubcategories', { category: 'TOP' }],
    ] as const) {
      const answer = await server.gql(operations[name].document, variables, token);
      expect(answer.errors?.[0]?.message, name).toBe('ACCOUNT_DISABLED');
    }
    const analysis = await fetch(`${server.url}/api/v2/personal-color-styling/analysis/pc_AAAAAAAAAAAAAAAAAAAAAA`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    expect(analysis.status).toBe(403);
    expect(await analysis.json()).toEqual({ success: false, message: 'ACCOUNT_DISABLED' });
  });

  it('refuses a malformed identity with INVALID_INPUT and leaves the stored device as it was', async () => {
    const { token } = await newAccount('input@store.test');
    const kiosk = identity('input-kiosk');
    const { deviceId } = (await resolve(token, kiosk)).payload.device;
    const before = server.app.devices.byDeviceId(deviceId);
    const bad: [string, Record<string, unknown>][] = [
      ['hwidHash not hex', { hwidHash: 'z'.repeat(64) }],
      ['macHash too short', { macHash: 'ab' }],
      ['hardwareId upper case', { hardwareId: 'A'.repeat(64) }],
      ['unknown platform', { platform: 'MACOS' }],
      ['installId too long', { installId: 'x'.repeat(200) }],
      ['localIp not an address', { localIp: '<script>' }],
      ['latitude out of range', { latitude: 123 }],
    ];
    for (const [what, change] of bad) {
      const answer = await resolve(token, { ...kiosk, ...change });
      expect(answer.errors?.[0], what).toMatchObject({ message: 'INVALID_INPUT', extensions: { code: 'INVALID_INPUT' } });
      expect(String(answer.errors?.[0]?.extensions?.detail), what).toMatch(/must|not/);
    }
    const missing = await resolve(token, { hwidHash: kiosk.hwidHash });
    expect(missing.errors?.length).toBeGreaterThan(0);
    expect(server.app.devices.byDeviceId(deviceId)).toEqual(before);
  });
});

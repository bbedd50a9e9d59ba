// Runs the kiosk's own documents against the server and checks that every
// answer field the kiosk reads is there.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations, PROBE_QUERY } from '../../kiosk/src/backend/documents.ts';
import { DEMO_EMAIL, DEMO_PASSWORD, identity, missingReads, startTestServer, type TestServer } from './helpers.ts';

let server: TestServer;
beforeAll(async () => {
  server = await startTestServer();
});
afterAll(() => server.close());

describe('probe', () => {
  it('answers the probe with data', async () => {
    const answer = await server.gql(PROBE_QUERY);
    expect(answer.status).toBe(200);
    expect(answer.data).toEqual({ __typename: 'Query' });
  });
});

describe('operator operations, in the order the kiosk sends them', () => {
  const state: { token?: string; deviceId?: string; presetId?: string; pollSecret?: string; sessionId?: string } = {};
  const run = async (name: keyof typeof operations, variables: Record<string, unknown>, token?: string) => {
    const op = operations[name];
    const answer = await server.gql(op.document, variables, token);
    expect(answer.errors, `${name} errors`).toBeUndefined();
    expect(missingReads(answer.data, op.reads), `${name} fields the kiosk reads`).toEqual([]);
    return answer.data as any;
  };

  it('Login gives a token', async () => {
    const data = await run('Login', { email: DEMO_EMAIL, password: DEMO_PASSWORD });
    expect(data.login).toMatchObject({ success: true, message: null });
    expect(data.login.token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    state.token = data.login.token;
  });

  it('GetMyInfo gives the profile and the three presets, newest first', async () => {
    const data = await run('GetMyInfo', {}, state.token);
    const me = data.getMyInfo;
    expect(me).toMatchObject({ email: DEMO_EMAIL, isSuspended: false, maxDevices: 3, devices: [] });
    expect(me.presets).toHaveLength(3);
    const times = me.presets.map((p: { createdAt: string }) => Date.parse(p.createdAt));
    expect([...times].sort((a, b) => b - a)).toEqual(times);
    state.presetId = me.presets[1].id;
  });

  it('ResolveOrRegisterDevice registers the kiosk, then resolves it to the same device', async () => {
    const first = (await run('ResolveOrRegisterDevice', { input: identity('kiosk-a') }, state.token)).resolveOrRegisterDevice;
    expect(first).toMatchObject({ success: true, device: { platform: 'DESKTOP', activePresetId: null, localIp: '192.168.0.20' } });
    expect(first.device.deviceName).toBeTruthy();
    expect(first.device.publicIp).toBeTruthy();
    const again = (await run('ResolveOrRegisterDevice', { input: identity('kiosk-a') }, state.token)).resolveOrRegisterDevice;
    expect(again.device.deviceId).toBe(first.device.deviceId);
    state.deviceId = first.device.deviceId;
  });

  it('AssignDevicePreset links the preset, and the heartbeat then carries it', async () => {
    const data = await run('AssignDevicePreset', { deviceId: state.deviceId, presetId: state.presetId }, state.token);
    expect(data.assignDevicePreset).toMatchObject({ deviceId: state.deviceId, activePresetId: state.presetId });
    expect(data.assignDevicePreset.activePreset.name).toBe('Spring collection');
    const beat = await run('ResolveOrRegisterDevice', { input: { ...identity('kiosk-a'), isHeartbeat: true } }, state.token);
    expect(beat.resolveOrRegisterDevice).toMatchObject({
      success: true,
      device: { deviceId: state.deviceId, activePresetId: state.presetId, activePreset: { name: 'Spring collection' } },
    });
    const info = await run('GetMyInfo', {}, state.token);
    expect(info.getMyInfo.devices).toEqual([
      expect.objectContaining({ deviceId: state.deviceId, activePresetId: state.presetId }),
    ]);
  });

  it('AssignDevicePreset with a null preset clears it', async () => {
    const data = await run('AssignDevicePreset', { deviceId: state.deviceId, presetId: null }, state.token);
    expect(data.assignDevicePreset).toMatchObject({ activePresetId: null, activePreset: null });
  });

  it('CreateAuthSession gives a pending session and a poll secret', async () => {
    const data = (await run('CreateAuthSession', {})).createAuthSession;
    expect(data).toMatchObject({ success: true, session: { status: 'PENDING' } });
    expect(Date.parse(data.session.expiresAt)).toBeGreaterThan(Date.now());
    expect(data.pollSecret).toMatch(/^[A-Za-z0-9_-]{43}$/);
    state.sessionId = data.session.id;
    state.pollSecret = data.pollSecret;
  });

  it('GetAuthSessionStatus reports the pending session', async () => {
    const data = await run('GetAuthSessionStatus', { id: state.sessionId, pollSecret: state.pollSecret });
    expect(data.getAuthSessionStatus).toMatchObject({ success: true, token: null, session: { status: 'PENDING' } });
  });

  it('UnregisterDevice releases the kiosk and ends the token', async () => {
    const data = await run('UnregisterDevice', { deviceId: state.deviceId }, state.token);
    expect(data.unregisterDevice).toEqual({ success: true, message: null });
    const after = await server.gql(operations.GetMyInfo.document, {}, state.token);
    expect(after.errors?.[0]?.message).toMatch(/^INVALID_TOKEN/);
  });

  it('GetLatestRelease gives null without a release and the highest active version with one', async () => {
    expect((await run('GetLatestRelease', { platform: 'android' })).getLatestRelease).toBeNull();
    server.app.releases.add({ platform: 'android', version: '2.6.9', url: 'https://example.invalid/a.apk', notes: 'old', pubDate: '2026-01-01T00:00:00Z' });
    server.app.releases.add({ platform: 'android', version: '2.6.10', url: 'https://example.invalid/b.apk', notes: 'new', pubDate: '2026-02-01T00:00:00Z' });
    server.app.releases.add({ platform: 'android', version: '9.0.0', url: 'https://example.invalid/c.apk', notes: null, pubDate: null, isActive: false });
    const data = await run('GetLatestRelease', { platform: 'android' });
    expect(data.getLatestRelease).toMatchObject({ platform: 'android', version: '2.6.10', notes: 'new', isActive: true });
  });
});

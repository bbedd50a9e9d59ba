import { describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { openDatabase } from '../src/db.ts';
import { migrations } from '../src/migrations.ts';
import { DEMO_EMAIL, identity, startTestServer, tempDataDir } from './helpers.ts';

describe('data folder', () => {
  it('keeps accounts, tokens, devices and presets across a restart', async () => {
    const dataDir = tempDataDir();
    const first = await startTestServer({ dataDir, demoPassword: undefined });
    const line = first.logs.find((l) => l.includes('generated password'))!;
    const password = /generated password (\S+)/.exec(line)![1]!;
    const { token } = (await first.gql(operations.Login.document, { email: DEMO_EMAIL, password })).data.login;
    const device = (await first.gql(operations.ResolveOrRegisterDevice.document, { input: identity('restart') }, token)).data
      .resolveOrRegisterDevice.device;
    const presetId = (await first.gql(operations.GetMyInfo.document, {}, token)).data.getMyInfo.presets[0].id;
    await first.gql(operations.AssignDevicePreset.document, { deviceId: device.deviceId, presetId }, token);
    await first.close();

    const second = await startTestServer({ dataDir, demoPassword: undefined });
    try {
      expect(second.logs.join('\n')).not.toContain(password);
      const info = (await second.gql(operations.GetMyInfo.document, {}, token)).data.getMyInfo;
      expect(info.presets).toHaveLength(3);
      expect(info.devices).toEqual([expect.objectContaining({ deviceId: device.deviceId, activePresetId: presetId })]);
      const beat = await second.gql(
        operations.ResolveOrRegisterDevice.document,
        { input: { ...identity('restart'), isHeartbeat: true } },
        token,
      );
      expect(beat.data.resolveOrRegisterDevice).toMatchObject({ success: true, device: { deviceId: device.deviceId } });
      expect((await second.gql(operations.Login.document, { email: DEMO_EMAIL, password })).data.login.success).toBe(true);
    } finally {
      await second.close();
    }
  });

  it('stores the demo password only as a hash and takes a new one from DEMO_PASSWORD', async () => {
    const dataDir = tempDataDir();
    const first = await startTestServer({ dataDir, demoPassword: 'first-password' });
    const stored = first.app.db.prepare('SELECT password_hash FROM accounts WHERE email = ?').get(DEMO_EMAIL) as {
      password_hash: string;
    };
    expect(stored.password_hash).toMatch(/^scrypt\$/);
    expect(stored.password_hash).not.toContain('first-password');
    await first.close();

    const second = await startTestServer({ dataDir, demoPassword: 'second-password' });
    try {
      const login = (password: string) =>
        second.gql(operations.Login.document, { email: DEMO_EMAIL, password }).then((a) => a.data.login.success);
      expect(await login('first-password')).toBe(false);
      expect(await login('second-password')).toBe(true);
    } finally {
      await second.close();
    }
  });

  it('applies each migration once and adds a new one on the next start', () => {
    const dataDir = tempDataDir();
    const base = [{ version: 1, name: 'one', sql: 'CREATE TABLE a (x INTEGER)' }];
    openDatabase(dataDir, base).close();
    const db = openDatabase(dataDir, [...base, { version: 2, name: 'two', sql: 'CREATE TABLE b (y TEXT)' }]);
    expect(db.prepare('SELECT version, name FROM migrations ORDER BY version').all()).toEqual([
      { version: 1, name: 'one' },
      { version: 2, name: 'two' },
    ]);
    expect(db.pragma('journal_mode', { simple: true })).toBe('wal');
    db.close();
  });

  it('keeps analyses and jobs of an older data folder when cards come to be linked to jobs', () => {
    const dataDir = tempDataDir();
    const older = openDatabase(dataDir, migrations.filter((m) => m.version < 12));
    older.exec(`
      INSERT INTO accounts (id, email, password_hash, created_at) VALUES (1, 'a@shop.test', 'x', '2026-01-01');
      INSERT INTO personal_color_analyses (id, account_id, image_key, skin, result, created_at)
        VALUES ('pc_old', 1, 'personal-color/a.jpg', '{}', '{}', '2026-01-01');
      INSERT INTO fitting_jobs (job_code, account_id, device_id, status, metadata, created_at)
        VALUES ('FJold', 1, 'd', 'COMPLETED', '{}', 1);
    `);
    older.close();
    const db = openDatabase(dataDir);
    expect(db.prepare('SELECT id, job_fitting_id FROM personal_color_analyses').all()).toEqual([{ id: 'pc_old', job_fitting_id: 'pc_old' }]);
    expect(db.prepare('SELECT job_code, personal_color_card_key FROM fitting_jobs').all()).toEqual([{ job_code: 'FJold', personal_color_card_key: null }]);
    db.close();
  });

  it('leaves the schema unchanged when a migration fails', () => {
    const dataDir = tempDataDir();
    const broken = [{ version: 1, name: 'broken', sql: 'CREATE TABLE c (z INTEGER); CREATE TABLE c (z INTEGER);' }];
    expect(() => openDatabase(dataDir, broken)).toThrow(/already exists/);
    const db = openDatabase(dataDir, []);
    expect(db.prepare("SELECT name FROM sqlite_master WHERE name = 'c'").all()).toEqual([]);
    db.close();
  });
});

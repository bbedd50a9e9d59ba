// The fitting queue shared by all stores: one account sending many jobs
// neither fills it nor makes another account wait behind all of its jobs.
// The worker is held before each job until the test lets it go on, so the
// order in which the queue hands jobs out is seen one job at a time.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { dataUrl, identity, picture, startTestServer, type TestServer } from './helpers.ts';

let server: TestServer;
let model: string;

beforeAll(async () => {
  server = await startTestServer();
  model = dataUrl(await picture(8, 8, '#ffffff'));
});
afterAll(() => server.close());

/** Holds the worker before each job; `next` gives the id of the job it holds, `release` lets it run. */
function holdWorker() {
  const worker = server.app.fitting as unknown as { process(jobId: number): Promise<void> };
  const real = worker.process.bind(worker);
  const held: { jobId: number; release: () => void }[] = [];
  let onHold: (() => void) | undefined;
  vi.spyOn(worker, 'process').mockImplementation(async (jobId) => {
    await new Promise<void>((release) => {
      held.push({ jobId, release });
      onHold?.();
      onHold = undefined;
    });
    return real(jobId);
  });
  return {
    next: async () => {
      if (!held.length) await new Promise<void>((resolve) => (onHold = resolve));
      return held[0]!.jobId;
    },
    release: () => held.shift()!.release(),
  };
}

async function store(name: string, devices: number) {
  const account = await server.app.accounts.create({ email: `${name}@shop.test`, password: `${name}-password-1`, maxDevices: null });
  const token = server.app.accounts.issueToken(account.id);
  const deviceIds: string[] = [];
  for (let i = 1; i <= devices; i++) {
    const answer = await server.gql(operations.ResolveOrRegisterDevice.document, { input: identity(`${name}-kiosk-${i}`) }, token);
    deviceIds.push(answer.data.resolveOrRegisterDevice.device.deviceId);
  }
  const submit = async (deviceId: string) =>
    (await server.gql(operations.VirtualFittingV5.document, { items: [{ role: 'POSE', url: model }, { role: 'TOP', url: model }], deviceId }, token))
      .data.virtualFittingV5 as { success: boolean; resultId: string | null; error: { code: string; message: string } | null };
  const status = async (jobCode: string) =>
    (await server.gql(operations.GetJobFittingStatus.document, { jobCode }, token)).data.getJobFittingStatus.status as string;
  return { token, deviceIds, submit, status };
}

describe('fitting queue', () => {
  it("one account's 20 jobs leave room for another account, whose job runs next, and kiosks of an account take turns", async () => {
    const worker = holdWorker();
    const a = await store('crowded', 4);
    const b = await store('quiet', 1);

    // 20 jobs from the first account, five from each of its kiosks in a row.
    const sent: { device: number; outcome: Awaited<ReturnType<typeof a.submit>> }[] = [];
    for (let device = 0; device < 4; device++) {
      for (let n = 0; n < 5; n++) sent.push({ device, outcome: await a.submit(a.deviceIds[device]!) });
    }
    const accepted = sent.filter((s) => s.outcome.success);
    const refused = sent.filter((s) => !s.outcome.success);
    // The first runs at once; then a kiosk may keep 3 waiting and the account 8.
    expect(accepted.map((s) => s.device)).toEqual([0, 0, 0, 0, 1, 1, 1, 2, 2]);
    for (const { outcome } of refused) {
      expect(outcome).toMatchObject({ success: false, resultId: null, error: { code: 'SERVER_BUSY', message: expect.stringMatching(/try again shortly$/) } });
    }
    expect(refused.map((s) => s.outcome.error!.message.match(/of this (\w+)/)?.[1])).toEqual([
      'kiosk', 'kiosk', 'kiosk', 'account', 'account', 'account', 'account', 'account', 'account', 'account', 'account',
    ]);
    // A refused job is not stored.
    const listed = await server.gql('query { getAllJobFittings(limit: 50) { totalCount } }', {}, a.token);
    expect(listed.data.getAllJobFittings.totalCount).toBe(accepted.length);

    const other = await b.submit(b.deviceIds[0]!);
    expect(other).toMatchObject({ success: true, error: null });

    // Let one job go at a time and see which one the queue hands out next.
    const names = new Map<string, string>([
      [other.resultId!, 'B'],
      ...accepted.map((s, i): [string, string] => [
        s.outcome.resultId!,
        `A${s.device + 1}.${accepted.slice(0, i).filter((t) => t.device === s.device).length + 1}`,
      ]),
    ]);
    const order: string[] = [];
    for (let i = 0; i < names.size; i++) {
      const { job_code } = server.app.db.prepare('SELECT job_code FROM fitting_jobs WHERE id = ?').get(await worker.next()) as { job_code: string };
      order.push(names.get(job_code)!);
      worker.release();
    }
    expect(order).toEqual(['A1.1', 'B', 'A2.1', 'A3.1', 'A1.2', 'A2.2', 'A3.2', 'A1.3', 'A2.3', 'A1.4']);
    await server.app.fitting.idle();
    for (const [code, name] of names) expect(await (name === 'B' ? b : a).status(code)).toBe('COMPLETED');
  });
});

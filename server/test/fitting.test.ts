// Virtual fitting jobs: the kiosk's documents end to end, refusals of bad
// input, failed jobs, timeline events, recent durations and restarts.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import sharp from 'sharp';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { JOB_TIME_LIMIT_MS, MAX_EVENTS_PER_JOB, RESUME_WITHIN_MS } from '../src/fitting/jobs.ts';
import { dataUrl, picture, pngClaiming, DEMO_EMAIL, DEMO_PASSWORD, identity, missingReads, startTestServer, tempDataDir, type TestServer } from './helpers.ts';


let server: TestServer;
let token: string;
let deviceId: string;
let modelUrl: string;
let topAddress: string;
let bottomAddress: string;

async function signIn(s: TestServer, name: string) {
  const t = (await s.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD })).data.login.token as string;
  const d = (await s.gql(operations.ResolveOrRegisterDevice.document, { input: identity(name) }, t)).data.resolveOrRegisterDevice.device
    .deviceId as string;
  return { token: t, deviceId: d };
}

beforeAll(async () => {
  server = await startTestServer();
  ({ token, deviceId } = await signIn(server, 'fitting-kiosk'));
  modelUrl = dataUrl(await picture(48, 80, '#8899aa'));
  topAddress = server.app.files.url(server.app.files.save('test', 'png', await picture(20, 20, '#cc2222')));
  bottomAddress = server.app.files.url(server.app.files.save('test', 'jpg', await picture(16, 24, '#2222cc', 'jpeg')));
});
afterAll(() => server.close());

const run = async (name: keyof typeof operations, variables: Record<string, unknown>, t: string | null = token) => {
  const op = operations[name];
  const answer = await server.gql(op.document, variables, t);
  expect(answer.errors, `${name} errors`).toBeUndefined();
  expect(missingReads(answer.data, op.reads), `${name} fields the kiosk reads`).toEqual([]);
  return answer.data as any;
};

const submitVariables = (items: Record<string, unknown>[], extra: Record<string, unknown> = {}) => ({
  items,
  deviceId,
  highQuality: false,
  ...extra,
});

const standardItems = () => [
  { role: 'POSE', url: modelUrl },
  { role: 'TOP', closetPhotoId: 'TEST-TOP-1', closetPhotoUrl: topAddress },
  { role: 'BOTTOM', url: bottomAddress },
];

/** Polls as the kiosk does (without its waits) until the job ends. */
async function follow(jobCode: string) {
  await server.app.fitting.idle();
  return (await run('GetJobFittingStatus', { jobCode })).getJobFittingStatus;
}

async function jobsOfDevice() {
  const answer = await server.gql('query { getAllJobFittings(limit: 50) { totalCount items { jobCode } } }', {}, token);
  return answer.data.getAllJobFittings;
}

describe('a fitting through the kiosk documents', () => {
  let jobCode: string;

  it('VirtualFittingV5 accepts the job with a code at once', async () => {
    const data = await run(
      'VirtualFittingV5',
      submitVariables(standardItems(), {
        topStyle: 'tucked',
        measurements: { height: 170, chest_circumference: 90 },
        analysisTime: 1234,
        topMeasurements: { sizeLabel: 'M', lengthCm: 68, shoulderCm: 44, chestFlatCm: 50, sleeveCm: 20 },
        bottomMeasurements: { sizeLabel: 'L', pantLengthCm: 100, waistFlatCm: 38, hipFlatCm: 48, thighFlatCm: 22.8, hemFlatCm: 18 },
        garmentSize: 'M',
        trace: {
          correlationId: 'corr-1',
          events: [
            { eventId: 'e1', name: 'SELECTION_SUBMITTED', clientElapsedMs: 10 },
            { eventId: 'e2', name: 'FITTING_REQUEST_STARTED', clientElapsedMs: 12.5 },
          ],
        },
      }),
    );
    expect(data.virtualFittingV5).toMatchObject({ success: true, error: null });
    expect(data.virtualFittingV5.resultId).toMatch(/^FJ[A-Za-z0-9_-]{16}$/);
    jobCode = data.virtualFittingV5.resultId;
  });

  it('GetJobFittingStatus ends in COMPLETED with a result picture that can be fetched', async () => {
    const status = await follow(jobCode);
    expect(status).toMatchObject({ success: true, status: 'COMPLETED', error: null });
    const res = await fetch(status.resultImageUrl);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('image/jpeg');
    const meta = await sharp(Buffer.from(await res.arrayBuffer())).metadata();
    expect([meta.format, meta.width, meta.height]).toEqual(['jpeg', 48, 80]);
  });

  it('GetFittingResult gives the job with its items, sizes and metadata', async () => {
    const data = await run('GetFittingResult', { search: jobCode, highQuality: false });
    const [job] = data.getAllJobFittings.items;
    expect(job).toMatchObject({ jobCode, styleSuggestionUrl: null, videoUrl: null, personalColorCardUrl: null });
    expect(job.metadata).toMatchObject({ topMeasurements: { sizeLabel: 'M' }, garmentSize: 'M', measurements: { height: 170 } });
    expect(job.closetItems.map((i: any) => [i.role, i.recommendedSize])).toEqual([
      ['POSE', null],
      ['TOP', 'M'],
      ['BOTTOM', 'L'],
    ]);
    expect(job.closetItems[1].closetPhoto).toMatchObject({ closetId: 'TEST-TOP-1' });
    expect(job.closetItems[1].closetPhotoUrl).toBe(topAddress);
    // The model picture sent as a data URL is kept as a stored picture.
    const pose = await fetch(job.closetItems[0].image_url);
    expect(pose.status).toBe(200);
    expect(Buffer.from(await pose.arrayBuffer()).equals(Buffer.from(modelUrl.split(',')[1]!, 'base64'))).toBe(true);
  });

  it('AppendFittingTimelineEvents stores the events next to those of the trace', async () => {
    const data = await run('AppendFittingTimelineEvents', {
      jobCode,
      events: [{ eventId: 'e3', name: 'POLLING_FINISHED', clientElapsedMs: 900, durationMs: 880, count: 2, outcome: 'SUCCESS' }],
    });
    expect(data.appendFittingTimelineEvents.success).toBe(true);
    const job = server.app.fitting.job(1, jobCode)!;
    expect(server.app.fitting.events(job.id).map((e) => [e.event_id, e.name, e.outcome])).toEqual([
      ['e1', 'SELECTION_SUBMITTED', null],
      ['e2', 'FITTING_REQUEST_STARTED', null],
      ['e3', 'POLLING_FINISHED', 'SUCCESS'],
    ]);
  });

  it('GetRecentDurations gives the completed job in milliseconds', async () => {
    const data = await run('GetRecentDurations', { deviceId });
    const durations = data.getAllJobFittings.items.map((i: any) => i.processingTime);
    expect(durations.length).toBeGreaterThan(0);
    for (const d of durations) expect(d).toBeGreaterThan(0);
  });
});

describe('refusals at submission', () => {
  const truncatedHeader = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).toString('base64');
  const cases: [string, () => Record<string, unknown>, string, RegExp][] = [
    ['no device id', () => ({ ...submitVariables(standardItems()), deviceId: '' }), 'DEVICE_ID_REQUIRED', /device id/],
    ['a device of nobody', () => ({ ...submitVariables(standardItems()), deviceId: 'not-a-device' }), 'DEVICE_NOT_FOUND', /not linked/],
    ['no garment', () => submitVariables([{ role: 'POSE', url: modelUrl }]), 'INVALID_INPUT', /garments/],
    ['no model picture', () => submitVariables([{ role: 'TOP', url: topAddress }, { role: 'BOTTOM', url: bottomAddress }]), 'INVALID_INPUT', /POSE/],
    ['a garment whose addresses are all null', () => submitVariables([{ role: 'POSE', url: modelUrl }, { role: 'TOP', url: null, closetPhotoId: null, closetPhotoUrl: null }]), 'MISSING_PICTURE', /no picture was given/],
    ['the model picture not first', () => submitVariables([{ role: 'TOP', url: topAddress }, { role: 'POSE', url: modelUrl }]), 'INVALID_INPUT', /POSE/],
    ['an unknown role', () => submitVariables([{ role: 'POSE', url: modelUrl }, { role: 'HAT', url: topAddress }]), 'INVALID_INPUT', /role/],
    ['a garment from another server', () => submitVariables([{ role: 'POSE', url: modelUrl }, { role: 'TOP', url: 'https://example.invalid/top.png' }]), 'INVALID_PICTURE', /stored on this server/],
    ['a stored file that does not exist', () => submitVariables([{ role: 'POSE', url: modelUrl }, { role: 'TOP', url: server.app.files.url('test/missing.png') }]), 'PICTURE_NOT_FOUND', /no such picture/],
    ['a GIF data URL', () => submitVariables([{ role: 'POSE', url: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' }, { role: 'TOP', url: topAddress }]), 'INVALID_PICTURE', /image\/png/],
    ['malformed base64', () => submitVariables([{ role: 'POSE', url: 'data:image/png;base64,@@@@' }, { role: 'TOP', url: topAddress }]), 'INVALID_PICTURE', /malformed/],
    ['a JPEG labelled PNG', () => submitVariables([{ role: 'POSE', url: modelUrl.replace('image/png', 'image/jpeg') }, { role: 'TOP', url: topAddress }]), 'INVALID_PICTURE', /not a JPEG/],
    ['a file path', () => submitVariables([{ role: 'POSE', url: '/etc/passwd' }, { role: 'TOP', url: topAddress }]), 'INVALID_PICTURE', /data URLs/],
    ['a bad timeline event', () => submitVariables(standardItems(), { trace: { correlationId: 'c', events: [{ eventId: 'x', name: 'lower', clientElapsedMs: 1 }] } }), 'INVALID_INPUT', /name/],
    ['a negative measurement', () => submitVariables(standardItems(), { measurements: { height: -1 } }), 'INVALID_INPUT', /measurements.height/],
  ];

  it.each(cases)('refuses %s with a clear error and stores nothing', async (_, variables, code, message) => {
    const before = await jobsOfDevice();
    const data = await run('VirtualFittingV5', variables());
    expect(data.virtualFittingV5).toMatchObject({ success: false, resultId: null, error: { code } });
    expect(data.virtualFittingV5.error.message).toMatch(message);
    expect(await jobsOfDevice()).toEqual(before);
  });

  it('a truncated picture passes the first check but fails the job, which never reports success', async () => {
    const data = await run('VirtualFittingV5', submitVariables([{ role: 'POSE', url: `data:image/png;base64,${truncatedHeader}` }, { role: 'TOP', url: topAddress }]));
    const jobCode = data.virtualFittingV5.resultId;
    const status = await follow(jobCode);
    expect(status).toMatchObject({ success: false, status: 'FAILED', resultImageUrl: null });
    expect(status.error).toMatch(/^INVALID_PICTURE: .*could not be read/);
    const result = (await run('GetFittingResult', { search: jobCode })).getAllJobFittings.items[0];
    expect(result).toMatchObject({ jobCode, resultImageUrl: null });
    const durations = (await run('GetRecentDurations', { deviceId })).getAllJobFittings.items;
    expect(durations.every((d: any) => d.processingTime > 0)).toBe(true);
  });

  it('fails the job of a photo with more pixels than a kiosk camera takes, without decoding it', async () => {
    const huge = dataUrl(await pngClaiming(16_000, 16_000));
    const data = await run('VirtualFittingV5', submitVariables([{ role: 'POSE', url: huge }, { role: 'TOP', url: topAddress }]));
    const status = await follow(data.virtualFittingV5.resultId);
    expect(status).toMatchObject({ success: false, status: 'FAILED', resultImageUrl: null });
    expect(status.error).toBe('PICTURE_TOO_LARGE: the picture has more than 3840 × 2160 pixels');
  });

  it('fails the job of a garment picture that is gone by the time the job runs, never reporting success', async () => {
    const key = server.app.files.save('test', 'png', await picture(10, 10, '#123456'));
    const worker = server.app.fitting as unknown as { process(jobId: number): Promise<void> };
    const real = worker.process.bind(worker);
    const spy = vi.spyOn(worker, 'process').mockImplementationOnce(async (jobId) => {
      fs.rmSync(path.join(server.app.files.root, key));
      return real(jobId);
    });
    try {
      const data = await run('VirtualFittingV5', submitVariables([{ role: 'POSE', url: modelUrl }, { role: 'TOP', url: server.app.files.url(key) }]));
      const status = await follow(data.virtualFittingV5.resultId);
      expect(status).toMatchObject({ success: false, status: 'FAILED', resultImageUrl: null });
      expect(status.error).toBe('PICTURE_NOT_FOUND: items[1] (TOP): the stored picture is gone');
    } finally {
      spy.mockRestore();
    }
  });

  it('takes null for every optional value and completes the job', async () => {
    const nulls = Object.fromEntries(
      ['topStyle', 'measurements', 'analysisTime', 'highQuality', 'topMeasurements', 'bottomMeasurements', 'garmentSize', 'fit', 'sizeGuide', 'jobFittingId', 'trace'].map((k) => [k, null]),
    );
    const items = [{ role: 'POSE', url: modelUrl, closetPhotoId: null, closetPhotoUrl: null }, { role: 'TOP', url: null, closetPhotoId: 'TEST-TOP-1', closetPhotoUrl: topAddress }];
    const data = await run('VirtualFittingV5', { ...submitVariables(items), ...nulls });
    expect(await follow(data.virtualFittingV5.resultId)).toMatchObject({ success: true, status: 'COMPLETED', resultImageUrl: expect.stringMatching(/\/files\/fitting\//) });
  });

  it('answers an unknown job code with FAILED so that polling stops', async () => {
    const status = (await run('GetJobFittingStatus', { jobCode: 'FJnothing' })).getJobFittingStatus;
    expect(status).toMatchObject({ success: false, status: 'FAILED', error: expect.stringMatching(/^JOB_NOT_FOUND/) });
  });
});

describe('token', () => {
  const fittingOperations = ['VirtualFittingV5', 'GetJobFittingStatus', 'GetFittingResult', 'AppendFittingTimelineEvents', 'GetRecentDurations'] as const;
  it.each(fittingOperations)('%s needs the operator token', async (name) => {
    expect(operations[name].needsToken).toBe(true);
    const variables = {
      VirtualFittingV5: submitVariables(standardItems()),
      GetJobFittingStatus: { jobCode: 'FJx' },
      GetFittingResult: { search: 'FJx' },
      AppendFittingTimelineEvents: { jobCode: 'FJx', events: [{ eventId: 'a', name: 'A', clientElapsedMs: 1 }] },
      GetRecentDurations: { deviceId },
    }[name];
    for (const t of [null, 'not-a-token']) {
      const answer = await server.gql(operations[name].document, variables, t);
      expect(answer.errors?.[0]?.message).toBe(t ? 'INVALID_TOKEN' : 'AUTH_REQUIRED');
    }
  });
});

describe('timeline events', () => {
  let jobCode: string;
  beforeAll(async () => {
    jobCode = (await run('VirtualFittingV5', submitVariables(standardItems()))).virtualFittingV5.resultId;
    await server.app.fitting.idle();
  });
  // The kiosk's document reads only `success`; the message is asked for here to see the reason.
  const APPEND = `mutation($jobCode: String!, $events: [FittingTimelineEventInput!]!) {
    appendFittingTimelineEvents(jobCode: $jobCode, events: $events) { success message }
  }`;
  const append = async (events: Record<string, unknown>[], code = jobCode) => {
    const answer = await server.gql(APPEND, { jobCode: code, events }, token);
    expect(answer.errors).toBeUndefined();
    return answer.data.appendFittingTimelineEvents;
  };
  const stored = () => server.app.fitting.events(server.app.fitting.job(1, jobCode)!.id);

  it.each([
    ['an unknown outcome', { eventId: 'a', name: 'A', clientElapsedMs: 1, outcome: 'MAYBE' }, /outcome/],
    ['a negative time', { eventId: 'a', name: 'A', clientElapsedMs: -5 }, /clientElapsedMs/],
    ['a long event id', { eventId: 'x'.repeat(65), name: 'A', clientElapsedMs: 1 }, /eventId/],
    ['a duration longer than a day', { eventId: 'a', name: 'A', clientElapsedMs: 1, durationMs: 1e12 }, /durationMs/],
    ['a negative size', { eventId: 'a', name: 'A', clientElapsedMs: 1, width: -1 }, /width/],
  ])('refuses %s and stores nothing of the request', async (_, bad, message) => {
    const before = stored();
    const answer = await append([{ eventId: 'ok', name: 'RESULT_RENDERED', clientElapsedMs: 3 }, bad]);
    expect(answer.success).toBe(false);
    expect(answer.message).toMatch(message);
    expect(stored()).toEqual(before);
  });

  it('refuses events of a job that is not the account’s', async () => {
    expect(await append([{ eventId: 'a', name: 'A', clientElapsedMs: 1 }], 'FJnothing')).toMatchObject({ success: false, message: expect.stringMatching(/^JOB_NOT_FOUND/) });
  });

  it('keeps a resent event once and stops at the bound per job', async () => {
    const event = { eventId: 'same', name: 'RESULT_RENDERED', clientElapsedMs: 5, outcome: 'SUCCESS' };
    await append([event]);
    await append([event]);
    expect(stored().filter((e) => e.event_id === 'same')).toHaveLength(1);
    const fill = Array.from({ length: MAX_EVENTS_PER_JOB - stored().length }, (_, i) => ({ eventId: `f${i}`, name: 'FILL', clientElapsedMs: i }));
    for (let i = 0; i < fill.length; i += 50) expect((await append(fill.slice(i, i + 50))).success).toBe(true);
    const over = await append([{ eventId: 'over', name: 'FILL', clientElapsedMs: 1 }]);
    expect(over).toMatchObject({ success: false, message: expect.stringMatching(/^TIMELINE_FULL/) });
    expect(stored().some((e) => e.event_id === 'over')).toBe(false);
  });
});

describe('recent durations', () => {
  it('lists only completed jobs of the given device, newest first', async () => {
    const other = await signIn(server, 'fitting-kiosk-2');
    const first = (await run('VirtualFittingV5', { ...submitVariables(standardItems()), deviceId: other.deviceId })).virtualFittingV5.resultId;
    await server.app.fitting.idle();
    const second = (await run('VirtualFittingV5', { ...submitVariables(standardItems()), deviceId: other.deviceId })).virtualFittingV5.resultId;
    await server.app.fitting.idle();
    const answer = await server.gql(
      'query($d: String!) { getAllJobFittings(deviceId: $d, status: "COMPLETED", sort: "createdAt:desc") { items { jobCode processingTime } } }',
      { d: other.deviceId },
      token,
    );
    expect(answer.data.getAllJobFittings.items.map((i: any) => i.jobCode)).toEqual([second, first]);
  });

  it.each([
    ['status', '{ getAllJobFittings(status: "DONE") { totalCount } }', /status must be/],
    ['sort', '{ getAllJobFittings(sort: "price") { totalCount } }', /sort must be/],
    ['limit', '{ getAllJobFittings(limit: 1000) { totalCount } }', /limit must/],
  ])('refuses an unknown %s', async (_, query, detail) => {
    const answer = await server.gql(query, {}, token);
    expect(answer.errors?.[0]).toMatchObject({ message: 'INVALID_INPUT', extensions: { detail: expect.stringMatching(detail) } });
  });
});

describe('time limit', () => {
  it('fails a job whose try-on takes too long with JOB_TIMEOUT, and goes on with the next', async () => {
    server.app.fitting.timeLimitMs = 1;
    try {
      const codes = [];
      for (let i = 0; i < 2; i++) codes.push((await run('VirtualFittingV5', submitVariables(standardItems()))).virtualFittingV5.resultId);
      for (const jobCode of codes) {
        expect(await follow(jobCode)).toMatchObject({
          success: false, status: 'FAILED', resultImageUrl: null, error: 'JOB_TIMEOUT: the fitting took longer than 0.001 s',
        });
      }
    } finally {
      server.app.fitting.timeLimitMs = JOB_TIME_LIMIT_MS;
    }
  });
});

describe('restart', () => {
  const statusOf = async (s: TestServer, t: string, jobCode: string) =>
    (await s.gql(operations.GetJobFittingStatus.document, { jobCode }, t)).data.getJobFittingStatus;
  const bytesOf = async (url: string) => {
    const res = await fetch(url);
    expect(res.status, url).toBe(200);
    return Buffer.from(await res.arrayBuffer());
  };

  it('fails a job that was running, runs a recent waiting one to the end, and fails one waiting longer than a kiosk follows it', async () => {
    const dataDir = tempDataDir();
    const first = await startTestServer({ dataDir, aiDelayMs: 1500 });
    const own = await signIn(first, 'restart-kiosk');
    const model = dataUrl(await picture(8, 8, '#ffffff'));
    const submit = async () =>
      (
        await first.gql(
          operations.VirtualFittingV5.document,
          { items: [{ role: 'POSE', url: model }, { role: 'TOP', url: model }], deviceId: own.deviceId },
          own.token,
        )
      ).data.virtualFittingV5.resultId as string;
    const runningCode = await submit();
    const waitingCode = await submit();
    const staleCode = await submit();
    expect(await statusOf(first, own.token, runningCode)).toMatchObject({ success: true, status: 'PROCESSING' });
    expect(await statusOf(first, own.token, waitingCode)).toMatchObject({ success: true, status: 'QUEUED' });
    first.app.db.prepare('UPDATE fitting_jobs SET created_at = ? WHERE job_code = ?').run(Date.now() - RESUME_WITHIN_MS - 1000, staleCode);
    await first.close();

    const second = await startTestServer({ dataDir });
    try {
      await second.app.fitting.idle();
      expect(await statusOf(second, own.token, runningCode)).toMatchObject({
        success: false, status: 'FAILED', resultImageUrl: null, error: 'INTERRUPTED: the server restarted while the job was running',
      });
      expect(await statusOf(second, own.token, staleCode)).toMatchObject({
        success: false, status: 'FAILED', resultImageUrl: null, error: 'INTERRUPTED: the server restarted before the job started',
      });
      const resumed = await statusOf(second, own.token, waitingCode);
      expect(resumed).toMatchObject({ success: true, status: 'COMPLETED', error: null });
      expect((await sharp(await bytesOf(resumed.resultImageUrl)).metadata()).format).toBe('jpeg');
    } finally {
      await second.close();
    }
  });

  it('keeps a finished job with its picture, video, look and personal colour card, and gives the same video when asked again', async () => {
    const dataDir = tempDataDir();
    const first = await startTestServer({ dataDir });
    const own = await signIn(first, 'keeping-kiosk');
    const model = dataUrl(await picture(40, 60, '#d0c0b0'));
    const jobCode = (
      await first.gql(operations.VirtualFittingV5.document, { items: [{ role: 'POSE', url: model }, { role: 'TOP', url: model }], deviceId: own.deviceId }, own.token)
    ).data.virtualFittingV5.resultId as string;
    await first.app.fitting.idle();
    const resultUrl = (await statusOf(first, own.token, jobCode)).resultImageUrl as string;
    const video = (await first.gql(operations.GenerateVideo.document, { imageUrl: resultUrl, sourceResultId: jobCode }, own.token)).data.generateVideo;
    expect(video).toMatchObject({ success: true });
    const look = (
      await first.gql(operations.StyleSuggestion.document, { garmentImage: model, modelImage: resultUrl, sessionId: `${jobCode}-look1` }, own.token)
    ).data.styleSuggestion;
    expect(look).toMatchObject({ success: true });
    // A personal colour card saved for this fitting (as the card-save route records it).
    const cardKey = first.app.files.save('personal-color-cards', 'png', await picture(20, 30, '#fde7f3'));
    first.app.fitting.linkPersonalColorCard(first.app.fitting.job(1, jobCode)!.account_id, jobCode, cardKey);
    const before = {
      card: first.app.files.read(cardKey)!,
      result: await bytesOf(resultUrl),
      video: await bytesOf(video.videoUrl),
      look: await bytesOf(look.resultImageUrl),
    };
    await first.close();

    const second = await startTestServer({ dataDir });
    try {
      const job = (await second.gql(operations.GetFittingResult.document, { search: jobCode }, own.token)).data.getAllJobFittings.items[0];
      expect(job.jobCode).toBe(jobCode);
      expect((await bytesOf(job.resultImageUrl)).equals(before.result)).toBe(true);
      expect((await bytesOf(job.videoUrl)).equals(before.video)).toBe(true);
      expect((await bytesOf(job.styleSuggestionUrl)).equals(before.look)).toBe(true);
      expect((await bytesOf(job.personalColorCardUrl)).equals(before.card)).toBe(true);
      const again = (await second.gql(operations.GenerateVideo.document, { imageUrl: job.resultImageUrl, sourceResultId: jobCode }, own.token)).data
        .generateVideo;
      expect(again).toMatchObject({ success: true, videoUrl: job.videoUrl });
    } finally {
      await second.close();
    }
  });
});

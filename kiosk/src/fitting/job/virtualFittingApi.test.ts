import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { JobFitting } from '../../backend/documents';
import {
  createVirtualFittingApi,
  MAX_POLL_ROUNDS,
  POLL_INTERVAL_MS,
  STATUS_TIMEOUT_MS,
  SUBMIT_TIMEOUT_MS,
  type FittingRequestContext,
  type SubmitFittingInput,
  type VirtualFittingDependencies,
} from './virtualFittingApi';

type Answer = unknown | Error | (() => unknown);
/** An answer that never comes: the request fails when its time limit runs out, as the transport's does. */
const NO_ANSWER = Symbol('no answer');

/** A fake transport answering each operation from its own queue (the last answer repeats). */
function fakeSend(answers: Record<string, Answer[]>) {
  const calls: { name: string; variables: Record<string, unknown>; token?: string | null }[] = [];
  const send = vi.fn(async (name: string, variables: Record<string, unknown>, options: { token?: string | null; signal?: AbortSignal; timeoutMs?: number } = {}) => {
    calls.push({ name, variables, token: options.token });
    if (options.signal?.aborted) throw new DOMException('The operation was aborted.', 'AbortError');
    const queue = answers[name] ?? [];
    const answer = queue.length > 1 ? queue.shift() : queue[0];
    const value = typeof answer === 'function' ? (answer as () => unknown)() : answer;
    if (value === NO_ANSWER) {
      await new Promise((resolve) => options.timeoutMs !== undefined && setTimeout(resolve, options.timeoutMs));
      throw new DOMException('The operation timed out.', 'TimeoutError');
    }
    if (value instanceof Error) throw value;
    return value;
  });
  return { send: send as unknown as VirtualFittingDependencies['send'], calls };
}

const context = (over: Partial<FittingRequestContext> = {}): FittingRequestContext => ({
  token: 'tok',
  kioskDeviceId: 'kiosk-1',
  linkedDeviceId: 'linked-1',
  highQuality: true,
  jobFittingId: null,
  outfit: { selectedTop: '/t.png', selectedBottom: null, selectedTopSize: '2XL', selectedBottomSize: 'S' },
  ...over,
});

const accepted = { virtualFittingV5: { success: true, resultId: 'JOB-1', resultImageUrl: null, error: null } };
const status = (value: string, extra: Record<string, unknown> = {}) => ({
  getJobFittingStatus: { success: true, status: value, phase: null, resultImageUrl: null, error: null, ...extra },
});

function submission(over: Partial<SubmitFittingInput> = {}) {
  const events: string[] = [];
  const input: SubmitFittingInput = {
    items: [{ role: 'POSE', url: 'data:image/png;base64,AA' }],
    topStyle: 'auto',
    trace: { correlationId: 'c-1', events: [] },
    onJobAccepted: (code) => events.push(`accepted ${code}`),
    onTerminalStatus: (outcome) => events.push(`terminal ${outcome}`),
    onPollingFinished: ({ count, outcome, durationMs }) => events.push(`finished ${count} ${outcome} ${durationMs}`),
    ...over,
  };
  return { input, events };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('submit and follow', () => {
  it('sends the request and follows the job to its picture', async () => {
    const { send, calls } = fakeSend({
      VirtualFittingV5: [accepted],
      GetJobFittingStatus: [status('QUEUED'), status('PROCESSING'), status('COMPLETED', { resultImageUrl: 'http://api.test/r.png' })],
    });
    const api = createVirtualFittingApi({ send, context: () => context({ jobFittingId: 'PC-JOB' }) });
    const { input, events } = submission({ topStyle: 'tucked', measurements: { height: 170 }, analysisTime: 812 });
    const outcome = api.submitAndFollow(input);
    await vi.advanceTimersByTimeAsync(3 * POLL_INTERVAL_MS);
    await expect(outcome).resolves.toEqual({ success: true, resultId: 'JOB-1', resultImageUrl: 'http://api.test/r.png' });
    expect(events).toEqual(['accepted JOB-1', 'terminal SUCCESS', `finished 3 SUCCESS ${3 * POLL_INTERVAL_MS}`]);
    expect(calls[0]).toEqual({
      name: 'VirtualFittingV5',
      token: 'tok',
      variables: {
        items: [{ role: 'POSE', url: 'data:image/png;base64,AA' }],
        topStyle: 'tucked',
        deviceId: 'kiosk-1',
        measurements: { height: 170 },
        analysisTime: 812,
        highQuality: true,
        topMeasurements: { sizeLabel: '2XL', lengthCm: 74, shoulderCm: 52, chestFlatCm: 60, sleeveCm: 24 },
        garmentSize: 'XL',
        jobFittingId: 'PC-JOB',
        trace: { correlationId: 'c-1', events: [] },
      },
    });
    expect(calls[1]).toEqual({ name: 'GetJobFittingStatus', token: 'tok', variables: { jobCode: 'JOB-1', highQuality: true } });
  });

  it('leaves out what has no value, and uses the linked device without a kiosk id', async () => {
    const { send, calls } = fakeSend({ VirtualFittingV5: [{ virtualFittingV5: { success: false, resultId: null, resultImageUrl: null, error: { code: 'BAD_INPUT', message: 'no pose' } } }] });
    const api = createVirtualFittingApi({ send, context: () => context({ kioskDeviceId: null }) });
    const outcome = await api.submitAndFollow(submission({ trace: null }).input);
    // A refusal is returned as the back end gave it, without following anything.
    expect(outcome).toEqual({ success: false, resultId: null, resultImageUrl: null, error: { code: 'BAD_INPUT', message: 'no pose' } });
    const sent = JSON.parse(JSON.stringify(calls[0].variables));
    expect(Object.keys(sent).sort()).toEqual(['deviceId', 'garmentSize', 'highQuality', 'items', 'topMeasurements']);
    expect(sent.deviceId).toBe('linked-1');
    expect(calls).toHaveLength(1);
  });

  it.each([
    ['without a token', { token: null }, 'AUTH_REQUIRED'],
    ['without any device id', { kioskDeviceId: null, linkedDeviceId: null }, 'DEVICE_ID_REQUIRED'],
  ])('fails %s before sending', async (_case, over, message) => {
    const { send, calls } = fakeSend({});
    const api = createVirtualFittingApi({ send, context: () => context(over) });
    await expect(api.submitAndFollow(submission().input)).rejects.toThrow(message);
    expect(calls).toHaveLength(0);
  });

  it.each([
    ['with its reason', 'TRYON_FAILED: no person', 'TRYON_FAILED: no person'],
    ['without a reason', null, 'Virtual fitting failed'],
  ])('ends a failed job %s', async (_case, reason, message) => {
    const { send } = fakeSend({ VirtualFittingV5: [accepted], GetJobFittingStatus: [status('FAILED', { error: reason })] });
    const { input, events } = submission();
    const outcome = createVirtualFittingApi({ send, context: () => context() }).submitAndFollow(input);
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    await expect(outcome).resolves.toEqual({ success: false, resultId: 'JOB-1', error: { code: 'FITTING_FAILED', message } });
    expect(events.slice(1)).toEqual(['terminal FAILED', `finished 1 FAILED ${POLL_INTERVAL_MS}`]);
  });

  it('counts failed and unanswered polls as rounds and times out after 60 rounds', async () => {
    let round = 0;
    const { send, calls } = fakeSend({
      VirtualFittingV5: [accepted],
      GetJobFittingStatus: [
        () => (++round === 5 ? new Error('GraphQL query failed with status 502') : round === 7 ? NO_ANSWER : status('PROCESSING')),
      ],
    });
    const { input, events } = submission();
    const outcome = createVirtualFittingApi({ send, context: () => context() }).submitAndFollow(input);
    await vi.advanceTimersByTimeAsync(MAX_POLL_ROUNDS * POLL_INTERVAL_MS + STATUS_TIMEOUT_MS);
    await expect(outcome).resolves.toEqual({
      success: false,
      resultId: 'JOB-1',
      error: { code: 'AI_SERVICE_TIMEOUT', message: 'Virtual fitting timed out' },
    });
    expect(console.warn).toHaveBeenCalledWith('[virtualFittingApi] polling error:', expect.any(Error));
    expect(calls.filter((c) => c.name === 'GetJobFittingStatus')).toHaveLength(MAX_POLL_ROUNDS);
    expect(events).toEqual(['accepted JOB-1', `finished 60 TIMEOUT ${MAX_POLL_ROUNDS * POLL_INTERVAL_MS + STATUS_TIMEOUT_MS}`]);
  });

  it('gives a submission that gets no answer up as timed out', async () => {
    const { send } = fakeSend({ VirtualFittingV5: [NO_ANSWER] });
    const outcome = createVirtualFittingApi({ send, context: () => context() }).submitAndFollow(submission().input);
    await vi.advanceTimersByTimeAsync(SUBMIT_TIMEOUT_MS);
    await expect(outcome).resolves.toEqual({ success: false, resultId: null, error: { code: 'AI_SERVICE_TIMEOUT', message: 'Virtual fitting timed out' } });
  });

  it('ends at once on abort, reporting the rounds done', async () => {
    const { send, calls } = fakeSend({ VirtualFittingV5: [accepted], GetJobFittingStatus: [status('PROCESSING')] });
    const controller = new AbortController();
    const { input, events } = submission({ signal: controller.signal });
    const outcome = createVirtualFittingApi({ send, context: () => context() }).submitAndFollow(input);
    const settled = outcome.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(2 * POLL_INTERVAL_MS + 200);
    controller.abort();
    const error = (await settled) as DOMException;
    expect(error.name).toBe('AbortError');
    expect(error.message).toBe('The operation was aborted.');
    expect(events).toEqual(['accepted JOB-1', `finished 2 ABORTED ${2 * POLL_INTERVAL_MS + 200}`]);
    await vi.advanceTimersByTimeAsync(10 * POLL_INTERVAL_MS);
    expect(calls.filter((c) => c.name === 'GetJobFittingStatus')).toHaveLength(2);
  });
});

describe('the other job operations', () => {
  const job = (over: Partial<JobFitting> = {}): JobFitting => ({
    jobCode: 'JOB-1',
    resultImageUrl: 'http://api.test/r.png',
    personalColorCardUrl: null,
    styleSuggestionUrl: 'http://api.test/s.png',
    videoUrl: null,
    metadata: JSON.stringify({ topMeasurements: { sizeLabel: 'L' }, garmentSize: 'XL', measurements: { height: 168 } }),
    closetItems: [
      { role: 'POSE', image_url: null, closetPhotoUrl: 'http://api.test/pose.png', recommendedSize: null, closetPhoto: null },
      { role: 'TOP', image_url: 'http://api.test/top.png', closetPhotoUrl: 'http://api.test/top.png', recommendedSize: 'M',
        closetPhoto: { closetName: 'Knit', closetId: 'TOP-1', subcategory: 'top', detail: null, price: 39000, metadata: null } },
      { role: 'TOP', image_url: 'http://api.test/top.png', closetPhotoUrl: null, recommendedSize: null, closetPhoto: null },
      { role: 'BOTTOM', image_url: 'http://api.test/bottom.png', closetPhotoUrl: null, recommendedSize: null, closetPhoto: null },
      { role: 'ACCESSORY', image_url: 'http://api.test/bag.png', closetPhotoUrl: null, recommendedSize: null, closetPhoto: null },
      { role: 'ACCESSORY', image_url: null, closetPhotoUrl: null, recommendedSize: null, closetPhoto: null },
      { role: 'ACCESSORY', image_url: 'http://api.test/bag.png', closetPhotoUrl: null, recommendedSize: null, closetPhoto: null },
    ],
    ...over,
  });
  const loaded = (jobs: JobFitting[], over: Partial<FittingRequestContext> = {}) => {
    const { send, calls } = fakeSend({ GetFittingResult: [{ getAllJobFittings: { items: jobs } }] });
    return { api: createVirtualFittingApi({ send, context: () => context(over) }), calls };
  };

  it('loads a finished job as the outfit it was made from', async () => {
    const { api, calls } = loaded([job({ jobCode: 'JOB-10' }), job()]);
    const result = await api.loadResult('JOB-1');
    expect(calls[0].variables).toEqual({ search: 'JOB-1', highQuality: true });
    expect(result).toEqual({
      resultImageUrl: 'http://api.test/r.png',
      userImage: 'http://api.test/pose.png',
      selectedTop: { url: 'http://api.test/top.png', closetName: 'Knit', closetId: 'TOP-1', subcategory: 'top', detail: null, price: 39000, metadata: null, size: 'L', recommendedSize: 'M' },
      selectedBottom: expect.objectContaining({ url: 'http://api.test/bottom.png', size: 'S' }),
      selectedItem: [expect.objectContaining({ url: 'http://api.test/bag.png' })],
      videoUrl: null,
      personalColorCardUrl: null,
      styleSuggestionUrl: 'http://api.test/s.png',
      measurements: { height: 168 },
    });
    expect((result!.selectedItem[0] as { size?: string }).size).toBeUndefined();
  });

  it.each([
    ['an object', { garmentSize: 'XL', bottomMeasurements: { sizeLabel: 'M' } }, 'XL', 'M'],
    ['unreadable text', '{not json', '2XL', 'L'],
    ['none', null, '2XL', 'L'],
  ])('reads sizes from metadata given as %s', async (_case, metadata, top, bottom) => {
    const visit = { outfit: { selectedTop: null, selectedBottom: null, selectedTopSize: '2XL', selectedBottomSize: 'L' } };
    const result = await loaded([job({ metadata: metadata as JobFitting['metadata'] })], visit).api.loadResult('JOB-1');
    expect((result!.selectedTop as { size: string }).size).toBe(top);
    expect((result!.selectedBottom as { size: string }).size).toBe(bottom);
  });

  it('gives no result for an unknown job and needs a token', async () => {
    expect(await loaded([job({ jobCode: 'JOB-10' })]).api.loadResult('JOB-1')).toBeNull();
    await expect(loaded([job()], { token: null }).api.loadResult('JOB-1')).rejects.toThrow('AUTH_REQUIRED');
    await expect(loaded([], { token: null }).api.getStatus('JOB-1')).rejects.toThrow('AUTH_REQUIRED');
  });

  it('appends each event in a request of its own and ignores failures', async () => {
    const { send, calls } = fakeSend({ AppendFittingTimelineEvents: [new Error('down')] });
    const api = createVirtualFittingApi({ send, context: () => context() });
    const a = { eventId: 'e1', name: 'JOB_ACCEPTED', clientElapsedMs: 5, outcome: 'SUCCESS' as const };
    const b = { eventId: 'e2', name: 'POLLING_FINISHED', clientElapsedMs: 9 };
    await expect(api.appendEvents('JOB-1', [a, b])).resolves.toBeUndefined();
    expect(calls.map((c) => c.variables)).toEqual([{ jobCode: 'JOB-1', events: [a] }, { jobCode: 'JOB-1', events: [b] }]);
    await api.appendEvents('JOB-1', []);
    await createVirtualFittingApi({ send, context: () => context({ token: null }) }).appendEvents('JOB-1', [a]);
    expect(calls).toHaveLength(2);
  });

  it('reads recent durations, keeping positive numbers only', async () => {
    const items = [{ processingTime: 20000 }, { processingTime: 0 }, { processingTime: null }, { processingTime: -3 }, { processingTime: 10000 }];
    const { send, calls } = fakeSend({ GetRecentDurations: [{ getAllJobFittings: { items } }] });
    expect(await createVirtualFittingApi({ send, context: () => context() }).getRecentDurations()).toEqual([20000, 10000]);
    expect(calls[0].variables).toEqual({ deviceId: 'kiosk-1' });
    // Only the kiosk's own id counts; without it or a token nothing is asked.
    expect(await createVirtualFittingApi({ send, context: () => context({ kioskDeviceId: null }) }).getRecentDurations()).toEqual([]);
    expect(await createVirtualFittingApi({ send, context: () => context({ token: null }) }).getRecentDurations()).toEqual([]);
    expect(calls).toHaveLength(1);
    const failing = fakeSend({ GetRecentDurations: [new Error('down')] });
    expect(await createVirtualFittingApi({ send: failing.send, context: () => context() }).getRecentDurations()).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('[API] Failed to fetch recent durations:', expect.any(Error));
  });
});

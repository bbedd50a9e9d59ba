import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MeasureBodyV2Payload, MeasureBodyV2Variables } from '../../backend/documents';
import { AUTH_REQUIRED, sendOperation } from '../../backend/transport';
import {
  measurementImageUrl,
  measurementsFrom,
  measurePhotos,
  MEASUREMENT_FAILED,
  shownMeasureError,
  type MeasureContext,
} from './measureBody';

const MEASURE = {
  height_cm: 172,
  shoulder_length_cm: 41.2,
  chest_circ_cm: 0,
  waist_circ_cm: 74.55,
  hip_circ_cm: null,
  arm_length_cm: 58,
  leg_length_cm: 80.1,
  torso_height_cm: 51.6,
  image_size_px: { image_width_px: 1080, image_height_px: 1920 },
  keypoints_px: null,
};

const answer = (payload: Partial<MeasureBodyV2Payload>) => ({
  measureBodyV2: { success: true, measure: MEASURE, processingTime: 812, error: null, ...payload },
});

/** A fake transport: records each request's variables and answers by the photo sent. */
function fakeSend(byPhoto: Record<string, unknown>) {
  const sent: { variables: MeasureBodyV2Variables; token: string | null | undefined }[] = [];
  const send = vi.fn(async (_name: string, variables: MeasureBodyV2Variables, options: { token?: string | null } = {}) => {
    sent.push({ variables, token: options.token });
    const reply = byPhoto[variables.imageUrl];
    if (reply instanceof Error) throw reply;
    return reply;
  });
  return { send: send as unknown as typeof sendOperation, sent };
}

const context = (send: typeof sendOperation, extra: Partial<MeasureContext> = {}): MeasureContext => ({
  token: 'tok',
  deviceId: 'dev-7',
  highQuality: true,
  origin: 'http://kiosk.local',
  send,
  ...extra,
});

afterEach(() => vi.restoreAllMocks());

describe('the measurement record of an answer', () => {
  it('maps each answer field to its session field; zero, missing and non-numbers are absent', () => {
    expect(measurementsFrom(MEASURE)).toEqual({
      height: 172,
      shoulder_width: 41.2,
      waist_circumference: 74.55,
      arm_length: 58,
      leg_length: 80.1,
      upper_body_length: 51.6,
    });
    expect(measurementsFrom({ height_cm: '172', chest_circ_cm: -3, waist_circ_cm: Number.NaN })).toEqual({});
    expect(measurementsFrom(null)).toEqual({});
  });

  it.each([
    ['data:image/jpeg;base64,AAAA', 'data:image/jpeg;base64,AAAA'],
    ['https://cdn.example.com/p/1.jpg?x=1', 'https://cdn.example.com/p/1.jpg?x=1'],
    ['/images/camera/sample-person-front.png', 'http://kiosk.local/images/camera/sample-person-front.png'],
    ['images/a.png', 'http://kiosk.local/images/a.png'],
  ])('sends the photo %s as %s', (photo, sent) => {
    expect(measurementImageUrl(photo, 'http://kiosk.local')).toBe(sent);
  });
});

describe('measuring the photos', () => {
  it('sends one request with the rounded height, the device id and the quality flag, and keeps the whole answer', async () => {
    const { send, sent } = fakeSend({ 'data:front': answer({}) });
    const { front, side } = await measurePhotos({ front: 'data:front', side: null }, 171.6, context(send));
    expect(sent).toEqual([
      { variables: { imageUrl: 'data:front', height: 172, deviceId: 'dev-7', highQuality: true }, token: 'tok' },
    ]);
    expect(front).toMatchObject({ success: true, height: 172, shoulder_width: 41.2 });
    expect(front).not.toHaveProperty('chest_circumference');
    expect(JSON.parse(front.rawResults)).toEqual(answer({}).measureBodyV2);
    expect(side).toBeNull();
  });

  it('sends both requests at once with a side photo, before either answers', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const sent: string[] = [];
    const send = (async (_n: string, variables: MeasureBodyV2Variables) => {
      sent.push(variables.imageUrl);
      await gate;
      return answer({ processingTime: variables.imageUrl === 'data:side' ? 5 : 6 });
    }) as unknown as typeof sendOperation;
    const measured = measurePhotos({ front: 'data:front', side: 'data:side' }, 160, context(send, { deviceId: null }));
    await Promise.resolve();
    expect(sent).toEqual(['data:front', 'data:side']);
    release();
    const { front, side } = await measured;
    expect(JSON.parse(front.rawResults).processingTime).toBe(6);
    expect(JSON.parse(side!.rawResults).processingTime).toBe(5);
  });

  it('uses "unknown-device" when the kiosk has no device id', async () => {
    const { send, sent } = fakeSend({ 'data:front': answer({}) });
    await measurePhotos({ front: 'data:front', side: null }, 160, context(send, { deviceId: null }));
    expect(sent[0].variables.deviceId).toBe('unknown-device');
  });

  it.each([
    ['a refused front photo fails with its reason', { 'data:front': answer({ success: false, measure: null, error: { code: 'X', message: '분석 실패' } }) }, '분석 실패'],
    ['a refusal without a reason fails with the general text', { 'data:front': answer({ success: false, error: null }) }, MEASUREMENT_FAILED],
    ['an answer without the operation fails with the general text', { 'data:front': { measureBodyV2: null } }, MEASUREMENT_FAILED],
    ['a failed side request fails the whole measurement', { 'data:front': answer({}), 'data:side': new Error('socket hang up') }, 'socket hang up'],
  ])('%s', async (_case, replies, message) => {
    const { send } = fakeSend(replies);
    await expect(measurePhotos({ front: 'data:front', side: 'data:side' }, 160, context(send))).rejects.toThrow(message);
  });

  it('a refused side photo leaves the side empty and the measurement stands', async () => {
    const { send } = fakeSend({ 'data:front': answer({}), 'data:side': answer({ success: false, measure: null }) });
    const { front, side } = await measurePhotos({ front: 'data:front', side: 'data:side' }, 160, context(send));
    expect(front.success).toBe(true);
    expect(side).toBeNull();
  });

  it('without an operator token nothing is sent and it fails with AUTH_REQUIRED', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    await expect(
      measurePhotos({ front: 'data:front', side: null }, 160, context(sendOperation, { token: null })),
    ).rejects.toThrow(AUTH_REQUIRED);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('the failure shown to the shopper', () => {
  const t = (key: string) => `<${key}>`;
  it.each([
    ['분석 서버가 응답하지 않습니다', '분석 서버가 응답하지 않습니다'],
    ['upstream timeout after 30s', 'upstream timeout after 30s'],
    ['Failed to fetch', '<MEASURE_ERROR>'],
    [AUTH_REQUIRED, '<MEASURE_ERROR>'],
    ['GraphQL mutation failed with status 502', '<MEASURE_ERROR>'],
  ])('%s → %s', (text, shown) => {
    expect(shownMeasureError(text, t)).toBe(shown);
  });
});

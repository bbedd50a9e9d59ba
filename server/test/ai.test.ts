// The picture operations next to the fitting job: body measurement, style
// suggestion, fitting video and face filter, through the kiosk's documents.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import sharp from 'sharp';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { dataUrl, picture, pngClaiming, DEMO_EMAIL, DEMO_PASSWORD, identity, missingReads, startTestServer, type TestServer } from './helpers.ts';


let server: TestServer;
let token: string;
let deviceId: string;
let jobCode: string;
let resultUrl: string;
let garmentUrl: string;

beforeAll(async () => {
  server = await startTestServer();
  token = (await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD })).data.login.token;
  deviceId = (await server.gql(operations.ResolveOrRegisterDevice.document, { input: identity('ai-kiosk') }, token)).data
    .resolveOrRegisterDevice.device.deviceId;
  garmentUrl = server.app.files.url(server.app.files.save('test', 'png', await picture(20, 20, '#aa3344')));
  const submitted = await server.gql(
    operations.VirtualFittingV5.document,
    { items: [{ role: 'POSE', url: dataUrl(await picture(60, 100, '#99aabb')) }, { role: 'TOP', url: garmentUrl }], deviceId },
    token,
  );
  jobCode = submitted.data.virtualFittingV5.resultId;
  await server.app.fitting.idle();
  resultUrl = (await server.gql(operations.GetJobFittingStatus.document, { jobCode }, token)).data.getJobFittingStatus.resultImageUrl;
});
afterAll(() => server.close());

const run = async (name: keyof typeof operations, variables: Record<string, unknown>, t: string | null = token) => {
  const op = operations[name];
  const answer = await server.gql(op.document, variables, t);
  expect(answer.errors, `${name} errors`).toBeUndefined();
  expect(missingReads(answer.data, op.reads), `${name} fields the kiosk reads`).toEqual([]);
  return answer.data as any;
};

const fetchBytes = async (url: string) => {
  const res = await fetch(url);
  expect(res.status).toBe(200);
  return { type: res.headers.get('content-type'), bytes: Buffer.from(await res.arrayBuffer()) };
};

describe('MeasureBodyV2', () => {
  // A real photo of a woman standing, 90 × 158 pixels, her body inside
  // x 24–80, y 8–155 (see fixtures/people/SOURCES.md); she holds her
  // left hand (the right of the picture) up to her face.
  const PERSON = { width: 90, height: 158, box: { left: 24, right: 80, top: 8, bottom: 155 } };
  let photo: string;
  let plain: string;
  beforeAll(async () => {
    photo = dataUrl(fs.readFileSync(new URL('./fixtures/people/person.jpg', import.meta.url)), 'image/jpeg');
    plain = dataUrl(await picture(90, 160, '#d0c0b0', 'jpeg'), 'image/jpeg');
  });

  const measureOf = async (imageUrl: string, height: number) => {
    const data = await run('MeasureBodyV2', { imageUrl, height, deviceId, highQuality: false });
    const { success, measure, processingTime, error } = data.measureBodyV2;
    expect({ success, error }).toEqual({ success: true, error: null });
    expect(processingTime).toBeGreaterThanOrEqual(0);
    return measure;
  };
  /** Centimetres in plausible proportions of the height, and each keypoint pair ordered left to right. */
  const expectPlausible = (measure: any, height: number) => {
    expect(measure.height_cm).toBe(height);
    const ratios: [string, number, number][] = [
      ['shoulder_length_cm', 0.2, 0.27], ['chest_circ_cm', 0.45, 0.57], ['waist_circ_cm', 0.38, 0.49], ['hip_circ_cm', 0.48, 0.59],
      ['arm_length_cm', 0.31, 0.39], ['leg_length_cm', 0.43, 0.51], ['torso_height_cm', 0.26, 0.33],
    ];
    for (const [field, low, high] of ratios) {
      expect(measure[field] / height, field).toBeGreaterThanOrEqual(low);
      expect(measure[field] / height, field).toBeLessThanOrEqual(high);
    }
    const k = measure.keypoints_px;
    for (const part of ['shoulder', 'scapula', 'waist', 'hip']) {
      for (const side of ['left', 'right']) expect(k[part][side]).toEqual([expect.any(Number), expect.any(Number)]);
      expect(k[part].left[0]).toBeLessThan(k[part].right[0]);
    }
    expect(k.arm.left[0]).toEqual(k.shoulder.left);
    expect(k.arm.right[0]).toEqual(k.shoulder.right);
  };
  const allPoints = (k: any): number[][] => [
    ...['shoulder', 'scapula', 'waist', 'hip'].flatMap((part) => [k[part].left, k[part].right]),
    ...['arm', 'leg'].flatMap((part) => [...k[part].left, ...k[part].right]),
  ];

  it('finds the person in a photo: keypoints on the body, centimetres from the height', async () => {
    const measure = await measureOf(photo, 172);
    expect(measure.image_size_px).toEqual({ image_width_px: PERSON.width, image_height_px: PERSON.height });
    expectPlausible(measure, 172);
    const k = measure.keypoints_px;
    const { box } = PERSON;
    for (const [x, y] of allPoints(k)) {
      expect(x, `${x},${y}`).toBeGreaterThanOrEqual(box.left);
      expect(x, `${x},${y}`).toBeLessThanOrEqual(box.right);
      expect(y, `${x},${y}`).toBeGreaterThanOrEqual(box.top);
      expect(y, `${x},${y}`).toBeLessThanOrEqual(box.bottom);
    }
    // Whole limbs; the raised hand is above its elbow, and the ankles near her feet.
    for (const part of ['arm', 'leg']) for (const side of ['left', 'right']) expect(k[part][side]).toHaveLength(3);
    expect(k.leg.left[0]).toEqual(k.hip.left);
    expect(k.arm.right[2][1]).toBeLessThan(k.arm.right[1][1]);
    expect(Math.max(k.leg.left[2][1], k.leg.right[2][1])).toBeGreaterThan(125);
  });

  it('falls back to fixed proportions inside the picture when no person is in it', async () => {
    const measure = await measureOf(plain, 172);
    expect(measure.image_size_px).toEqual({ image_width_px: 90, image_height_px: 160 });
    expectPlausible(measure, 172);
    const k = measure.keypoints_px;
    for (const [x, y] of allPoints(k)) expect(x! >= 0 && x! < 90 && y! >= 0 && y! < 160, `${x},${y}`).toBe(true);
    // An upright figure centred in the frame: shoulders at 6 % + 0.18 of the height's span down.
    expect(k.shoulder.left[1]).toBe(Math.round(0.06 * 160 + 0.18 * 0.88 * 160));
    expect(k.shoulder.left[0] + k.shoulder.right[0]).toBeCloseTo(90, -1);
    for (const part of ['arm', 'leg']) for (const side of ['left', 'right']) expect(k[part][side]).toHaveLength(3);
  });

  it.each([
    ['a photo', () => photo],
    ['a picture without a person', () => plain],
  ])('measures %s the same way every time, and scales with the height', async (_, imageUrl) => {
    const once = await measureOf(imageUrl(), 160);
    const again = await measureOf(imageUrl(), 160);
    const taller = await measureOf(imageUrl(), 190);
    expect(again).toEqual(once);
    expect(taller.leg_length_cm).toBeGreaterThan(once.leg_length_cm);
    expect(taller.keypoints_px).toEqual(once.keypoints_px);
  });

  it.each([
    ['a height below the range', { height: 20 }, 'INVALID_HEIGHT'],
    ['an empty device id', { deviceId: '' }, 'DEVICE_ID_REQUIRED'],
    ['an address elsewhere', { imageUrl: 'http://example.invalid/me.jpg' }, 'INVALID_PICTURE'],
    ['a text data URL', { imageUrl: 'data:text/plain;base64,aGVsbG8=' }, 'INVALID_PICTURE'],
    ['an empty picture', { imageUrl: '' }, 'MISSING_PICTURE'],
  ])('refuses %s with an error record', async (_, change, code) => {
    const data = await run('MeasureBodyV2', { imageUrl: plain, height: 170, deviceId, ...change });
    expect(data.measureBodyV2).toMatchObject({ success: false, measure: null, error: { code, message: expect.any(String) } });
  });
});

describe('StyleSuggestion', () => {
  const look = (n: 1 | 2 | 3, mood: string) => ({
    garmentImage: garmentUrl,
    modelImage: resultUrl,
    layout: JSON.stringify({
      feature: 'STYLE_SUGGESTION',
      layout: { rows: 1, columns: 1, gap: 'small' },
      panels: [{ id: `tryon-look-${n}`, row: 1, column: 1, type: 'MODEL_TRYON', settings: { styleMood: mood, background: 'studio' } }],
    }),
    customInstruction: `Look ${n}`,
    aspectRatio: '3:4',
    engine: 'v3.1',
    useWatermark: false,
    sessionId: `${jobCode}-look${n}`,
  });

  it('makes three different studio pictures for the three looks, the first becoming the job’s', async () => {
    const answers = await Promise.all([
      run('StyleSuggestion', look(1, 'casual')),
      run('StyleSuggestion', look(2, 'streetwear')),
      run('StyleSuggestion', look(3, 'smart_casual')),
    ]);
    const urls = answers.map((a) => a.styleSuggestion.resultImageUrl as string);
    expect(answers.map((a) => a.styleSuggestion.success)).toEqual([true, true, true]);
    expect(new Set(urls).size).toBe(3);
    const pictures = await Promise.all(urls.map(fetchBytes));
    const corners = await Promise.all(
      pictures.map(async (p) => {
        const { data, info } = await sharp(p.bytes).raw().toBuffer({ resolveWithObject: true });
        expect([p.type, info.width, info.height]).toEqual(['image/jpeg', 768, 1024]);
        return [data[0], data[1], data[2]].join(',');
      }),
    );
    expect(new Set(corners).size).toBe(3);
    expect(answers[0].styleSuggestion).toMatchObject({
      dimensions: { width: 768, height: 1024 },
      itemsUsed: { hasGarment: true, hasModel: true, panelCount: 1, layoutRows: 1, layoutColumns: 1 },
    });
    const job = (await run('GetFittingResult', { search: jobCode })).getAllJobFittings.items[0];
    expect(job.styleSuggestionUrl).toBe(urls[0]);
  });

  it('makes a look of a fitting from its result, whatever model picture is sent; without a fitting from the model picture', async () => {
    const red = dataUrl(await picture(60, 100, '#ff0000'));
    const middle = async (url: string) => {
      const { data, info } = await sharp((await fetchBytes(url)).bytes).raw().toBuffer({ resolveWithObject: true });
      const i = (Math.round(0.85 * info.height) * info.width + Math.round(info.width / 2)) * info.channels;
      return [data[i]!, data[i + 1]!, data[i + 2]!] as const;
    };
    const ofJob = (await run('StyleSuggestion', { ...look(2, 'streetwear'), modelImage: red })).styleSuggestion.resultImageUrl;
    const alone = (await run('StyleSuggestion', { ...look(2, 'streetwear'), modelImage: red, sessionId: null })).styleSuggestion.resultImageUrl;
    // Low in the picture: the job's grey-blue model picture (the garment sits higher), or the red one sent.
    const [r, , b] = await middle(ofJob);
    expect(b).toBeGreaterThan(r);
    const [r2, , b2] = await middle(alone);
    expect(r2).toBeGreaterThan(b2 + 100);
  });

  it.each([
    ['a garment elsewhere', { garmentImage: 'https://example.invalid/g.png' }, 'INVALID_PICTURE'],
    ['a model picture that is not a picture', { modelImage: 'data:image/png;base64,AAAA' }, 'INVALID_PICTURE'],
  ])('refuses %s', async (_, change, code) => {
    const data = await run('StyleSuggestion', { ...look(2, 'streetwear'), ...change });
    expect(data.styleSuggestion).toMatchObject({ success: false, resultImageUrl: null, error: { code } });
  });
});

const hasFfmpeg = (() => {
  try {
    execFileSync('ffprobe', ['-version'], { stdio: 'ignore' });
    execFileSync('ffmpeg', ['-version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

describe('GenerateVideo', () => {
  it.skipIf(!hasFfmpeg)('makes a 3-second H.264 MP4 of the fitted picture and records it on the job', async () => {
    const data = await run('GenerateVideo', { imageUrl: resultUrl, sourceResultId: jobCode, highQuality: false });
    expect(data.generateVideo).toMatchObject({ success: true, message: null });
    const video = await fetchBytes(data.generateVideo.videoUrl);
    expect(video.type).toBe('video/mp4');
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vestora-probe-')), 'clip.mp4');
    fs.writeFileSync(file, video.bytes);
    const probe = JSON.parse(
      execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_name,pix_fmt,width,height:format=duration', '-of', 'json', file], {
        encoding: 'utf8',
      }),
    );
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
    expect(probe.streams).toEqual([{ codec_name: 'h264', pix_fmt: 'yuv420p', width: 60, height: 100 }]);
    expect(Number(probe.format.duration)).toBeCloseTo(3, 0);
    // faststart: the index comes before the media data.
    expect(video.bytes.indexOf('moov')).toBeLessThan(video.bytes.indexOf('mdat'));

    const again = await run('GenerateVideo', { imageUrl: resultUrl, sourceResultId: jobCode });
    expect(again.generateVideo.videoUrl).toBe(data.generateVideo.videoUrl);
    const job = (await run('GetFittingResult', { search: jobCode })).getAllJobFittings.items[0];
    expect(job.videoUrl).toBe(data.generateVideo.videoUrl);
  });

  it.skipIf(!hasFfmpeg)('makes the video of the job’s own result, not of another picture named in imageUrl', async () => {
    const fresh = await freshJob(dataUrl(await picture(60, 100, '#10e010')));
    const data = await run('GenerateVideo', { imageUrl: garmentUrl, sourceResultId: fresh });
    const video = await fetchBytes(data.generateVideo.videoUrl);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vestora-frame-'));
    try {
      fs.writeFileSync(path.join(dir, 'clip.mp4'), video.bytes);
      execFileSync('ffmpeg', ['-v', 'error', '-i', path.join(dir, 'clip.mp4'), '-frames:v', '1', path.join(dir, 'first.png')]);
      const { data: px } = await sharp(path.join(dir, 'first.png')).raw().toBuffer({ resolveWithObject: true });
      // The green model's edge, not the red garment picture.
      expect(px[1]!).toBeGreaterThan(px[0]! + 100);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  /** A fresh completed job (no video made for it yet) of this model picture. */
  const freshJob = async (model = garmentUrl, top = garmentUrl) => {
    const fresh = (
      await server.gql(operations.VirtualFittingV5.document, { items: [{ role: 'POSE', url: model }, { role: 'TOP', url: top }], deviceId }, token)
    ).data.virtualFittingV5.resultId;
    await server.app.fitting.idle();
    return fresh as string;
  };

  it.each([
    ['an unknown job', (_fresh: string) => ({ imageUrl: resultUrl, sourceResultId: 'FJnothing' }), /^JOB_NOT_FOUND$/],
    ['a picture elsewhere', (fresh: string) => ({ imageUrl: 'https://example.invalid/r.jpg', sourceResultId: fresh }), /^INVALID_PICTURE: /],
    ['a job that failed', (failed: string) => ({ imageUrl: resultUrl, sourceResultId: failed }), /^JOB_NOT_COMPLETED$/],
  ])('refuses %s with a message', async (what, variablesFor, message) => {
    // A truncated PNG passes submission and fails the job.
    const truncated = `data:image/png;base64,${Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).toString('base64')}`;
    const fresh = await freshJob(what === 'a job that failed' ? truncated : garmentUrl);
    const data = await run('GenerateVideo', variablesFor(fresh));
    expect(data.generateVideo).toMatchObject({ success: false, videoUrl: null });
    expect(data.generateVideo.message).toMatch(message);
  });

  it('needs the operator token', async () => {
    const answer = await server.gql(operations.GenerateVideo.document, { imageUrl: resultUrl, sourceResultId: jobCode });
    expect(answer.errors?.[0]?.message).toBe('AUTH_REQUIRED');
  });
});

describe('BeautyFaceFilter', () => {
  it('smooths the photo without a token and keeps its size', async () => {
    // A hard-edged checkerboard, so that smoothing is visible.
    const raw = Buffer.alloc(32 * 48 * 3);
    for (let i = 0; i < 32 * 48; i++) raw.fill(((i % 32) + Math.floor(i / 32)) % 2 ? 255 : 0, i * 3, i * 3 + 3);
    const photo = await sharp(raw, { raw: { width: 32, height: 48, channels: 3 } }).jpeg({ quality: 95 }).toBuffer();
    expect(operations.BeautyFaceFilter.needsToken).toBe(false);
    const data = await run('BeautyFaceFilter', { modelImage: dataUrl(photo, 'image/jpeg'), useWatermark: false }, null);
    expect(data.beautyFaceFilter).toMatchObject({ success: true, error: null, dimensions: { width: 32, height: 48 } });
    const out = await fetchBytes(data.beautyFaceFilter.resultImageUrl);
    expect(out.type).toBe('image/jpeg');
    const spread = async (bytes: Buffer) => (await sharp(bytes).greyscale().stats()).channels[0]!.stdev;
    expect(await spread(out.bytes)).toBeLessThan((await spread(photo)) * 0.8);
  });

  it.each([
    ['an address elsewhere', 'https://example.invalid/face.jpg', 'INVALID_PICTURE'],
    ['a truncated JPEG', `data:image/jpeg;base64,${Buffer.from([0xff, 0xd8, 0xff, 0xe0]).toString('base64')}`, 'INVALID_PICTURE'],
    ['an SVG data URL', 'data:image/svg+xml;base64,PHN2Zy8+', 'INVALID_PICTURE'],
  ])('refuses %s', async (_, modelImage, code) => {
    const data = await run('BeautyFaceFilter', { modelImage }, null);
    expect(data.beautyFaceFilter).toMatchObject({ success: false, resultImageUrl: null, error: { code, message: expect.any(String) } });
  });

  it("takes a kiosk camera's largest photo and refuses a picture of more pixels before decoding it", async () => {
    const largest = await sharp({ create: { width: 2160, height: 3840, channels: 3, background: '#c8a090' } }).jpeg().toBuffer();
    const done = await run('BeautyFaceFilter', { modelImage: dataUrl(largest, 'image/jpeg') }, null);
    expect(done.beautyFaceFilter).toMatchObject({ success: true, dimensions: { width: 2160, height: 3840 } });

    const stored = () => fs.readdirSync(path.join(server.config.dataDir, 'files', 'face-filter'));
    const before = stored().length;
    const tooLarge = [
      ['one row more than the camera', await sharp({ create: { width: 2160, height: 3841, channels: 3, background: '#c8a090' } }).png().toBuffer()],
      ['16000 x 16000 pixels', await pngClaiming(16_000, 16_000)],
    ] as const;
    for (const [what, bytes] of tooLarge) {
      const data = await run('BeautyFaceFilter', { modelImage: dataUrl(bytes) }, null);
      expect(data.beautyFaceFilter, what).toMatchObject({
        success: false,
        resultImageUrl: null,
        error: { code: 'PICTURE_TOO_LARGE', message: 'modelImage: the picture has more than 3840 × 2160 pixels' },
      });
      const style = await run('StyleSuggestion', { garmentImage: garmentUrl, modelImage: dataUrl(bytes) });
      expect(style.styleSuggestion.error?.code, what).toBe('PICTURE_TOO_LARGE');
    }
    expect(stored().length).toBe(before);
  });
});

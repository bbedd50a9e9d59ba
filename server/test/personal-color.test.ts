// The personal-colour JSON API as the kiosk calls it: analyse a picture,
// reopen the analysis, save the result card, load stored pictures through
// the proxy; and the refusals, which must be clear and change nothing.
import fs from 'node:fs';
import path from 'node:path';
import sharp from 'sharp';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { MAX_PICTURE_BYTES } from '../src/personalColor/pictures.ts';
import { hexToLab, resultFor } from '../src/personalColor/analysis.ts';
import { SEED_POSES } from '../src/catalogue/seed.ts';
import { dataUrl, identity, pngClaiming, DEMO_EMAIL, DEMO_PASSWORD, missingReads, startTestServer, type TestServer } from './helpers.ts';

// The kiosk's description of this API, loaded at run time: its extension-less
// imports follow the kiosk's bundler resolution, which this package's type
// check does not share.
interface KioskPersonalColorApi {
  personalColorEndpoints: Record<'analyze' | 'analysis' | 'saveCardImage' | 'proxyImage', { path: string; reads: readonly string[] }>;
  personalColorHeaders(token: string | null | undefined, withBody: boolean): Record<string, string>;
  analysisPath(analysisId: string): string;
  proxyImagePath(imageUrl: string): string;
}
const KIOSK_API: string = new URL('../../kiosk/src/backend/personalColorApi.ts', import.meta.url).href;
const { analysisPath, personalColorEndpoints, personalColorHeaders, proxyImagePath } = (await import(KIOSK_API)) as KioskPersonalColorApi;

let server: TestServer;
let token: string;

beforeAll(async () => {
  server = await startTestServer();
  const login = await server.gql(operations.Login.document, { email: DEMO_EMAIL, password: DEMO_PASSWORD });
  token = login.data.login.token;
});
afterAll(() => server.close());

/** A real photo of a man at a table, his face about 57 pixels across (see fixtures/people/SOURCES.md). */
const FACE_PHOTO = fs.readFileSync(new URL('./fixtures/people/face.jpg', import.meta.url));
const portrait = (format: 'png' | 'jpeg' = 'png'): Promise<Buffer> => sharp(FACE_PHOTO).toFormat(format, { quality: 100 }).toBuffer();

/** A patch of one skin colour on a white ground: skin, but no face. */
async function skinPatch(skin: string): Promise<Buffer> {
  const patch = await sharp({ create: { width: 40, height: 48, channels: 3, background: skin } }).png().toBuffer();
  return sharp({ create: { width: 64, height: 64, channels: 3, background: '#FFFFFF' } })
    .composite([{ input: patch, left: 12, top: 8 }])
    .png()
    .toBuffer();
}

async function call(method: 'GET' | 'POST', pathAndQuery: string, body?: unknown, auth: string | null = token) {
  const res = await fetch(server.url + pathAndQuery, {
    method,
    headers: personalColorHeaders(auth, body !== undefined),
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  const type = res.headers.get('content-type') ?? '';
  return { res, json: type.startsWith('application/json') ? ((await res.json()) as any) : undefined };
}
const analyze = (body: unknown, auth?: string | null) => call('POST', personalColorEndpoints.analyze.path, body, auth);
const saveCard = (body: unknown, auth?: string | null) => call('POST', personalColorEndpoints.saveCardImage.path, body, auth);

const storedFiles = (folder: string) => {
  const dir = path.join(server.app.files.root, folder);
  return fs.existsSync(dir) ? fs.readdirSync(dir).sort() : [];
};

describe('season of a skin colour', () => {
  it.each([
    ['#F1C9A5', 'spring', '봄 웜 라이트', '웜톤'],
    ['#E0AC83', 'spring', '봄 웜 브라이트', '웜톤'],
    ['#C98E66', 'autumn', '가을 웜 뮤트', '웜톤'],
    ['#8D5524', 'autumn', '가을 웜 딥', '웜톤'],
    ['#F2C4C0', 'summer', '여름 쿨 라이트', '쿨톤'],
    ['#D9A59A', 'summer', '여름 쿨 뮤트', '쿨톤'],
    ['#B07A6E', 'winter', '겨울 쿨 브라이트', '쿨톤'],
    ['#6E5450', 'winter', '겨울 쿨 딥', '쿨톤'],
  ])('skin of %s is %s, %s', (skin, season, name, baseTone) => {
    const result = resultFor(hexToLab(skin));
    expect(result).toMatchObject({ season, result_name: name, base_tone: baseTone });
    expect(result.skin_tone.hex).toBe(skin);
  });
});

describe('analyze', () => {
  it('samples the skin of the face, not other skin-coloured parts of the picture', async () => {
    const alone = await analyze({ image: dataUrl(await portrait()) });
    expect(alone.res.status).toBe(200);
    // The same photo beside a larger patch of another, paler skin colour.
    const patch = await sharp({ create: { width: 300, height: 158, channels: 3, background: '#F2C4C0' } }).png().toBuffer();
    const beside = await sharp({ create: { width: 512, height: 158, channels: 3, background: '#FFFFFF' } })
      .composite([{ input: FACE_PHOTO, left: 0, top: 0 }, { input: patch, left: 212, top: 0 }])
      .png()
      .toBuffer();
    const { res, json } = await analyze({ image: dataUrl(beside) });
    expect(res.status).toBe(200);
    // The face is found again (its box may differ by a few pixels): the same skin, the same season.
    expect(json.result.season).toBe(alone.json.result.season);
    for (const channel of ['L', 'a', 'b'] as const) {
      expect(Math.abs(json.result.skin_tone[channel] - alone.json.result.skin_tone[channel])).toBeLessThan(2);
    }
  });

  it('answers every field the kiosk reads, keeps the photo and echoes the fitting job', async () => {
    const { res, json } = await analyze({
      image: dataUrl(await portrait('jpeg'), 'image/jpeg'),
      withGlasses: false,
      deviceId: 'kiosk-1',
      jobFittingId: 'job-42',
      measurements: { height: 170.2, chest_circumference: 90 },
      closetPhotoId: 'QV-PS-01',
      analysisTime: 1.8,
    });
    expect(res.status).toBe(200);
    expect(res.headers.get('cache-control')).toBe('no-store');
    expect(missingReads(json, personalColorEndpoints.analyze.reads)).toEqual([]);
    expect(json).toMatchObject({ success: true, jobFittingId: 'job-42' });
    expect(json.result.best_colors.length).toBeGreaterThanOrEqual(6);
    for (const swatch of [...json.result.best_colors, ...json.result.basic_colors, ...json.result.worst_colors]) {
      expect(swatch.hex).toMatch(/^#[0-9A-F]{6}$/);
      expect(swatch.name).toMatch(/[가-힣]/);
    }
    const photo = await fetch(json.poseImageUrl);
    expect(photo.headers.get('content-type')).toBe('image/jpeg');
  });

  it('analyses a picture of our own store by its address and keeps that address', async () => {
    const address = `${server.url}/files/catalogue/pose-05.svg`;
    const { res, json } = await analyze({ image: address, withGlasses: false });
    expect(res.status).toBe(200);
    expect(json.poseImageUrl).toBe(address);
    // Without a fitting job, the analysis names the fittings that follow.
    expect(json.jobFittingId).toBe(json.analysisId);
    expect(json.result.season).toBe('autumn');
  });

  it('analyses every sample model, a drawing, from the colour its skin is painted in', async () => {
    for (const pose of SEED_POSES) {
      const { res, json } = await analyze({ image: `/files/catalogue/${pose.id}.svg`, closetPhotoId: pose.closetId });
      expect(res.status, `${pose.id}: ${JSON.stringify(json)}`).toBe(200);
      expect(json.result).toEqual(resultFor(hexToLab(pose.art.skin)));
    }
  });

  it('gives the same answer for the same picture', async () => {
    const image = dataUrl(await portrait());
    const first = await analyze({ image });
    const second = await analyze({ image });
    expect(second.json.result).toEqual(first.json.result);
    expect(second.json.analysisId).not.toBe(first.json.analysisId);
  });
});

describe('analysis by id', () => {
  it('gives back the stored analysis and its picture', async () => {
    const made = await analyze({ image: dataUrl(await portrait()), jobFittingId: 'job-7' });
    const { res, json } = await call('GET', analysisPath(made.json.analysisId));
    expect(res.status).toBe(200);
    expect(missingReads(json, personalColorEndpoints.analysis.reads)).toEqual([]);
    expect(json).toEqual({
      success: true,
      result: { analysisId: made.json.analysisId, analysis: made.json.result, poseImageUrl: made.json.poseImageUrl },
    });
  });

  it.each([
    ['an unknown id', 'pc_AAAAAAAAAAAAAAAAAAAAAA'],
    ['an id of another shape', '../../files/catalogue/pose-01.svg'],
  ])('answers 404 "Analysis not found" for %s', async (_name, id) => {
    const { res, json } = await call('GET', analysisPath(id));
    expect(res.status).toBe(404);
    expect(json).toEqual({ success: false, message: 'Analysis not found' });
  });

  it("does not show another account's analysis", async () => {
    const made = await analyze({ image: dataUrl(await portrait()) });
    const other = await server.app.accounts.create({ email: 'other@shop.test', password: 'other-password-1' });
    const otherToken = server.app.accounts.issueToken(other.id);
    const { res, json } = await call('GET', analysisPath(made.json.analysisId), undefined, otherToken);
    expect(res.status).toBe(404);
    expect(json.message).toBe('Analysis not found');
  });
});

describe('save-card-image and the image proxy', () => {
  it('stores the card as a picture written anew and serves it at the address it returns, also through the proxy', async () => {
    const made = await analyze({ image: dataUrl(await portrait()) });
    const picture = await sharp({ create: { width: 216, height: 300, channels: 3, background: '#FDE7F3' } }).png().toBuffer();
    // Bytes after the picture's end are dropped with the rest of what is not the picture.
    const sent = Buffer.concat([picture, Buffer.from('<script>alert(1)</script>')]);
    const { res, json } = await saveCard({ image: dataUrl(sent), analysisId: made.json.analysisId, jobFittingId: null });
    expect(res.status).toBe(200);
    expect(missingReads(json, personalColorEndpoints.saveCardImage.reads)).toEqual([]);
    expect(json.imageUrl.startsWith(`${server.url}/files/personal-color-cards/`)).toBe(true);
    const direct = await fetch(json.imageUrl);
    const card = Buffer.from(await direct.arrayBuffer());
    expect(card.includes('<script>')).toBe(false);
    const [stored, original] = await Promise.all([card, picture].map((b) => sharp(b).raw().toBuffer({ resolveWithObject: true })));
    expect(stored!.info).toMatchObject({ width: 216, height: 300 });
    expect(stored!.data.equals(original!.data)).toBe(true);

    const proxied = await fetch(server.url + proxyImagePath(json.imageUrl), { headers: personalColorHeaders(token, false) });
    expect(proxied.status).toBe(200);
    expect(proxied.headers.get('content-type')).toBe('image/png');
    expect(Buffer.from(await proxied.arrayBuffer()).equals(card)).toBe(true);
  });

  it.each([
    ['another host', 'http://example.test/card.png', 403],
    ['a file address', 'file:///etc/passwd', 403],
    ['our host outside the file store', '{server}/graphql', 403],
    ['our host, admin pages', '{server}/admin/login', 403],
    ['our host, a path climbing out of the file store', '{server}/files/../vestora.sqlite', 403],
    ['our host, an encoded climb', '{server}/files/%2e%2e/vestora.sqlite', 403],
    ['our host on another port', 'http://127.0.0.1:1/files/catalogue/pose-01.svg', 403],
    ['a relative path', '/files/catalogue/pose-01.svg', 403],
    ['a stored file that is not a picture', '{server}/files/jobs/result.json', 403],
    ['a stored picture that does not exist', '{server}/files/catalogue/none.svg', 404],
  ])('the proxy refuses %s', async (_name, address, status) => {
    const { res, json } = await call('GET', proxyImagePath(address.replace('{server}', server.url)));
    expect(res.status).toBe(status);
    expect(json.success).toBe(false);
    expect(json.message).toMatch(status === 403 ? /^Only pictures stored on this server/ : /^Image not found$/);
  });

  it('the proxy needs the address', async () => {
    const { res, json } = await call('GET', personalColorEndpoints.proxyImage.path);
    expect(res.status).toBe(400);
    expect(json.message).toBe('url is required');
  });
});

describe('a saved card is linked to its fitting job', () => {
  let deviceId: string;
  beforeAll(async () => {
    const device = await server.gql(operations.ResolveOrRegisterDevice.document, { input: identity('colour-kiosk') }, token);
    deviceId = device.data.resolveOrRegisterDevice.device.deviceId;
  });
  const card = () => sharp({ create: { width: 20, height: 30, channels: 3, background: '#FDE7F3' } }).png().toBuffer();
  const fit = async (jobFittingId?: string) => {
    const model = dataUrl(await portrait());
    const answer = await server.gql(
      operations.VirtualFittingV5.document,
      { items: [{ role: 'POSE', url: model }, { role: 'TOP', url: model }], deviceId, ...(jobFittingId ? { jobFittingId } : {}) },
      token,
    );
    return answer.data.virtualFittingV5.resultId as string;
  };
  const cardOf = async (jobCode: string, auth = token) => {
    const answer = await server.gql(operations.GetFittingResult.document, { search: jobCode }, auth);
    return answer.data.getAllJobFittings.items[0].personalColorCardUrl as string | null;
  };

  // Each flow: analyse, then send the fitting and save the card in the kiosk's order;
  // jobFittingId is what the kiosk holds (the analysis answer's) unless the flow sends the job code.
  it.each([
    ['analysed before the fitting, card saved while it runs', 'analyse', 'fit', 'save'],
    ['analysed before the fitting, card saved before the job was sent', 'analyse', 'save', 'fit'],
    ['analysed from the result screen with the job code', 'fit', 'analyse', 'save'],
  ])('%s', async (_name, ...steps) => {
    let jobCode: string | undefined;
    let analysis: { analysisId: string; jobFittingId: string } | undefined;
    let imageUrl: string | undefined;
    for (const step of steps) {
      if (step === 'fit') jobCode = await fit(analysis?.jobFittingId);
      if (step === 'analyse') analysis = (await analyze({ image: dataUrl(await portrait()), jobFittingId: jobCode })).json;
      if (step === 'save') {
        const saved = await saveCard({ image: dataUrl(await card()), analysisId: analysis!.analysisId, jobFittingId: analysis!.jobFittingId });
        imageUrl = saved.json.imageUrl;
      }
    }
    expect(analysis!.jobFittingId).toBe(steps[0] === 'fit' ? jobCode : analysis!.analysisId);
    expect(imageUrl).toMatch(/\/files\/personal-color-cards\//);
    expect(await cardOf(jobCode!)).toBe(imageUrl);
  });

  it('links a card saved without a jobFittingId by its analysis, and only to jobs of the same account', async () => {
    const analysis = (await analyze({ image: dataUrl(await portrait()) })).json;
    const jobCode = await fit(analysis.jobFittingId);
    const unrelated = await fit();
    const saved = (await saveCard({ image: dataUrl(await card()), analysisId: analysis.analysisId, jobFittingId: null })).json;
    expect(await cardOf(jobCode)).toBe(saved.imageUrl);
    expect(await cardOf(unrelated)).toBeNull();

    // Another account naming this job code in its own card leaves the job alone.
    const other = await server.app.accounts.create({ email: 'card-other@shop.test', password: 'other-password-2' });
    const otherToken = server.app.accounts.issueToken(other.id);
    const foreign = (await analyze({ image: dataUrl(await portrait()), jobFittingId: jobCode }, otherToken)).json;
    const foreignCard = await saveCard({ image: dataUrl(await card()), analysisId: foreign.analysisId, jobFittingId: jobCode }, otherToken);
    expect(foreignCard.res.status).toBe(200);
    expect(await cardOf(jobCode)).toBe(saved.imageUrl);
  });
});

describe('bad input gets a clear error and stores nothing', () => {
  const png = () => portrait();
  const oversize = () => `data:image/png;base64,${'A'.repeat(Math.ceil(((MAX_PICTURE_BYTES + 16) * 4) / 3 / 4) * 4)}`;

  it.each<[string, () => Promise<unknown> | unknown, number, RegExp]>([
    ['no image', () => ({}), 400, /^image is required/],
    ['an image that is a number', () => ({ image: 12 }), 400, /^image is required/],
    ['a text that is not a data URL or address', () => ({ image: 'hello' }), 400, /^image address must point to a picture stored on this server/],
    ['a foreign address', () => ({ image: 'http://example.test/face.png' }), 400, /^image address must point to a picture stored on this server/],
    ['an address of ours with a broken percent-escape', () => ({ image: '/files/personal-color/%E0%A4%A.png' }), 400, /^image address must point to a picture stored on this server/],
    ['a data URL of text', () => ({ image: 'data:text/plain;base64,aGVsbG8=' }), 400, /^image must be a PNG, JPEG or WebP picture, not text\/plain/],
    ['an SVG data URL', () => ({ image: 'data:image/svg+xml;base64,PHN2Zy8+' }), 400, /^image must be a PNG, JPEG or WebP picture/],
    ['a data URL that is not base64', () => ({ image: 'data:image/png,abc' }), 400, /^image data URL must be base64-encoded/],
    ['broken base64', () => ({ image: 'data:image/png;base64,@@@@' }), 400, /^image data is not valid base64/],
    ['a PNG data URL holding a JPEG', async () => ({ image: dataUrl(await portrait('jpeg')) }), 400, /^image data is not a PNG picture/],
    ['a truncated PNG', async () => ({ image: dataUrl((await png()).subarray(0, 60)) }), 400, /^image could not be decoded/],
    ['a picture over the size limit', () => ({ image: oversize() }), 413, /^image is larger than 10 MB/],
    ['a picture of more pixels than a kiosk camera takes', async () => ({ image: dataUrl(await pngClaiming(4000, 4000)) }), 413, /^image: the picture has more than 3840 × 2160 pixels$/],
    ['a picture of skin colour without a face', async () => ({ image: dataUrl(await skinPatch('#F1C9A5')) }), 422, /^No face found in the picture/],
    ['a plain blue picture', async () => ({ image: dataUrl(await skinPatch('#2040C0')) }), 422, /^No face found in the picture/],
    ['a bad jobFittingId', async () => ({ image: dataUrl(await png()), jobFittingId: { id: 1 } }), 400, /^jobFittingId must be a text/],
    ['measurements that are not an object', async () => ({ image: dataUrl(await png()), measurements: 'tall' }), 400, /^measurements must be an object/],
    ['a body that is not JSON', () => '{"image":', 400, /^request body must be a JSON object/],
  ])('analyze with %s', async (_name, makeBody, status, message) => {
    const before = storedFiles('personal-color');
    const { res, json } = await analyze(await makeBody());
    expect(res.status).toBe(status);
    expect(json).toEqual({ success: false, message: expect.stringMatching(message) });
    expect(storedFiles('personal-color')).toEqual(before);
  });

  it.each<[string, (analysisId: string) => Promise<unknown> | unknown, number, RegExp]>([
    ['no analysis id', async () => ({ image: dataUrl(await png()) }), 400, /^analysisId is required/],
    ['an unknown analysis', async () => ({ image: dataUrl(await png()), analysisId: 'pc_AAAAAAAAAAAAAAAAAAAAAA' }), 404, /^Analysis not found$/],
    ['a JPEG card', async (id) => ({ image: dataUrl(await portrait('jpeg'), 'image/jpeg'), analysisId: id }), 400, /^image must be a PNG picture/],
    ['an address instead of a data URL', (id) => ({ image: `${server.url}/files/catalogue/pose-01.svg`, analysisId: id }), 400, /^image must be a PNG data URL/],
    ['a malformed data URL', (id) => ({ image: 'data:image/png;base64,!!', analysisId: id }), 400, /^image data is not valid base64/],
    ['an oversize card', (id) => ({ image: oversize(), analysisId: id }), 413, /^image is larger than 10 MB/],
    ['a card whose pixels are cut short', async (id) => ({ image: dataUrl(await pngClaiming(10, 10)), analysisId: id }), 400, /^image could not be decoded/],
    ['a card of more pixels than the bound', async (id) => ({ image: dataUrl(await pngClaiming(4000, 4000)), analysisId: id }), 413, /^image: the picture has more than 3840 × 2160 pixels$/],
  ])('save-card-image with %s', async (_name, makeBody, status, message) => {
    const made = await analyze({ image: dataUrl(await png()) });
    const before = storedFiles('personal-color-cards');
    const { res, json } = await saveCard(await makeBody(made.json.analysisId));
    expect(res.status).toBe(status);
    expect(json).toEqual({ success: false, message: expect.stringMatching(message) });
    expect(storedFiles('personal-color-cards')).toEqual(before);
    // the analysis itself is untouched
    const again = await call('GET', analysisPath(made.json.analysisId));
    expect(again.json.result.analysis).toEqual(made.json.result);
  });
});

describe('token and method', () => {
  it.each([
    ['no token', null, 'AUTH_REQUIRED'],
    ['an unknown token', 'x'.repeat(43), 'INVALID_TOKEN'],
  ])('every call with %s is refused with 401 %s', async (_name, auth, message) => {
    const calls = [
      call('POST', personalColorEndpoints.analyze.path, { image: 'data:image/png;base64,AAAA' }, auth),
      call('GET', analysisPath('pc_AAAAAAAAAAAAAAAAAAAAAA'), undefined, auth),
      call('POST', personalColorEndpoints.saveCardImage.path, { image: 'data:image/png;base64,AAAA', analysisId: 'x' }, auth),
      call('GET', proxyImagePath(`${server.url}/files/catalogue/pose-01.svg`), undefined, auth),
    ];
    for (const { res, json } of await Promise.all(calls)) {
      expect(res.status).toBe(401);
      expect(json).toEqual({ success: false, message });
    }
  });

  it.each([
    ['GET', personalColorEndpoints.analyze.path, 405],
    ['POST', personalColorEndpoints.proxyImage.path, 405],
    ['GET', '/api/v2/personal-color-styling/unknown', 404],
  ] as const)('%s %s answers %s', async (method, p, status) => {
    const { res, json } = await call(method, p, method === 'POST' ? {} : undefined);
    expect(res.status).toBe(status);
    expect(json.success).toBe(false);
  });

  it('lets an allowed origin send the kiosk headers', async () => {
    const res = await fetch(server.url + personalColorEndpoints.analyze.path, {
      method: 'OPTIONS',
      headers: { Origin: 'vestora://app', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'x-client-type, authorization, content-type' },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get('access-control-allow-origin')).toBe('vestora://app');
    expect(res.headers.get('access-control-allow-headers')?.toLowerCase()).toContain('x-client-type');
  });
});

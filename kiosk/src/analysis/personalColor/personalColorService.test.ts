import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEVICE_ID_KEY } from '../../backend/deviceIdentity';
import { DEFAULT_AUTH, useAuthStore } from '../../frame/stores/authStore';
import {
  analyzePicture,
  fetchImageAsBase64,
  loadAnalysis,
  saveCardImage,
} from './personalColorService';
import { ANALYSIS, fakeServiceFetch, jsonAnswer, sent } from './testing';

const BASE = 'https://api.example.test';

beforeEach(() => {
  vi.stubEnv('API_GRAPHQL_URL', `${BASE}/graphql`);
  localStorage.clear();
  useAuthStore.setState({ ...DEFAULT_AUTH });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

function signIn(presetId: string | null = 'preset-7') {
  useAuthStore.setState({
    isLoggedIn: true,
    token: 'tok',
    device: { deviceId: 'dev-1', deviceName: 'Kiosk', platform: 'WEB', presetId, presetName: null },
  });
}

describe('service calls', () => {
  it('analyze: path, headers, body with the device id, and the answer read', async () => {
    signIn();
    localStorage.setItem(DEVICE_ID_KEY, 'device-42');
    const fetchMock = fakeServiceFetch(() =>
      jsonAnswer({ success: true, result: ANALYSIS, analysisId: 'a1', poseImageUrl: 'https://x/p.jpg', jobFittingId: 'job-9' }),
    );
    const outcome = await analyzePicture('data:image/jpeg;base64,AAA', {
      jobFittingId: 'job-9',
      measurements: { height: 170 },
      closetPhotoId: 'C-1',
      analysisTime: 1.5,
    });
    const request = sent(fetchMock);
    expect(request.url).toBe(`${BASE}/api/v2/personal-color-styling/analyze`);
    expect(request.method).toBe('POST');
    expect(request.headers).toEqual({ 'x-client-type': 'KIOSK', 'Content-Type': 'application/json', Authorization: 'Bearer tok' });
    expect(request.body).toEqual({
      image: 'data:image/jpeg;base64,AAA',
      withGlasses: false,
      deviceId: 'device-42',
      jobFittingId: 'job-9',
      measurements: { height: 170 },
      closetPhotoId: 'C-1',
      analysisTime: 1.5,
    });
    expect(outcome).toEqual({ analysisId: 'a1', result: ANALYSIS, poseImageUrl: 'https://x/p.jpg', jobFittingId: 'job-9' });
  });

  it('analyze without a stored device id sends the preset id, and leaves out what is absent; signed out: no token', async () => {
    signIn('preset-7');
    const fetchMock = fakeServiceFetch(() => jsonAnswer({ success: true, result: ANALYSIS, analysisId: 'a1' }));
    const outcome = await analyzePicture('/images/p.png');
    expect(sent(fetchMock).body).toEqual({ image: '/images/p.png', withGlasses: false, deviceId: 'preset-7' });
    expect(outcome.jobFittingId).toBeNull();

    useAuthStore.setState({ ...DEFAULT_AUTH });
    await analyzePicture('/images/p.png');
    expect(sent(fetchMock, 1).headers).toEqual({ 'x-client-type': 'KIOSK', 'Content-Type': 'application/json' });
    expect(sent(fetchMock, 1).body).toEqual({ image: '/images/p.png', withGlasses: false });
  });

  it('get analysis: encoded id, GET without content type, the answer read', async () => {
    signIn();
    const fetchMock = fakeServiceFetch(() =>
      jsonAnswer({ success: true, result: { analysisId: 'a/1', analysis: ANALYSIS, poseImageUrl: 'https://x/p.jpg' } }),
    );
    await expect(loadAnalysis('a/1')).resolves.toEqual({ analysisId: 'a/1', analysis: ANALYSIS, poseImageUrl: 'https://x/p.jpg' });
    const request = sent(fetchMock);
    expect(request.url).toBe(`${BASE}/api/v2/personal-color-styling/analysis/a%2F1`);
    expect(request.method).toBe('GET');
    expect(request.headers).toEqual({ 'x-client-type': 'KIOSK', Authorization: 'Bearer tok' });
  });

  it('save card: body and the stored address', async () => {
    signIn();
    const fetchMock = fakeServiceFetch(() => jsonAnswer({ success: true, imageUrl: 'https://x/card.png' }));
    await expect(saveCardImage('data:image/png;base64,CARD', 'a1', null)).resolves.toBe('https://x/card.png');
    expect(sent(fetchMock).url).toBe(`${BASE}/api/v2/personal-color-styling/save-card-image`);
    expect(sent(fetchMock).body).toEqual({ image: 'data:image/png;base64,CARD', analysisId: 'a1', jobFittingId: null });
  });

  const refusals: [string, () => Response, string][] = [
    ['JSON with a message', () => jsonAnswer({ success: false, message: 'No skin tone found' }, 422), 'No skin tone found'],
    ['JSON without a message', () => jsonAnswer({ error: 'x' }, 500), '{"error":"x"}'],
    ['plain text', () => new Response('Bad gateway', { status: 502 }), 'Bad gateway'],
    ['nothing', () => new Response(null, { status: 503 }), 'API error 503'],
  ];
  it.each(refusals)('a refusal with %s fails with its text, for every call', async (_case, answer, text) => {
    fakeServiceFetch(answer);
    await expect(analyzePicture('/p.png')).rejects.toThrow(text);
    await expect(loadAnalysis('a1')).rejects.toThrow(text);
    await expect(saveCardImage('data:image/png;base64,A', 'a1', null)).rejects.toThrow(text);
  });

  const incomplete: [string, unknown][] = [
    ['no success', { result: ANALYSIS, analysisId: 'a1', imageUrl: 'u' }],
    ['success false', { success: false, result: ANALYSIS, analysisId: 'a1', imageUrl: 'u' }],
    ['no result or id', { success: true }],
    ['a list', []],
  ];
  it.each(incomplete)('an answer with %s fails with the call’s own text', async (_case, body) => {
    fakeServiceFetch(() => jsonAnswer(body));
    await expect(analyzePicture('/p.png')).rejects.toThrow('Analysis failed');
    await expect(loadAnalysis('a1')).rejects.toThrow('Analysis not found');
    await expect(saveCardImage('data:image/png;base64,A', 'a1', null)).rejects.toThrow('Failed to save card image');
  });

  it('a 2xx answer that is not JSON fails like a missing answer', async () => {
    fakeServiceFetch(() => new Response('<html>', { status: 200 }));
    await expect(analyzePicture('/p.png')).rejects.toThrow('Analysis failed');
  });
});

describe('picture to data URL', () => {
  it('keeps a data URL, reads a path from the own origin, proxies cloud storage, fetches others directly', async () => {
    signIn();
    const fetchMock = fakeServiceFetch(() => new Response(new Blob(['PNG'], { type: 'image/png' })));
    expect(await fetchImageAsBase64('data:image/png;base64,AAA')).toBe('data:image/png;base64,AAA');
    expect(fetchMock).not.toHaveBeenCalled();

    expect(await fetchImageAsBase64('/images/brand/group-logo-pink.png')).toMatch(/^data:image\/png;base64,/);
    expect(sent(fetchMock, 0).url).toBe(`${window.location.origin}/images/brand/group-logo-pink.png`);

    await fetchImageAsBase64('https://bucket.s3.ap-northeast-2.amazonaws.com/p.jpg');
    expect(sent(fetchMock, 1).url).toBe(
      `${BASE}/api/v2/personal-color-styling/proxy-image?url=${encodeURIComponent('https://bucket.s3.ap-northeast-2.amazonaws.com/p.jpg')}`,
    );
    expect(sent(fetchMock, 1).headers).toEqual({ 'x-client-type': 'KIOSK', Authorization: 'Bearer tok' });

    await fetchImageAsBase64('https://cdn.example.test/files/p.jpg');
    expect(sent(fetchMock, 2).url).toBe('https://cdn.example.test/files/p.jpg');
  });

  it('keeps the address when the picture cannot be fetched', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fakeServiceFetch(() => new Response('denied', { status: 403 }));
    expect(await fetchImageAsBase64('https://x.s3.amazonaws.com/p.jpg')).toBe('https://x.s3.amazonaws.com/p.jpg');
    fakeServiceFetch(() => Promise.reject(new TypeError('Failed to fetch')));
    expect(await fetchImageAsBase64('https://cdn.example.test/p.jpg')).toBe('https://cdn.example.test/p.jpg');
    expect(warn).toHaveBeenCalledWith('[fetchImageAsBase64] fetch error for', 'https://cdn.example.test/p.jpg', expect.any(TypeError));
  });
});

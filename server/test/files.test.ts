import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { FileStore } from '../src/files.ts';
import { startTestServer, type TestServer } from './helpers.ts';

describe('stored files', () => {
  let server: TestServer;
  beforeAll(async () => {
    server = await startTestServer();
  });
  afterAll(() => server.close());

  it('serves what was stored, with its media type, to any page', async () => {
    const key = server.app.files.save('results', 'png', Buffer.from('\x89PNG fake'));
    const url = server.app.files.url(key);
    expect(url.startsWith(`${server.url}/files/results/`)).toBe(true);
    const res = await fetch(url);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('image/png');
    expect(res.headers.get('access-control-allow-origin')).toBe('*');
    expect(Buffer.from(await res.arrayBuffer()).toString()).toBe('\x89PNG fake');
    expect(server.app.files.keyOf(url)).toBe(key);
  });

  it('answers byte ranges of a stored file, as video players ask for them', async () => {
    const url = server.app.files.url(server.app.files.save('videos', 'mp4', Buffer.from('0123456789')));
    const get = (range?: string) => fetch(url, { headers: range ? { Range: range } : {} });
    const whole = await get();
    expect(whole.headers.get('accept-ranges')).toBe('bytes');
    for (const [range, status, body, contentRange] of [
      ['bytes=2-5', 206, '2345', 'bytes 2-5/10'],
      ['bytes=7-', 206, '789', 'bytes 7-9/10'],
      ['bytes=-3', 206, '789', 'bytes 7-9/10'],
      ['bytes=8-100', 206, '89', 'bytes 8-9/10'],
      ['bytes=0-0', 206, '0', 'bytes 0-0/10'],
      // Answered in full: several ranges, another unit, nonsense, a reversed range.
      ['bytes=0-1,4-5', 200, '0123456789', null],
      ['items=0-1', 200, '0123456789', null],
      ['bytes=x-y', 200, '0123456789', null],
      ['bytes=5-2', 200, '0123456789', null],
      // Nothing there.
      ['bytes=10-', 416, '', 'bytes */10'],
      ['bytes=-0', 416, '', 'bytes */10'],
    ] as const) {
      const res = await get(range);
      expect([res.status, await res.text(), res.headers.get('content-range')], range).toEqual([status, body, contentRange]);
    }
  });

  it('never serves anything outside the storage folder', async () => {
    for (const path of [
      '/files/../vestora.sqlite',
      '/files/%2e%2e/vestora.sqlite',
      '/files/results/..%2f..%2fvestora.sqlite',
      '/files/results/nothing.png',
      '/files/a/b/c.png',
      '/files/results/x.sqlite',
      '/files/%E0%A4%A',
    ]) {
      const res = await fetch(server.url + path);
      expect(res.status, path).toBe(404);
    }
  });

  it.each([
    ['an address of another host', 'http://example.test/files/results/a.png'],
    ['a path outside /files', '/admin'],
    ['an invalid key', '/files/results/../../x.png'],
    ['not an address', 'not a url'],
    ['a broken percent-escape', '/files/results/%E0%A4%A.png'],
  ])('does not take %s for one of its files', (_what, address) => {
    const absolute = address.startsWith('/') ? server.url + address : address;
    expect(server.app.files.keyOf(absolute)).toBeUndefined();
  });

  it('refuses a picture address of ours with a broken percent-escape as bad input', async () => {
    const address = `${server.url}/files/results/%E0%A4%A.png`;
    const filter = await server.gql(operations.BeautyFaceFilter.document, { modelImage: address });
    expect(filter.errors).toBeUndefined();
    expect(filter.data.beautyFaceFilter).toMatchObject({ success: false, error: { code: 'INVALID_PICTURE' } });
  });

  it('refuses invalid keys when storing', () => {
    for (const key of ['../x.png', 'a/b/c.png', 'results/x.exe', 'Results/x.png']) {
      expect(() => server.app.files.put(key, Buffer.from('x')), key).toThrow(/invalid file key/);
    }
    expect(FileStore.isKey('catalogue/top-01.svg')).toBe(true);
  });
});

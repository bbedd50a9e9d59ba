import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../../backend/host';

// The blob cache lives for the run: each case takes a fresh one.
async function load() {
  vi.resetModules();
  return (await import('./playableUrl')).playableUrl;
}

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  fetchMock = vi.fn(async (path: string) => new Response(new Blob([path], { type: 'audio/mpeg' })));
  vi.stubGlobal('fetch', fetchMock);
  let made = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:vestora/${++made}`);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__VESTORA_HOST__;
});

const inDesktopShell = () => {
  window.__VESTORA_HOST__ = { invoke: vi.fn(), listen: vi.fn(), emit: vi.fn() } as unknown as HostBridge;
};

describe('playableUrl', () => {
  it('gives the path itself in a browser, fetching nothing', async () => {
    const playableUrl = await load();
    await expect(playableUrl('/sound/Bgm_2.mp3')).resolves.toBe('/sound/Bgm_2.mp3');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('in the desktop shell fetches each file once and shares its blob URL', async () => {
    inDesktopShell();
    const playableUrl = await load();
    const [a, b, c] = await Promise.all([
      playableUrl('/sound/Bgm_2.mp3'),
      playableUrl('/sound/Bgm_2.mp3'),
      playableUrl('/videos/standby.webm'),
    ]);
    expect(a).toBe('blob:vestora/1');
    expect(b).toBe(a);
    expect(c).toBe('blob:vestora/2');
    await expect(playableUrl('/sound/Bgm_2.mp3')).resolves.toBe(a);
    expect(fetchMock.mock.calls.map(([path]) => path)).toEqual(['/sound/Bgm_2.mp3', '/videos/standby.webm']);
  });

  it.each([
    ['a missing file', () => new Response('not found', { status: 404 }), '/sound/voice/th/video_ready.mp3: HTTP 404'],
    ['a failed read', () => Promise.reject(new TypeError('Load failed')), 'Load failed'],
  ])('rejects for %s and fetches the file again on its next request', async (_name, answer, message) => {
    inDesktopShell();
    const playableUrl = await load();
    fetchMock.mockImplementationOnce(answer);
    await expect(playableUrl('/sound/voice/th/video_ready.mp3')).rejects.toThrow(message);
    await expect(playableUrl('/sound/voice/th/video_ready.mp3')).resolves.toMatch(/^blob:/);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// A stand-in for the engine's audio graph: records decodes, source starts and stops, gains.
class FakeNode {
  connected: unknown[] = [];
  connect(target: unknown) {
    this.connected.push(target);
  }
  disconnect() {
    this.connected = [];
  }
}
class FakeGain extends FakeNode {
  gain = { value: 1 };
}
class FakeSource extends FakeNode {
  buffer: { duration: number } | null = null;
  loop = false;
  onended: (() => void) | null = null;
  started: [number, number] | null = null;
  stopped = false;
  start(when: number, offset: number) {
    this.started = [when, offset];
  }
  stop() {
    this.stopped = true;
    queueMicrotask(() => this.onended?.()); // the engine reports a stop as an end too
  }
}
class FakeContext {
  static made: FakeContext[] = [];
  static startState: 'running' | 'suspended' = 'running';
  static resumes = true;
  state: string = FakeContext.startState;
  currentTime = 0;
  destination = {};
  decoded: number[] = [];
  sources: FakeSource[] = [];
  gains: FakeGain[] = [];
  constructor() {
    FakeContext.made.push(this);
  }
  createGain() {
    const gain = new FakeGain();
    this.gains.push(gain);
    return gain;
  }
  createBufferSource() {
    const source = new FakeSource();
    this.sources.push(source);
    return source;
  }
  async decodeAudioData(data: ArrayBuffer) {
    this.decoded.push(data.byteLength);
    if (data.byteLength === 0) throw new DOMException('not audio', 'EncodingError');
    // a second of sound per byte fetched, mono, decoded at 1 kHz
    return { duration: data.byteLength, length: data.byteLength * 1000, numberOfChannels: 1 };
  }
  resume() {
    if (FakeContext.resumes) this.state = 'running';
    return FakeContext.resumes ? Promise.resolve() : new Promise<void>(() => {});
  }
}

/** Files by path: their length in bytes (0 = not audio), or missing (404). */
function serve(files: Record<string, number>) {
  const fetch = vi.fn(async (path: string) => {
    const size = files[path];
    if (size === undefined) return { ok: false, status: 404, arrayBuffer: async () => new ArrayBuffer(0) };
    return { ok: true, status: 200, arrayBuffer: async () => new ArrayBuffer(size) };
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

async function load(withContext = true) {
  vi.resetModules();
  vi.stubGlobal('AudioContext', withContext ? FakeContext : undefined);
  const engine = await import('./audioEngine');
  return engine.playSound;
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const context = () => FakeContext.made[0];

beforeEach(() => {
  vi.useFakeTimers();
  FakeContext.made = [];
  FakeContext.startState = 'running';
  FakeContext.resumes = true;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the Web Audio engine', () => {
  it('makes one context, fetches and decodes each file once, and plays each start as its own source', async () => {
    const fetch = serve({ '/a.mp3': 4, '/b.mp3': 8 });
    const play = await load();
    expect(FakeContext.made).toHaveLength(0);
    play('/a.mp3', { volume: 0.5 });
    play('/a.mp3', { volume: 0.5 });
    await settle();
    play('/a.mp3', { volume: 0.5 });
    play('/b.mp3', { volume: 0.5 });
    await settle();
    expect(FakeContext.made).toHaveLength(1);
    expect(fetch.mock.calls.map(([path]) => path)).toEqual(['/a.mp3', '/b.mp3']);
    expect(context().decoded).toEqual([4, 8]);
    expect(context().sources.map((s) => [s.buffer?.duration, s.started])).toEqual([
      [4, [0, 0]], [4, [0, 0]], [4, [0, 0]], [8, [0, 0]],
    ]);
  });

  it('keeps decoded files within the budget, forgetting the least recently played first', async () => {
    const seconds = 4096; // 16 MiB decoded each (mono, 1 kHz, 4 bytes a sample)
    vi.resetModules();
    vi.stubGlobal('AudioContext', FakeContext);
    const engine = await import('./audioEngine');
    const fitting = Math.floor(engine.BUFFER_BUDGET_BYTES / (seconds * 4000));
    const files = Array.from({ length: fitting + 1 }, (_, i) => `/f${i}.mp3`);
    const first = serve(Object.fromEntries(files.map((f) => [f, seconds])));
    for (const file of [...files.slice(0, fitting), files[0]]) {
      engine.playSound(file, { volume: 1 }); // the first file played again is the most recent
      await settle();
    }
    engine.playSound(files[fitting], { volume: 1 }); // one too many: the second file goes
    await settle();
    expect(first).toHaveBeenCalledTimes(fitting + 1);
    const again = serve(Object.fromEntries(files.map((f) => [f, seconds])));
    engine.playSound(files[0], { volume: 1 });
    engine.playSound(files[1], { volume: 1 });
    await settle();
    expect(again.mock.calls.map(([path]) => path)).toEqual([files[1]]);
  });

  it('plays through a gain that follows volume and mute, and settles "ended" when the source ends', async () => {
    serve({ '/a.mp3': 4 });
    const play = await load();
    const sound = play('/a.mp3', { volume: 0.4, muted: true });
    await settle();
    const [gain] = context().gains;
    const [source] = context().sources;
    expect(source.connected).toEqual([gain]);
    expect(gain.connected).toEqual([context().destination]);
    expect(gain.gain.value).toBe(0);
    sound.setMuted(false);
    expect(gain.gain.value).toBe(0.4);
    sound.setVolume(0.2);
    expect(gain.gain.value).toBe(0.2);
    source.onended!();
    await expect(sound.ended).resolves.toBe('ended');
    expect(gain.connected).toEqual([]);
  });

  it('loops from an offset within the file and tells where it is', async () => {
    serve({ '/music.mp3': 10 });
    const play = await load();
    const sound = play('/music.mp3', { volume: 1, loop: true, offset: 23 });
    expect(sound.position()).toBe(23);
    await settle();
    const [source] = context().sources;
    expect(source).toMatchObject({ loop: true, started: [0, 3] });
    context().currentTime = 9;
    expect(sound.position()).toBe(2); // 3 + 9 seconds, looped at 10
    sound.stop();
    expect(source.stopped).toBe(true);
    await expect(sound.ended).resolves.toBe('stopped');
  });

  it('never starts a sound stopped before its file is decoded', async () => {
    serve({ '/a.mp3': 4 });
    const play = await load();
    const sound = play('/a.mp3', { volume: 1 });
    sound.stop();
    await settle();
    await expect(sound.ended).resolves.toBe('stopped');
    expect(context().sources).toEqual([]);
  });

  it.each([
    ['a file that is not there', {}],
    ['a file that is not audio', { '/a.mp3': 0 }],
  ])('%s settles "failed", warns, and is fetched again on its next play', async (_name, files) => {
    const fetch = serve(files);
    const play = await load();
    await expect(play('/a.mp3', { volume: 1 }).ended).resolves.toBe('failed');
    expect(console.warn).toHaveBeenCalledTimes(1);
    await expect(play('/a.mp3', { volume: 1 }).ended).resolves.toBe('failed');
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it('resumes a suspended context before playing, and counts a context that will not run as a refusal', async () => {
    serve({ '/a.mp3': 4 });
    FakeContext.startState = 'suspended';
    let play = await load();
    play('/a.mp3', { volume: 1 });
    await settle();
    expect(context().state).toBe('running');
    expect(context().sources).toHaveLength(1);

    FakeContext.made = [];
    FakeContext.resumes = false;
    play = await load();
    const refused = play('/a.mp3', { volume: 1 });
    await vi.advanceTimersByTimeAsync(1000);
    await expect(refused.ended).resolves.toBe('refused');
    expect(context().sources).toEqual([]);

    FakeContext.resumes = true;
    window.dispatchEvent(new Event('pointerdown')); // the first tap lets it run
    expect(context().state).toBe('running');
  });

  it('without an audio context skips every sound with one warning, and still settles', async () => {
    const fetch = serve({ '/a.mp3': 4 });
    const play = await load(false);
    await expect(play('/a.mp3', { volume: 1 }).ended).resolves.toBe('refused');
    await expect(play('/a.mp3', { volume: 1, loop: true }).ended).resolves.toBe('refused');
    expect(console.warn).toHaveBeenCalledTimes(1);
    expect(fetch).not.toHaveBeenCalled();
  });
});

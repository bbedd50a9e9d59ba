// A stand-in sound engine for tests: it records every play, loads files on the
// next microtask (or when the test answers them), and lets the test end a
// sound, fail its file, or make the engine refuse to start.

import type { AudioEngine, PlayEnd, PlayOptions, SoundHandle, setAudioEngine } from './audioEngine';

export type FakeSoundState = 'loading' | 'playing' | PlayEnd;

export class FakeSound implements SoundHandle {
  state: FakeSoundState = 'loading';
  volume: number;
  muted: boolean;
  readonly loop: boolean;
  readonly offset: number;
  /** It began to sound (whether or not it is over now). */
  started = false;
  /** Seconds into the file; the test moves it. */
  time: number;
  readonly ended: Promise<PlayEnd>;
  private settle!: (end: PlayEnd) => void;

  constructor(readonly file: string, options: PlayOptions) {
    this.volume = options.volume;
    this.muted = options.muted ?? false;
    this.loop = options.loop ?? false;
    this.offset = options.offset ?? 0;
    this.time = this.offset;
    this.ended = new Promise((resolve) => (this.settle = resolve));
  }

  get playing(): boolean {
    return this.state === 'playing';
  }

  stop(): void {
    this.end('stopped');
  }
  setVolume(volume: number): void {
    this.volume = volume;
  }
  setMuted(muted: boolean): void {
    this.muted = muted;
  }
  position(): number {
    return this.time;
  }

  /** The recording played to its end. */
  finish(): void {
    this.end('ended');
  }

  /** Its file could not be fetched or decoded. */
  fail(): void {
    this.end('failed');
  }

  begin(): void {
    if (this.state !== 'loading') return;
    this.state = 'playing';
    this.started = true;
  }

  end(end: PlayEnd): void {
    if (this.state !== 'loading' && this.state !== 'playing') return;
    this.state = end;
    this.settle(end);
  }
}

export class FakeAudioEngine implements AudioEngine {
  /** Every play, in order. */
  readonly sounds: FakeSound[] = [];
  /** Files that cannot be fetched or decoded. */
  readonly missing = new Set<string>();
  /** Every start is refused (no audio device, the context does not run). */
  refusing = false;
  /** Files load only when the test calls `answer`. */
  holding = false;
  private waiting: FakeSound[] = [];

  play(file: string, options: PlayOptions): FakeSound {
    const sound = new FakeSound(file, options);
    this.sounds.push(sound);
    if (this.holding) this.waiting.push(sound);
    else queueMicrotask(() => this.load(sound));
    return sound;
  }

  /** Lets every held play of `file` load. */
  answer(file: string): void {
    const ready = this.waiting.filter((s) => s.file === file);
    this.waiting = this.waiting.filter((s) => s.file !== file);
    ready.forEach((s) => this.load(s));
  }

  /** The files of every play that started, in order. */
  started(): string[] {
    return this.sounds.filter((s) => s.started).map((s) => s.file);
  }

  /** The plays of `file`. */
  of(file: string): FakeSound[] {
    return this.sounds.filter((s) => s.file === file);
  }

  private load(sound: FakeSound): void {
    if (sound.state !== 'loading') return;
    if (this.missing.has(sound.file)) sound.fail();
    else if (this.refusing) sound.end('refused');
    else sound.begin();
  }
}

/** Makes the sound code play through a new FakeAudioEngine via `setEngine` (the `setAudioEngine` of the module instance under test). */
export function installFakeAudioEngine(setEngine: typeof setAudioEngine): FakeAudioEngine {
  const engine = new FakeAudioEngine();
  setEngine(engine);
  return engine;
}

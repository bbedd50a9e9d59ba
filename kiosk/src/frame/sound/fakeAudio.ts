// A stand-in audio player for tests: it records what it was asked to play and
// lets the test end it, fail its source, or make it refuse to start.

import type { setAudioFactory } from './audioFactory';

export class FakeAudio extends EventTarget {
  src = '';
  volume = 1;
  muted = false;
  loop = false;
  preload = '';
  currentTime = 0;
  paused = true;
  ended = false;
  onended: ((event: Event) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  /** The source of every start that was accepted, in order. */
  readonly started: string[] = [];

  /** Sources that cannot be loaded: starting one fires "error" and rejects, as the engine does. */
  static missing = new Set<string>();
  /** Every start is refused (no audio device, no user gesture yet). */
  static refusing = false;

  static reset(): void {
    FakeAudio.missing.clear();
    FakeAudio.refusing = false;
  }

  play(): Promise<void> {
    if (FakeAudio.missing.has(this.src)) {
      queueMicrotask(() => this.fail());
      return Promise.reject(new DOMException('no supported source', 'NotSupportedError'));
    }
    if (FakeAudio.refusing) return Promise.reject(new DOMException('refused', 'NotAllowedError'));
    this.paused = false;
    this.ended = false;
    this.started.push(this.src);
    return Promise.resolve();
  }

  pause(): void {
    this.paused = true;
  }

  load(): void {}

  removeAttribute(name: string): void {
    if (name === 'src') this.src = '';
  }

  /** The recording played to its end. */
  finish(): void {
    this.paused = true;
    this.ended = true;
    const event = new Event('ended');
    this.onended?.(event);
    this.dispatchEvent(event);
  }

  /** The source could not be loaded. */
  fail(): void {
    const event = new Event('error');
    this.onerror?.(event);
    this.dispatchEvent(event);
  }
}

/**
 * Makes the sound code create FakeAudio players through `setFactory` (the
 * `setAudioFactory` of the module instance under test); returns the list they
 * are collected in, in order of creation.
 */
export function installFakeAudio(setFactory: typeof setAudioFactory): FakeAudio[] {
  const players: FakeAudio[] = [];
  setFactory(() => {
    const player = new FakeAudio();
    players.push(player);
    return player as unknown as HTMLAudioElement;
  });
  return players;
}

// The capture countdown: an optional spoken intro, the count from N down to 0
// (spoken, or accompanied by the countdown sound effect when the voice guide is
// off), then the shutter, the flash and the still. One controller per capture
// screen; the view subscribes to its state.

import type { VoicePrompt } from '../../frame/sound/soundFiles';
import type { CaptureResult } from '../camera';

export const COUNTDOWN_SECONDS = 5;
export const INTRO_CAP_MS = 8000;
export const COUNT_STEP_MS = 1000;
export const SHUTTER_DELAY_MS = 50;
export const FLASH_MS = 200;

const COUNT_VOICES: readonly VoicePrompt[] = ['count_1', 'count_2', 'count_3', 'count_4', 'count_5'];
const COUNTDOWN_VOICES: readonly VoicePrompt[] = ['capture_start', ...COUNT_VOICES];

export interface CountdownState {
  counting: boolean;
  /** The spoken intro plays; the count waits and no ring is shown. */
  intro: boolean;
  count: number;
  /** Seconds of the running countdown (the ring's full turn). */
  total: number;
  capturing: boolean;
  flash: boolean;
  /** Grows with every countdown whose count starts moving; restarts the ring. */
  run: number;
}

export interface CountdownDeps {
  isVoiceGuideEnabled(): boolean;
  /** Fulfilled when the prompt has ended (at once when nothing plays). */
  playVoice(prompt: VoicePrompt): Promise<void>;
  stopVoice(prompts: readonly VoicePrompt[]): void;
  playCountdown(long: boolean): void;
  stopCountdown(): void;
  playShutter(): void;
  capture(): Promise<CaptureResult | null>;
  recordEvent(name: string, values?: Record<string, unknown>): void;
  onPhoto(photo: CaptureResult): void;
}

const IDLE: CountdownState = {
  counting: false, intro: false, count: COUNTDOWN_SECONDS, total: COUNTDOWN_SECONDS, capturing: false, flash: false, run: 0,
};

export class Countdown {
  private state: CountdownState = IDLE;
  private listeners = new Set<() => void>();
  private timers = new Set<ReturnType<typeof setTimeout>>();
  /** Number of the countdown now running; callbacks of an older one do nothing. */
  private generation = 0;
  private disposed = false;

  constructor(private readonly deps: CountdownDeps) {}

  getState = (): CountdownState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Starts an N-second countdown (a running one is started over). */
  start(seconds = COUNTDOWN_SECONDS): void {
    if (this.disposed) return;
    this.clearTimers();
    const generation = ++this.generation;
    const voiceGuide = this.deps.isVoiceGuideEnabled();
    const intro = voiceGuide && seconds >= 5;
    this.set({ counting: true, intro, count: seconds, total: seconds, capturing: false });
    if (!voiceGuide) this.deps.playCountdown(seconds >= 5);
    if (!intro) {
      this.beginCount(generation);
      return;
    }
    let ended = false;
    const endIntro = () => {
      if (ended || generation !== this.generation) return; // belongs to a countdown since cancelled or restarted
      ended = true;
      this.set({ intro: false });
      this.beginCount(generation);
    };
    this.after(INTRO_CAP_MS, endIntro);
    void this.deps.playVoice('capture_start').then(endIntro, endIntro);
  }

  /** Stops a countdown before its shutter (back, settings panel, retake). */
  cancel(): void {
    this.generation++;
    this.clearTimers();
    const wasCounting = this.state.counting;
    this.set({ counting: false, intro: false, count: COUNTDOWN_SECONDS, capturing: false });
    if (wasCounting) this.silence();
  }

  dispose(): void {
    this.cancel();
    this.disposed = true;
    this.listeners.clear();
  }

  private beginCount(generation: number): void {
    this.set({ run: this.state.run + 1 });
    this.speakCount();
    this.scheduleStep(generation);
  }

  private scheduleStep(generation: number): void {
    this.after(COUNT_STEP_MS, () => {
      if (generation !== this.generation) return;
      const count = this.state.count - 1;
      this.set({ count });
      if (count > 0) {
        this.speakCount();
        this.scheduleStep(generation);
      } else {
        this.shutter(generation);
      }
    });
  }

  private speakCount(): void {
    const n = this.state.count;
    if (this.deps.isVoiceGuideEnabled() && n >= 1 && n <= 5) void this.deps.playVoice(COUNT_VOICES[n - 1]);
  }

  private shutter(generation: number): void {
    this.set({ capturing: true, flash: true });
    this.deps.playShutter();
    this.after(FLASH_MS, () => this.set({ flash: false }));
    this.after(SHUTTER_DELAY_MS, () => {
      if (generation !== this.generation) return;
      void this.takeStill(generation);
    });
  }

  private async takeStill(generation: number): Promise<void> {
    let photo: CaptureResult | null = null;
    this.deps.recordEvent('CAPTURE_STARTED');
    try {
      photo = await this.deps.capture();
    } catch (error) {
      console.error('[useCountdown] capture failed', error);
    }
    if (generation !== this.generation || this.disposed) return; // the screen was left meanwhile
    if (photo) {
      this.deps.recordEvent('CAPTURE_ENCODED', {
        durationMs: photo.encodeDurationMs,
        width: photo.width,
        height: photo.height,
        encodedBytes: photo.encodedBytes,
        outcome: 'SUCCESS',
      });
    } else {
      this.deps.recordEvent('CAPTURE_FAILED', { outcome: 'FAILED' });
    }
    this.generation++;
    this.set({ capturing: false, counting: false, intro: false, count: COUNTDOWN_SECONDS });
    this.silence();
    if (photo) this.deps.onPhoto(photo);
  }

  private silence(): void {
    this.deps.stopCountdown();
    this.deps.stopVoice(COUNTDOWN_VOICES);
  }

  private after(ms: number, run: () => void): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      run();
    }, ms);
    this.timers.add(timer);
  }

  /** Clears pending count and shutter timers; a flash already shown still fades. */
  private clearTimers(): void {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    if (this.state.flash) this.set({ flash: false });
  }

  private set(change: Partial<CountdownState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}

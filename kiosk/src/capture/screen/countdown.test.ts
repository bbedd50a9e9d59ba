import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CaptureResult } from '../camera';
import { Countdown, type CountdownDeps } from './countdown';

const PHOTO: CaptureResult = { dataUrl: 'data:image/jpeg;base64,AAAA', width: 1080, height: 1920, encodedBytes: 3, encodeDurationMs: 41 };

function setup({ voiceGuide = true, capture = async () => PHOTO as CaptureResult | null, introEnds = true } = {}) {
  const log: string[] = [];
  let endIntro: () => void = () => {};
  const deps = {
    isVoiceGuideEnabled: () => voiceGuide,
    playVoice: vi.fn((prompt: string) => {
      log.push(`voice ${prompt}`);
      if (prompt !== 'capture_start') return Promise.resolve();
      return new Promise<void>((resolve) => (endIntro = introEnds ? resolve : () => {}));
    }),
    stopVoice: vi.fn(() => log.push('stop voices')),
    playCountdown: vi.fn((long: boolean) => log.push(`effect ${long ? '5s' : 'short'}`)),
    stopCountdown: vi.fn(),
    playShutter: vi.fn(() => log.push('shutter')),
    capture: vi.fn(capture),
    recordEvent: vi.fn((name: string) => log.push(name)),
    onPhoto: vi.fn((photo: CaptureResult) => log.push(`photo ${photo.width}x${photo.height}`)),
  } satisfies CountdownDeps;
  const countdown = new Countdown(deps);
  return { countdown, deps, log, endIntro: () => endIntro() };
}

describe('capture countdown', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('speaks the intro, then counts 5 to 1 a second apart, then shoots once', async () => {
    const { countdown, log, endIntro } = setup();
    countdown.start();
    expect(countdown.getState()).toMatchObject({ counting: true, intro: true, count: 5 });
    await vi.advanceTimersByTimeAsync(3000); // the intro holds the count
    expect(countdown.getState().count).toBe(5);
    endIntro();
    await vi.advanceTimersByTimeAsync(0);
    expect(countdown.getState()).toMatchObject({ intro: false, count: 5, run: 1 });
    await vi.advanceTimersByTimeAsync(4000);
    expect(countdown.getState().count).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(countdown.getState()).toMatchObject({ count: 0, capturing: true, flash: true });
    await vi.advanceTimersByTimeAsync(200);
    expect(countdown.getState()).toMatchObject({ counting: false, capturing: false, flash: false, count: 5 });
    expect(log).toEqual([
      'voice capture_start', 'voice count_5', 'voice count_4', 'voice count_3', 'voice count_2', 'voice count_1',
      'shutter', 'CAPTURE_STARTED', 'CAPTURE_ENCODED', 'stop voices', 'photo 1080x1920',
    ]);
  });

  it('an intro that never ends starts the count after 8 s; a late end changes nothing', async () => {
    const { countdown, endIntro } = setup({ introEnds: true });
    countdown.start();
    await vi.advanceTimersByTimeAsync(7999);
    expect(countdown.getState().intro).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(countdown.getState()).toMatchObject({ intro: false, count: 5 });
    await vi.advanceTimersByTimeAsync(1000);
    endIntro(); // the voice ends late: the count is not restarted
    await vi.advanceTimersByTimeAsync(0);
    expect(countdown.getState()).toMatchObject({ count: 4, run: 1 });
  });

  it('with the voice guide off: the 5-second effect and the count start at once, no voice', async () => {
    const { countdown, deps } = setup({ voiceGuide: false });
    countdown.start();
    expect(countdown.getState()).toMatchObject({ intro: false, count: 5 });
    expect(deps.playCountdown).toHaveBeenCalledWith(true);
    await vi.advanceTimersByTimeAsync(5200);
    expect(deps.playVoice).not.toHaveBeenCalled();
    expect(deps.onPhoto).toHaveBeenCalledTimes(1);
  });

  it('cancelling during the intro: the intro ending later starts nothing, and the voices stop', async () => {
    const { countdown, deps, endIntro } = setup();
    countdown.start();
    countdown.cancel();
    endIntro();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(countdown.getState()).toMatchObject({ counting: false, count: 5 });
    expect(deps.stopVoice).toHaveBeenCalledWith(expect.arrayContaining(['capture_start', 'count_5']));
    expect(deps.playShutter).not.toHaveBeenCalled();
  });

  it.each([
    ['no still', async () => null],
    ['a throwing capture', async () => Promise.reject(new Error('no context'))],
  ])('%s: flash and shutter still happen, CAPTURE_FAILED, back to live without a photo', async (_, capture) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { countdown, deps, log } = setup({ voiceGuide: false, capture });
    countdown.start();
    await vi.advanceTimersByTimeAsync(5300);
    expect(log).toEqual(['effect 5s', 'shutter', 'CAPTURE_STARTED', 'CAPTURE_FAILED', 'stop voices']);
    expect(deps.recordEvent).toHaveBeenLastCalledWith('CAPTURE_FAILED', { outcome: 'FAILED' });
    expect(countdown.getState()).toMatchObject({ counting: false, capturing: false, count: 5 });
    error.mockRestore();
  });

  it('a still that arrives after the screen was left is dropped', async () => {
    let finish!: (photo: CaptureResult) => void;
    const { countdown, deps } = setup({ voiceGuide: false, capture: () => new Promise((r) => (finish = r)) });
    countdown.start();
    await vi.advanceTimersByTimeAsync(5100);
    countdown.dispose();
    finish(PHOTO);
    await vi.advanceTimersByTimeAsync(0);
    expect(deps.onPhoto).not.toHaveBeenCalled();
  });
});

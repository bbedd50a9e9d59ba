import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useFittingSession } from '../../session/fittingSession';
import { elapse, holdResult, mountResult, press, qrAddress, screenMode, POSE, RESULT, setUpResultTests, stubBackend, TOP } from '../video/testing';

const LOOK = (n: number) => `http://127.0.0.1:4000/files/style/look${n}.jpg`;
/** A look request answered with its picture when `n` is among `ok`, refused otherwise. */
const looks =
  (ok: number[]) =>
  (variables: Record<string, unknown>) => {
    const n = Number(/tryon-look-(\d)/.exec(String(variables.layout))![1]);
    return { styleSuggestion: ok.includes(n) ? { success: true, resultImageUrl: LOOK(n) } : { success: false, resultImageUrl: null, error: { code: 'X', message: 'no' } } };
  };

const mode = screenMode;
const qr = qrAddress;
const overlay = () => screen.queryByTestId('style-overlay')?.dataset.status ?? 'idle';
const shown = () => useFittingSession.getState().styleSuggestionUrl;
const swipe = (dx: number, dy = 0, init: object = {}) =>
  act(() => {
    const area = screen.getByTestId('recommend-controls');
    fireEvent.pointerDown(area, { pointerId: 1, clientX: 500, clientY: 800, button: 0, pointerType: 'touch', ...init });
    fireEvent.pointerUp(area, { pointerId: 1, clientX: 500 + dx, clientY: 800 + dy, button: 0, pointerType: 'touch', ...init });
  });

const voices = setUpResultTests();

describe('the style suggestions on the result screen', () => {
  it('asks for the three looks at once under the overlay\'s progress, and pages through those that came back', async () => {
    const pending: (() => void)[] = [];
    const sent = stubBackend({ StyleSuggestion: (v) => new Promise((resolve) => pending.push(() => resolve(looks([1, 3])(v)))) });
    const { location } = mountResult();

    await press('button-recommend');
    expect(sent.map((s) => [s.name, s.variables.garmentImage, s.variables.modelImage, s.variables.sessionId, s.authorization])).toEqual([
      ['StyleSuggestion', TOP.url, RESULT, 'J1-look1', 'Bearer tok'],
      ['StyleSuggestion', TOP.url, RESULT, 'J1-look2', 'Bearer tok'],
      ['StyleSuggestion', TOP.url, RESULT, 'J1-look3', 'Bearer tok'],
    ]);
    expect(overlay()).toBe('loading');
    expect(screen.getByText('AI is generating styling recommendations for you...')).toBeTruthy();
    expect(voices.playVoice).toHaveBeenCalledWith('style_suggestion_generating');
    const percent = () => screen.getByTestId('style-progress-percent').textContent;
    await elapse(1500);
    expect(percent()).toBe('21%');
    await elapse(4800 - 1500);
    expect(percent()).toBe('51%');

    // Two of three have ended: still loading.
    await act(async () => (pending[2]!(), pending[0]!()));
    await elapse(150);
    expect(overlay()).toBe('loading');
    await act(async () => pending[1]!());
    expect(percent()).toBe('100%');
    expect(mode()).toBe('result');
    await elapse(300);
    expect(voices.stopVoice).toHaveBeenCalledWith(['style_suggestion_generating']);
    expect(voices.playVoice).toHaveBeenLastCalledWith('style_suggestion_result_ready');
    expect(overlay()).toBe('idle');
    expect(mode()).toBe('recommend');
    expect(useFittingSession.getState().styleSuggestionUrls).toEqual([LOOK(1), LOOK(3)]);
    expect(shown()).toBe(LOOK(1));
    expect(new URLSearchParams(location.history!.at(-1)!.split('?')[1]).get('styleSuggestionUrl')).toBe(LOOK(1));
    expect(qr()).toBe(LOOK(1));
    expect(screen.getByText('Check the style suggestion results!')).toBeTruthy();

    // Swipe left: the next look; left again wraps to the first; right goes back.
    await swipe(-120);
    expect(shown()).toBe(LOOK(3));
    expect(qr()).toBe(LOOK(3));
    await elapse(250);
    await swipe(-120);
    expect(shown()).toBe(LOOK(1));
    await elapse(250);
    await swipe(120, 30);
    expect(shown()).toBe(LOOK(3));
    // Within 250 ms: one step only, by swipe and button alike.
    await elapse(100);
    await swipe(120);
    await press('recommend-next');
    expect(shown()).toBe(LOOK(3));
    await elapse(150);
    await press('recommend-previous');
    expect(shown()).toBe(LOOK(1));
    // Not a swipe: too short, too steep, or another mouse button.
    await elapse(250);
    await swipe(-40);
    await swipe(-100, 120);
    await swipe(-120, 0, { pointerType: 'mouse', button: 2 });
    expect(shown()).toBe(LOOK(1));
    expect(location.history!.at(-1)).toContain(encodeURIComponent(LOOK(1)));

    // The same controls in full screen.
    await press('button-fullscreen');
    expect(screen.getByTestId('recommend-controls-fullscreen')).toBeTruthy();
    await elapse(250);
    await act(() => fireEvent.click(screen.getAllByTestId('recommend-next').at(-1)!));
    expect(shown()).toBe(LOOK(3));
    await press('fullscreen-close');

    // Close leaves mode "recommend"; AI recommend shows the suggestion again without a request.
    await press('button-close-recommend');
    expect(mode()).toBe('result');
    expect(location.history!.at(-1)).not.toContain('styleSuggestionUrl');
    await press('button-recommend');
    expect(mode()).toBe('recommend');
    expect(location.history!.at(-1)).toContain(encodeURIComponent(LOOK(3)));
    expect(sent).toHaveLength(3);
  });

  it('with only look 2: one picture, no dots or paging, and RETRY makes all three anew', async () => {
    const sent = stubBackend({ StyleSuggestion: looks([2]) });
    mountResult();
    await press('button-recommend');
    await elapse(300);
    expect(mode()).toBe('recommend');
    expect(useFittingSession.getState().styleSuggestionUrls).toEqual([LOOK(2)]);
    expect(screen.queryByTestId('recommend-dots')).toBeNull();
    expect(screen.queryByTestId('recommend-next')).toBeNull();

    stubBackend({ StyleSuggestion: looks([1, 2, 3]) });
    await press('recommend-retry');
    expect(overlay()).toBe('loading');
    await elapse(300);
    expect(useFittingSession.getState().styleSuggestionUrls).toEqual([LOOK(1), LOOK(2), LOOK(3)]);
    expect(screen.getByTestId('recommend-dots').children).toHaveLength(3);
    expect(sent).toHaveLength(3);
  });

  it.each([
    ['all three refused', () => looks([])],
    ['all three failing', () => () => Promise.reject(new TypeError('Failed to fetch'))],
    ['answers of nulls', () => () => ({ styleSuggestion: null })],
  ])('%s: the overlay\'s error, closed with CLOSE; the screen stays as it was', async (_, handler) => {
    stubBackend({ StyleSuggestion: handler() });
    mountResult();
    await press('button-recommend');
    await elapse(0);
    expect(overlay()).toBe('error');
    expect(screen.getByText('Recommendation Failed')).toBeTruthy();
    expect(screen.getByText('Failed to generate style recommendations. Please try again later.')).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith('[StyleSuggestion] All generations failed:', expect.any(Array));
    expect(useFittingSession.getState().styleSuggestionUrls).toEqual([]);
    await press('style-overlay-close');
    expect(overlay()).toBe('idle');
    expect(mode()).toBe('result');
  });

  it('a look that never answers counts as failed after its wait, so the overlay cannot hang', async () => {
    stubBackend({ StyleSuggestion: (v, call) => (call === 1 ? new Promise(() => {}) : looks([1, 3])(v)) });
    mountResult();
    await press('button-recommend');
    await elapse(60_000);
    expect(overlay()).toBe('loading');
    await elapse(60_000 + 300);
    expect(useFittingSession.getState().styleSuggestionUrls).toEqual([LOOK(1), LOOK(3)]);
    expect(mode()).toBe('recommend');
  });

  it('leaving the screen drops the looks in flight: they change nothing when they end', async () => {
    let finish!: () => void;
    const gate = new Promise<void>((resolve) => (finish = resolve));
    stubBackend({ StyleSuggestion: async (v) => (await gate, looks([1, 2, 3])(v)) });
    const { unmount } = mountResult();
    await press('button-recommend');
    unmount();
    await act(async () => finish());
    await elapse(1000);
    expect(useFittingSession.getState().styleSuggestionUrls).toEqual([]);
    expect(voices.playVoice).not.toHaveBeenCalledWith('style_suggestion_result_ready');
  });

  it('without a garment the button is off, and without a job code no session id is sent', async () => {
    holdResult({ top: null });
    stubBackend({});
    mountResult();
    expect((screen.getByTestId('button-recommend') as HTMLButtonElement).disabled).toBe(true);
    cleanup();

    holdResult({ jobCode: null });
    useFittingSession.getState().setResultImage(null);
    const sent = stubBackend({ StyleSuggestion: looks([1]) });
    mountResult('/result');
    await press('button-recommend');
    expect(sent.map((s) => [s.variables.modelImage, 'sessionId' in s.variables])).toEqual([
      [POSE, false],
      [POSE, false],
      [POSE, false],
    ]);
  });
});

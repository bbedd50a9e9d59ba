import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { useSoundStore } from '../../frame/sound/soundStore';
import { useAuthStore } from '../../frame/stores/authStore';
import { useLanguageStore } from '../../frame/stores/languageStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { useMeasureStore } from './measureStore';
import { MeasurePageView } from './MeasurePageView';
import { usePersonalColorStore } from '../personalColor/personalColorStore';

vi.mock('../../capture/camera', () => ({ OpenCamera: () => <div data-testid="open-camera" /> }));

const FRONT = 'data:image/jpeg;base64,FRONT';
const SIDE = 'data:image/jpeg;base64,SIDE';

const payload = (over: Record<string, unknown> = {}) => ({
  success: true,
  measure: {
    height_cm: 172, shoulder_length_cm: 41.24, chest_circ_cm: 0, waist_circ_cm: 74, hip_circ_cm: 95.5,
    arm_length_cm: 58, leg_length_cm: 80, torso_height_cm: 51,
    image_size_px: { image_width_px: 1080, image_height_px: 1920 },
    keypoints_px: null,
  },
  processingTime: 800,
  error: null,
  ...over,
});

type Reply = { payload?: unknown; fail?: Error };

/** The back end: records each request's variables; each answer waits until `answer` is called. */
function fakeBackend() {
  const requests: Record<string, unknown>[] = [];
  const pending: ((reply: Reply) => void)[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn((_url: string, init: RequestInit) => {
      requests.push(JSON.parse(String(init.body)).variables);
      return new Promise((resolve, reject) =>
        pending.push((reply) =>
          reply.fail
            ? reject(reply.fail)
            : resolve({ status: 200, json: async () => ({ data: { measureBodyV2: reply.payload } }) }),
        ),
      );
    }),
  );
  return {
    requests,
    /** Answers every request still waiting, in order. */
    answer: async (...replies: Reply[]) => {
      const waiting = pending.splice(0);
      await act(async () => {
        waiting.forEach((settle, i) => settle(replies[i] ?? replies[0]));
        await vi.advanceTimersByTimeAsync(0);
      });
    },
  };
}

function mount(query = '') {
  const location = memoryLocation({ path: `/measure${query}`, record: true });
  render(
    <Router hook={location.hook} searchHook={location.searchHook}>
      <MeasurePageView />
    </Router>,
  );
  return location;
}

const mode = () => screen.getByTestId('measure-screen').dataset.mode;
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

async function start() {
  fireEvent.click(screen.getByTestId('measure-start'));
  await settle();
}

const ANALYSIS = { season: 'SPRING_WARM' } as never;
const colour = () => usePersonalColorStore.getState();

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('indexedDB', undefined);
  localStorage.clear();
  useLanguageStore.setState({ language: 'en' });
  useSettingsStore.getState().resetSettings();
  useAuthStore.setState({ isLoggedIn: true, token: 'tok' });
  useFittingSession.getState().resetAll();
  useFittingSession.getState().setFrontUserImage(FRONT);
  useMeasureStore.setState({ isMeasuring: false });
  vi.spyOn(useSoundStore.getState(), 'playVoice');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  usePersonalColorStore.setState({ originalImage: FRONT, analysisResult: ANALYSIS, analysisId: 'A1', personalColorCardUrl: 'https://cdn.example/card.png' });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('measuring', () => {
  it('sends the chosen height, shows the measuring layer, then the table and the voice; the visit holds the result', async () => {
    const backend = fakeBackend();
    mount();
    await settle();
    expect(mode()).toBe('input');
    fireEvent.click(screen.getByTestId('height-button'));
    expect(screen.getAllByRole('option')).toHaveLength(61);
    fireEvent.click(screen.getByTestId('height-172'));
    expect(screen.queryByTestId('height-list')).toBeNull();
    await start();

    expect(backend.requests).toEqual([{ imageUrl: FRONT, height: 172, deviceId: 'unknown-device', highQuality: true }]);
    expect(mode()).toBe('processing');
    expect(colour()).toMatchObject({ originalImage: FRONT, analysisId: 'A1' }); // the analysis is of this very photo: kept

    await backend.answer({ payload: payload() });
    expect(mode()).toBe('result');
    expect(screen.getByTestId('measure-shoulder_width').textContent).toBe('41.2 cm');
    expect(screen.getByTestId('measure-chest_circumference').textContent).toBe('-');
    expect(useSoundStore.getState().playVoice).toHaveBeenCalledWith('measure_result_ready');
    const session = useFittingSession.getState();
    expect(session.measurements).toEqual({
      height: 172, shoulder_width: 41.24, waist_circumference: 74, hip_circumference: 95.5,
      arm_length: 58, leg_length: 80, upper_body_length: 51,
    });
    expect(JSON.parse(session.rawResults!)).toEqual(payload());
    expect(session.sideRawResults).toBeNull();
    expect(useMeasureStore.getState()).toMatchObject({ isMeasuring: false, cachedMeasurement: { imageUrl: FRONT } });
    expect(JSON.parse(localStorage.getItem('vestora_kiosk_selections')!)).toMatchObject({ height: 172, gender: 'female' });
  });

  it('measures a side photo in a second request sent at once; a refused side photo is not kept', async () => {
    useFittingSession.getState().setSideUserImage(SIDE);
    usePersonalColorStore.setState({ originalImage: 'https://cdn.example/other.jpg' });
    const backend = fakeBackend();
    mount();
    await settle();
    await start();
    expect(backend.requests.map((r) => r.imageUrl)).toEqual([FRONT, SIDE]);
    expect(colour()).toMatchObject({ originalImage: FRONT, analysisId: null, analysisResult: null }); // cleared before the request
    await backend.answer({ payload: payload() }, { payload: payload({ success: false, measure: null }) });
    expect(mode()).toBe('result');
    expect(useFittingSession.getState().sideRawResults).toBeNull();
  });

  it.each([
    ['a network failure shows the general message', { fail: new TypeError('Failed to fetch') }, 'An error occurred during measurement.'],
    ['a refusal that speaks of a timeout is shown as it is', { payload: payload({ success: false, measure: null, error: { code: 'E', message: 'pose model timeout' } }) }, 'pose model timeout'],
    ['a refusal in the analysis is shown as it is', { payload: payload({ success: false, measure: null, error: { code: 'E', message: '분석에 실패했습니다' } }) }, '분석에 실패했습니다'],
  ])('%s, and the screen stays ready to try again', async (_case, reply, shown) => {
    const backend = fakeBackend();
    mount();
    await settle();
    fireEvent.click(screen.getByTestId('height-button'));
    fireEvent.click(screen.getByTestId('height-181'));
    await start();
    await backend.answer(reply);
    expect(mode()).toBe('input');
    expect(screen.getByTestId('measure-error').textContent).toBe(shown);
    expect(screen.getByTestId('height-button').textContent).toContain('181');
    expect(screen.getByTestId('measure-photo')).toBeTruthy();
    expect(useMeasureStore.getState().isMeasuring).toBe(false);
  });

  it('without an operator token sends nothing and shows the general message', async () => {
    useAuthStore.setState({ isLoggedIn: false, token: null });
    const backend = fakeBackend();
    mount();
    await settle();
    await start();
    expect(backend.requests).toEqual([]);
    expect(screen.getByTestId('measure-error').textContent).toBe('An error occurred during measurement.');
  });

  it('fills the bar in ten seconds through its waiting pictures, then waits full', async () => {
    fakeBackend();
    mount();
    await settle();
    await start();
    const stage = () => screen.getByTestId('measure-waiting').dataset.stage;
    const percent = () => screen.getByTestId('measure-percent').textContent;
    expect(stage()).toBe('dots');
    await act(() => vi.advanceTimersByTimeAsync(1600));
    expect([percent(), stage()]).toEqual(['16%', 'loader1']);
    await act(() => vi.advanceTimersByTimeAsync(2500));
    expect(stage()).toBe('loader2');
    expect(screen.getByText('Analyzing...')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(screen.getByText('Please wait...')).toBeTruthy();
    expect(screen.getByTestId('measure-video')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(8000));
    expect(percent()).toBe('100%');
  });

  it('leaving while measuring ends the measurement; its late answer changes nothing', async () => {
    const backend = fakeBackend();
    mount();
    await settle();
    await start();
    cleanup();
    expect(useMeasureStore.getState().isMeasuring).toBe(false);
    await backend.answer({ payload: payload() });
    expect(useFittingSession.getState().measurements).toBeNull();
  });

  it('a start without a photo is not possible', async () => {
    useFittingSession.getState().setFrontUserImage(null);
    const backend = fakeBackend();
    const location = mount('?returnTo=%2Fresult%3FresultId%3DJ1');
    await settle();
    expect(screen.getByTestId<HTMLButtonElement>('measure-start').disabled).toBe(true);
    fireEvent.click(screen.getByTestId('measure-capture-tile'));
    expect(backend.requests).toEqual([]);
    expect(location.history!.at(-1)).toBe(
      '/camera?target=user&returnTo=%2Fmeasure%3FreturnTo%3D%252Fresult%253FresultId%253DJ1&pose=front',
    );
  });
});

describe('the result', () => {
  beforeEach(() => {
    useFittingSession.getState().setMeasurements({ height: 165 });
    useFittingSession.getState().setRawResults('{"measure":');
  });

  it('opened from the result screen offers only Confirm, back to it', async () => {
    const location = mount('?returnTo=%2Fresult%3FresultId%3DJ1');
    await settle();
    expect(mode()).toBe('result');
    expect(screen.queryByTestId('measure-retry')).toBeNull();
    expect(screen.getByTestId('measure-height').textContent).toBe('165.0 cm');
    fireEvent.click(screen.getByTestId('measure-confirm'));
    expect(location.history!.at(-1)).toBe('/result?resultId=J1');
  });

  it('Retry forgets the measurement and the colour analysis; Continue goes to the selection', async () => {
    const location = mount();
    await settle();
    expect(screen.getByTestId('keypoint-overlay').dataset.drawn).toBe('false'); // stored text that does not parse
    fireEvent.click(screen.getByTestId('measure-retry'));
    expect(mode()).toBe('input');
    expect(useFittingSession.getState()).toMatchObject({ measurements: null, rawResults: null, frontUserImage: FRONT });
    expect(colour()).toMatchObject({ originalImage: FRONT, analysisResult: null, analysisId: null, personalColorCardUrl: null });
    useFittingSession.getState().setMeasurements({ height: 165 });
    await settle();
    fireEvent.click(screen.getByTestId('measure-continue'));
    expect(location.history!.at(-1)).toBe('/selection');
  });

  it('home begins a new visit and resets the colour analysis; a foreign return address is not followed', async () => {
    const location = mount('?returnTo=https%3A%2F%2Fevil.example%2F');
    await settle();
    fireEvent.click(screen.getByTestId('measure-back'));
    expect(location.history!.at(-1)).toBe('/selection');
    fireEvent.click(screen.getByTestId('measure-home'));
    expect(location.history!.at(-1)).toBe('/');
    expect(useFittingSession.getState()).toMatchObject({ measurements: null, frontUserImage: null });
    expect(colour()).toMatchObject({ originalImage: null, analysisId: null });
  });
});

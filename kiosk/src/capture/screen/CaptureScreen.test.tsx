import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useImperativeHandle, type Ref } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { useFittingSession } from '../../fitting/session/fittingSession';
import { closeSettingsPanel, openSettingsPanel } from '../../frame/settingsPanel';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import type { CaptureResult, OpenCameraHandle } from '../camera';
import type { HandDetectionOptions } from '../hands/useHandDetection';
import { CaptureScreen } from './CaptureScreen';

const still = (n: number): CaptureResult => ({
  dataUrl: `data:image/jpeg;base64,PHOTO${n}`, width: 1080, height: 1920, encodedBytes: 9, encodeDurationMs: 12,
});

const camera = vi.hoisted(() => ({ shots: 0, detection: null as HandDetectionOptions | null }));

vi.mock('../camera', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../camera')>()),
  OpenCamera: ({ ref }: { ref?: Ref<OpenCameraHandle> }) => {
    useImperativeHandle(ref, () => ({ capture: async () => still(++camera.shots), video: null }), []);
    return <div data-testid="open-camera" />;
  },
}));

vi.mock('../hands/useHandDetection', () => ({
  useHandDetection: (options: HandDetectionOptions) => {
    camera.detection = options;
    return { ready: true, error: null };
  },
}));

const faceFilter = vi.hoisted(() => ({ answer: vi.fn<(photo: string) => Promise<string>>() }));
vi.mock('../../fitting/faceFilter/faceFilter', () => ({ applyFaceFilter: (photo: string) => faceFilter.answer(photo) }));

function mount(query: string) {
  const location = memoryLocation({ path: `/camera${query}`, record: true });
  render(
    <Router hook={location.hook} searchHook={location.searchHook}>
      <CaptureScreen />
    </Router>,
  );
  return location;
}

/** Runs the five-second count (voice guide off: no intro) up to the waiting photo. */
async function countToPhoto() {
  await act(() => vi.advanceTimersByTimeAsync(5300));
}

beforeEach(() => {
  vi.useFakeTimers();
  camera.shots = 0;
  useSettingsStore.getState().resetSettings();
  useSettingsStore.setState({ isVoiceGuideEnabled: false });
  useFittingSession.getState().resetAll();
  faceFilter.answer.mockReset();
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  closeSettingsPanel();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('capture screen', () => {
  it('palm starts the count; a palm during the count does not restart it; the photo waits with detection blocked', async () => {
    mount('?target=user');
    act(() => camera.detection!.onPalmDetected());
    await act(() => vi.advanceTimersByTimeAsync(2000));
    act(() => camera.detection!.onPalmDetected());
    expect(screen.getByTestId('capture-count').dataset.count).toBe('3');
    expect(screen.queryByTestId('capture-start')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(3300));
    expect(screen.getByTestId<HTMLImageElement>('capture-photo').src).toBe(still(1).dataUrl);
    expect(camera.detection).toMatchObject({ isPhotoWaiting: true, isBlocked: true, isCounting: false });
    expect(useFittingSession.getState().fittingTrace?.events.map((e) => e.name)).toEqual(['CAPTURE_STARTED', 'CAPTURE_ENCODED']);
  });

  it('retake goes back to live and tells detection when, so it pauses', async () => {
    mount('?target=user');
    fireEvent.click(screen.getByTestId('capture-start'));
    await countToPhoto();
    const before = Date.now();
    fireEvent.click(screen.getByTestId('capture-retake'));
    expect(screen.queryByTestId('capture-confirm')).toBeNull();
    expect(screen.getByTestId('capture-start')).toBeTruthy();
    expect(camera.detection!.lastRetakeAt).toBeGreaterThanOrEqual(before);
  });

  it('opening the settings panel cancels the count and blocks detection', async () => {
    mount('?target=user');
    fireEvent.click(screen.getByTestId('capture-start'));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    act(() => openSettingsPanel());
    expect(screen.queryByTestId('capture-count')).toBeNull();
    expect(camera.detection).toMatchObject({ isCounting: false, isBlocked: true });
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(camera.shots).toBe(0);
  });

  it('use: front photo retouched once, stored as front and model picture, then on to the return address', async () => {
    let answer!: (url: string) => void;
    faceFilter.answer.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    const location = mount('?target=user&pose=front&returnTo=%2Fmeasure%3Ffrom%3Dresult');
    fireEvent.click(screen.getByTestId('capture-start'));
    await countToPhoto();
    fireEvent.click(screen.getByTestId('capture-use'));
    fireEvent.click(screen.getByTestId('capture-use')); // a second press while confirming is ignored
    expect(screen.getByTestId('capture-veil')).toBeTruthy();
    expect(screen.getByTestId<HTMLButtonElement>('capture-retake').disabled).toBe(true);
    await act(async () => answer('http://127.0.0.1:4000/files/retouched.jpg'));
    expect(faceFilter.answer).toHaveBeenCalledTimes(1);
    expect(faceFilter.answer).toHaveBeenCalledWith(still(1).dataUrl);
    const session = useFittingSession.getState();
    expect(session.userImage).toBe('http://127.0.0.1:4000/files/retouched.jpg');
    expect(session.frontUserImage).toBe('http://127.0.0.1:4000/files/retouched.jpg');
    expect(location.history!.at(-1)).toBe('/measure?from=result');
  });

  it.each([
    ['face filter off: the raw photo, no request', '?target=user', false, { userImage: 'PHOTO', frontUserImage: 'PHOTO' }],
    ['side pose: never retouched', '?target=user&pose=side&returnTo=%2Fmeasure', true, { sideUserImage: 'PHOTO', userImage: null }],
    ['top garment', '?target=top&returnTo=%2Fselection', true, { selectedTop: 'PHOTO', userImage: null }],
    ['bottom garment', '?target=bottom&returnTo=%2Fselection', true, { selectedBottom: 'PHOTO' }],
  ])('%s', async (_, query, filterOn, expected) => {
    useSettingsStore.setState({ faceFilterEnabled: filterOn });
    mount(query);
    fireEvent.click(screen.getByTestId('capture-start'));
    await countToPhoto();
    await act(async () => fireEvent.click(screen.getByTestId('capture-use')));
    const session = useFittingSession.getState() as unknown as Record<string, unknown>;
    for (const [field, value] of Object.entries(expected)) {
      expect(session[field]).toBe(value === 'PHOTO' ? still(1).dataUrl : value);
    }
    expect(faceFilter.answer).not.toHaveBeenCalled();
  });

  it('item photo into slot 3 with two held appends it; garment frames are asked for', async () => {
    useFittingSession.getState().setSelectedItem(['a', 'b']);
    mount('?target=item&slot=3&returnTo=%2Fselection');
    expect(camera.detection!.isGarment).toBe(true);
    fireEvent.click(screen.getByTestId('capture-start'));
    await countToPhoto();
    await act(async () => fireEvent.click(screen.getByTestId('capture-use')));
    expect(useFittingSession.getState().selectedItem).toEqual(['a', 'b', still(1).dataUrl]);
  });

  it('back cancels a running count and goes to the return address with the target', async () => {
    const location = mount('?target=top&returnTo=%2Fselection');
    fireEvent.click(screen.getByTestId('capture-start'));
    fireEvent.click(screen.getByTestId('capture-back'));
    expect(location.history!.at(-1)).toBe('/selection?target=top');
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(camera.shots).toBe(0);
  });
});

import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../../../frame/stores/settingsStore';
import { useFittingSession } from '../../session/fittingSession';
import { elapse, holdResult, mountResult, press, qrAddress, screenMode, RESULT, setUpResultTests, stubBackend } from './testing';
import { VIDEO_WAIT_MS } from './videoClient';

const VIDEO = 'http://127.0.0.1:4000/files/video/v.mp4';
const made = (videoUrl: string | null = VIDEO, success = true, message: string | null = null) => () => ({
  generateVideo: { success, message, videoUrl },
});

const mode = screenMode;
const qr = qrAddress;
const videoButton = () => screen.getByTestId('button-video') as HTMLButtonElement;
const disabled = (id: string) => (screen.getByTestId(id) as HTMLButtonElement).disabled;
const percent = () => Number(screen.getByTestId('video-progress-percent').textContent!.replace('%', ''));

const voices = setUpResultTests();

describe('the fitting video on the result screen', () => {
  it('is made with one request, shows its progress meanwhile, then plays silently in a loop over the picture', async () => {
    useSettingsStore.setState({ highQualityImages: false });
    let answer!: (data: unknown) => void;
    const sent = stubBackend({ GenerateVideo: () => new Promise((resolve) => (answer = resolve)) });
    mountResult();
    expect(videoButton().querySelector('[data-face]')?.getAttribute('data-face')).toBe('play');

    await press('button-video');
    expect(sent).toEqual([
      { name: 'GenerateVideo', variables: { imageUrl: RESULT, sourceResultId: 'J1', highQuality: false }, authorization: 'Bearer tok' },
    ]);
    expect(voices.playVoice).toHaveBeenCalledWith('video_generating');
    expect(screen.getByTestId('video-progress')).toBeTruthy();
    expect(screen.queryByTestId('stage-picture')).toBeNull();
    expect(videoButton().querySelector('[data-face]')?.getAttribute('data-face')).toBe('spinner');
    for (const id of ['button-video', 'button-fullscreen', 'button-measure', 'button-personal-color', 'button-recommend']) {
      expect(disabled(id), id).toBe(true);
    }
    expect(screen.getByText('Generating video...')).toBeTruthy();
    expect(percent()).toBe(0);
    await elapse(1800);
    expect(percent()).toBe(22); // 20.0 passed on the tenth tick
    await elapse(11_700 - 1800);
    expect(percent()).toBe(80);
    expect(screen.getByText('Please wait...')).toBeTruthy();

    await act(async () => answer(made()()));
    expect(screen.queryByTestId('video-progress')).toBeNull();
    expect(useFittingSession.getState().videoUrl).toBe(VIDEO);
    expect(voices.playVoice).toHaveBeenLastCalledWith('video_ready');
    const video = screen.getByTestId('fitting-video') as HTMLVideoElement;
    expect(video.getAttribute('src')).toBe(VIDEO);
    expect(video).toMatchObject({ autoplay: true, loop: true, muted: true });
    expect(video.hasAttribute('playsinline')).toBe(true);
    expect(qr()).toBe(VIDEO);
    expect(disabled('button-fullscreen')).toBe(false);

    // Full screen plays it too.
    await press('button-fullscreen');
    expect(screen.getByTestId('fitting-video-fullscreen').getAttribute('src')).toBe(VIDEO);
    await press('fullscreen-close');

    // Pause, resume: no request either time. The hidden player, playing, lets go of its source at once.
    Object.defineProperty(video, 'readyState', { value: 2 });
    await press('button-video');
    expect(screen.queryByTestId('fitting-video')).toBeNull();
    expect(video.hasAttribute('src')).toBe(false);
    expect(qr()).toBe(RESULT);
    expect(videoButton().querySelector('[data-face]')?.getAttribute('data-face')).toBe('play');
    await press('button-video');
    expect(screen.getByTestId('fitting-video')).toBeTruthy();
    expect(qr()).toBe(VIDEO);
    expect(sent).toHaveLength(1);
  });

  it('is offered only on the fitted picture: a thumbnail hides it and disables the button until the picture is back', async () => {
    useFittingSession.getState().setVideoUrl(VIDEO);
    stubBackend({});
    mountResult();
    expect(screen.getByTestId('fitting-video')).toBeTruthy();
    await press('thumb-top');
    expect(mode()).toBe('top');
    expect(screen.queryByTestId('fitting-video')).toBeNull();
    expect(videoButton().disabled).toBe(true);
    await press('thumb-model');
    await press('thumb-model');
    expect(mode()).toBe('result');
    expect(videoButton().disabled).toBe(false);
    await press('button-video');
    expect(screen.getByTestId('fitting-video')).toBeTruthy();
  });

  it.each([
    ['a refusal key, in the shopper\'s language', made(null, false, 'VIDEO_LIMIT_EXCEEDED'), 'Video limit has been reached.'],
    ['the reference back end without its video maker', made(null, false, 'VIDEO_UNAVAILABLE'), 'Video creation is not available right now. Please try again later.'],
    ['a job the back end does not know', made(null, false, 'JOB_NOT_FOUND'), 'Please complete a virtual fitting before making a video.'],
    ['a job without its picture', made(null, false, 'JOB_NOT_COMPLETED'), 'Please complete a virtual fitting before making a video.'],
    ['a refusal in words, as it came', made(null, false, 'DISK_FULL: nothing was saved'), 'DISK_FULL: nothing was saved'],
    ['success without a video', made(null), 'Failed to generate video'],
    ['an answer of nulls', () => ({ generateVideo: null }), 'Failed to generate video'],
    ['a failed request', () => Promise.reject(new TypeError('Failed to fetch')), 'Failed to fetch'],
  ])('%s: the error dialog, no video, and the button works again', async (_, handler, text) => {
    const sent = stubBackend({ GenerateVideo: handler });
    mountResult();
    await press('button-video');
    await elapse(0);
    expect(screen.getByText('System Error')).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(voices.stopVoice).toHaveBeenCalledWith(['video_generating']);
    expect(screen.queryByTestId('video-progress')).toBeNull();
    expect(screen.queryByTestId('fitting-video')).toBeNull();
    expect(useFittingSession.getState().videoUrl).toBeNull();

    await act(() => fireEvent.click(screen.getByText('Confirm')));
    expect(screen.queryByText('System Error')).toBeNull();
    expect(videoButton().disabled).toBe(false);
    await press('button-video');
    expect(sent).toHaveLength(2);
  });

  it('a back end that never answers ends in the error dialog instead of a progress that never ends', async () => {
    stubBackend({ GenerateVideo: () => new Promise(() => {}) });
    mountResult();
    await press('button-video');
    await elapse(VIDEO_WAIT_MS - 1000);
    expect(screen.getByTestId('video-progress')).toBeTruthy();
    expect(percent()).toBe(95);
    await elapse(1000);
    expect(screen.queryByTestId('video-progress')).toBeNull();
    expect(screen.getByText('The operation timed out.')).toBeTruthy();
  });

  it('survives the development build mounting the progress twice: the request goes on and its video plays', async () => {
    let answer!: (data: unknown) => void;
    const sent = stubBackend({ GenerateVideo: () => new Promise((resolve) => (answer = resolve)) });
    mountResult(undefined, { strict: true });
    await press('button-video');
    await elapse(1800);
    expect(percent()).toBe(22);
    await act(async () => answer(made()()));
    expect(sent).toHaveLength(1);
    expect(useFittingSession.getState().videoUrl).toBe(VIDEO);
    expect(screen.getByTestId('fitting-video').getAttribute('src')).toBe(VIDEO);
  });

  it.each([
    ['', false],
    [' (development build)', true],
  ])('leaving the screen while the video is made drops the request: its late answer changes nothing%s', async (_, strict) => {
    let answer!: (data: unknown) => void;
    stubBackend({ GenerateVideo: () => new Promise((resolve) => (answer = resolve)) });
    const { unmount } = mountResult(undefined, { strict });
    await press('button-video');
    unmount();
    await act(async () => answer(made()()));
    expect(useFittingSession.getState().videoUrl).toBeNull();
    expect(voices.stopVoice).toHaveBeenCalledWith(['video_generating']);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('does nothing without a job code', async () => {
    holdResult({ jobCode: null });
    const sent = stubBackend({});
    mountResult('/result');
    await press('button-video');
    expect(sent).toEqual([]);
    expect(screen.queryByTestId('video-progress')).toBeNull();
  });
});

import { act, render, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

const work = vi.hoisted(() => ({ motionWake: vi.fn(), music: vi.fn(), video: vi.fn() }));
vi.mock('../../capture/hands/useMotionWake', () => ({
  useMotionWake: (onWake: () => void, ready: boolean) => work.motionWake(ready),
}));
vi.mock('../sound/useMusic', () => ({ useMusic: (file: string, playing: boolean) => work.music(playing) }));
vi.mock('../sound/useRepeatingVoice', () => ({ useRepeatingVoice: () => {} }));
vi.mock('../prewarm', () => ({ prewarmHandWorker: () => {} }));
vi.mock('../media/playableUrl', () => ({
  playableUrl: () => {
    work.video();
    return Promise.resolve('blob:advertising-loop');
  },
}));

const { StandbyPageView } = await import('./StandbyPageView');

describe('standby', () => {
  it('shows itself before it starts its camera, music and video', async () => {
    const frames: FrameRequestCallback[] = [];
    const real = window.requestAnimationFrame;
    window.requestAnimationFrame = (run) => frames.push(run);
    try {
      const { getByTestId, unmount } = render(<StandbyPageView />);
      expect(getByTestId('standby')).toBeTruthy();
      expect(work.motionWake).not.toHaveBeenCalledWith(true);
      expect(work.music).not.toHaveBeenCalledWith(true);
      expect(work.video).not.toHaveBeenCalled();
      // Two frames: the first is on screen.
      await act(async () => frames.splice(0).forEach((run) => run(0)));
      await act(async () => frames.splice(0).forEach((run) => run(0)));
      await waitFor(() => expect(work.video).toHaveBeenCalled());
      expect(work.motionWake).toHaveBeenLastCalledWith(true);
      expect(work.music).toHaveBeenLastCalledWith(true);
      unmount();
    } finally {
      window.requestAnimationFrame = real;
    }
  });

  it('plays the advertising loop and gives up its source when it goes', async () => {
    const { getByTestId, unmount } = render(<StandbyPageView />);
    const video = await waitFor(() => getByTestId('standby-video') as HTMLVideoElement);
    expect(video.getAttribute('src')).toBe('blob:advertising-loop');
    expect(video.loop && video.muted && video.autoplay).toBe(true);
    // A loop that has shown its first frame is let go at once.
    Object.defineProperty(video, 'readyState', { value: 2 });
    act(() => unmount());
    expect(video.hasAttribute('src')).toBe(false);
  });
});

import { act, render, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../../capture/hands/useMotionWake', () => ({ useMotionWake: () => {} }));
vi.mock('../sound/useMusic', () => ({ useMusic: () => {} }));
vi.mock('../sound/useRepeatingVoice', () => ({ useRepeatingVoice: () => {} }));
vi.mock('../prewarm', () => ({ prewarmHandWorker: () => {} }));
vi.mock('../media/playableUrl', () => ({ playableUrl: () => Promise.resolve('blob:advertising-loop') }));

const { StandbyPageView } = await import('./StandbyPageView');

describe('standby', () => {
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

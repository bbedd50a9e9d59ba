import { act, render, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../media/playableUrl', () => ({ playableUrl: () => Promise.resolve('blob:advertising-loop') }));

const { AdVideo } = await import('./WaitingAnimation');

describe('the advertising loop of the waiting animation', () => {
  it('is readied from 50 %, plays muted in a loop, and gives up its source when it goes', async () => {
    const { queryByTestId, getByTestId, rerender, unmount } = render(<AdVideo progress={49.9} testId="ad" />);
    await act(() => Promise.resolve());
    expect(queryByTestId('ad')).toBeNull();

    rerender(<AdVideo progress={50} testId="ad" />);
    const video = await waitFor(() => getByTestId('ad') as HTMLVideoElement);
    expect(video.getAttribute('src')).toBe('blob:advertising-loop');
    expect(video.loop && video.muted && video.autoplay).toBe(true);

    rerender(<AdVideo progress={60} testId="ad" />);
    expect(getByTestId('ad')).toBe(video);
    // A loop still starting keeps its source until its first frame is ready.
    act(() => unmount());
    expect(video.getAttribute('src')).toBe('blob:advertising-loop');
    act(() => void video.dispatchEvent(new Event('loadeddata')));
    expect(video.hasAttribute('src')).toBe(false);
  });
});

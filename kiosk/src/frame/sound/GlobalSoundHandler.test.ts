import { act, cleanup, render } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setAudioEngine } from './audioEngine';
import { installFakeAudioEngine } from './fakeAudioEngine';
import { GlobalSoundHandler } from './GlobalSoundHandler';
import { useSoundStore } from './soundStore';

const initial = useSoundStore.getState();

function setVisibility(state: 'hidden' | 'visible') {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
  act(() => {
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

beforeEach(() => {
  useSoundStore.setState({ ...initial }, true);
  render(createElement(GlobalSoundHandler));
});
afterEach(() => {
  cleanup();
  document.body.innerHTML = '';
  setAudioEngine(null);
  vi.restoreAllMocks();
  Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
});

describe('click sound', () => {
  it.each([
    ['a button', '<button id="t">Go</button>', true],
    ['text inside a button', '<button><span id="t">Go</span></button>', true],
    ['a link', '<a id="t" href="#x">More</a>', true],
    ['an element with the button role', '<div role="button" id="t">Card</div>', true],
    ['a submit input', '<input type="submit" id="t">', true],
    ['a reset input', '<input type="reset" id="t">', true],
    ['a text input', '<input type="text" id="t">', false],
    ['a text input on a clickable card', '<div role="button"><input type="text" id="t"></div>', true],
    ['plain text', '<p id="t">Hello</p>', false],
    ['a disabled button', '<button id="t" disabled>Go</button>', false],
    ['text inside a disabled button', '<button disabled><span id="t">Go</span></button>', false],
    ['an aria-disabled role button', '<div role="button" aria-disabled="true" id="t">Card</div>', false],
    ['a button in a [data-no-sound] area', '<div data-no-sound><button id="t">Key</button></div>', false],
    ['a [data-no-sound] button', '<button data-no-sound id="t">Key</button>', false],
  ])('%s: click sound %s', (_name, html, clicks) => {
    const playClick = vi.fn();
    useSoundStore.setState({ playClick });
    document.body.innerHTML = html;
    document.getElementById('t')!.click();
    expect(playClick).toHaveBeenCalledTimes(clicks ? 1 : 0);
  });

  it('is heard even when a screen stops the click from spreading', () => {
    const playClick = vi.fn();
    useSoundStore.setState({ playClick });
    document.body.innerHTML = '<div id="screen"><button id="t">Go</button></div>';
    document.getElementById('screen')!.addEventListener('click', (e) => e.stopPropagation(), true);
    document.getElementById('t')!.click();
    expect(playClick).toHaveBeenCalledTimes(1);
  });
});

describe('activity watcher', () => {
  it('hiding stops voice, countdown and every page media; showing restarts only shown autoplay videos', async () => {
    vi.useFakeTimers();
    const engine = installFakeAudioEngine(setAudioEngine);
    document.body.innerHTML = `
      <video id="loop" autoplay loop></video>
      <video id="clip"></video>
      <video id="hidden" autoplay hidden></video>
      <video id="none" autoplay style="display: none"></video>
      <audio id="audio" autoplay></audio>`;
    const media = [...document.querySelectorAll<HTMLMediaElement>('video, audio')];
    await Promise.all(media.map((m) => m.play()));
    const store = useSoundStore.getState();
    store.playCountdown(true);
    const voice = store.playVoice('standby_intro');
    await vi.advanceTimersByTimeAsync(0);
    expect(engine.sounds.filter((s) => s.playing)).toHaveLength(2); // countdown and voice

    setVisibility('hidden');
    await expect(voice).resolves.toBeUndefined();
    expect(useSoundStore.getState()).toMatchObject({ isAppActive: false, isVoicePlaying: false, activeCountdown: null });
    expect(engine.sounds.map((s) => s.state)).toEqual(['stopped', 'stopped']);
    expect(media.every((m) => m.paused)).toBe(true);

    const clip = document.getElementById('clip') as HTMLVideoElement;
    const refusing = vi.spyOn(document.getElementById('loop') as HTMLVideoElement, 'play');
    refusing.mockRejectedValueOnce(new DOMException('refused', 'NotAllowedError'));
    setVisibility('visible');
    expect(useSoundStore.getState().isAppActive).toBe(true);
    expect(refusing).toHaveBeenCalledTimes(1);
    refusing.mockRestore();
    setVisibility('hidden');
    setVisibility('visible');
    const playing = media.filter((m) => !m.paused).map((m) => m.id);
    expect(playing).toEqual(['loop']);
    expect(clip.paused).toBe(true);
    vi.useRealTimers();
  });
});

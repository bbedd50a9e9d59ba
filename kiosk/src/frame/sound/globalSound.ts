// The two frame-wide sound behaviours: the click on every button, and
// silencing the kiosk while it is hidden.

import { useSoundStore } from './soundStore';

const BUTTON_INPUT_TYPES = new Set(['button', 'submit', 'reset']);

function isButtonLike(element: Element): boolean {
  if (element instanceof HTMLInputElement) return BUTTON_INPUT_TYPES.has(element.type);
  return element.matches('button, a, [role="button"]');
}

function isDisabled(element: Element): boolean {
  return (
    (element as HTMLButtonElement).disabled === true ||
    element.matches(':disabled') || // also a control inside a disabled fieldset
    element.getAttribute('aria-disabled') === 'true'
  );
}

/** Whether a click on `target` makes the click sound: inside an enabled button-like element and not in a [data-no-sound] area. */
export function makesClickSound(target: EventTarget | null): boolean {
  const start = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  if (!start || start.closest('[data-no-sound]')) return false;
  for (let element: Element | null = start; element; element = element.parentElement) {
    if (isButtonLike(element)) return !isDisabled(element);
  }
  return false;
}

function isShown(element: HTMLElement): boolean {
  return !element.hidden && getComputedStyle(element).display !== 'none';
}

/**
 * The kiosk went to the background (`visible` false) or came back. Hidden: the
 * store goes inactive (stopping voice and countdown) and every video and audio
 * element of the page pauses. Visible: the store is active again and every
 * shown autoplay video plays again; refusals are ignored.
 */
export function setAppVisible(visible: boolean, root: ParentNode = document): void {
  useSoundStore.getState().setIsAppActive(visible);
  if (!visible) {
    for (const media of root.querySelectorAll<HTMLMediaElement>('video, audio')) media.pause();
    return;
  }
  for (const video of root.querySelectorAll<HTMLVideoElement>('video')) {
    if (video.autoplay && isShown(video)) video.play().catch(() => {});
  }
}

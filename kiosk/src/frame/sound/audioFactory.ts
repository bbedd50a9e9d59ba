// Every audio player of the sound code (effects, voice, music) is made here,
// so that tests can hand out players they control.

export type AudioFactory = () => HTMLAudioElement;

const createDefault: AudioFactory = () => new Audio();
let factory: AudioFactory = createDefault;

/** A new, empty audio player (not attached to the page). */
export function createAudio(): HTMLAudioElement {
  return factory();
}

/** For tests: make players with `create` instead, or again with the engine when null. */
export function setAudioFactory(create: AudioFactory | null): void {
  factory = create ?? createDefault;
}

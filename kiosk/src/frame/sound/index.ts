export { useSoundStore, DEFAULT_VOLUME, SOUND_STORAGE_KEY } from './soundStore';
export type { SoundStore } from './soundStore';
export { useRepeatingVoice } from './useRepeatingVoice';
export { useMusic, MUSIC_DUCKING } from './useMusic';
export { GlobalSoundHandler } from './GlobalSoundHandler';
export { makesClickSound, setAppVisible } from './globalSound';
export {
  MUSIC_STANDBY, MUSIC_WORKING, EFFECT_CLICK, EFFECT_SHUTTER, EFFECT_COUNTDOWN, EFFECT_COUNTDOWN_LONG,
  VOICE_PROMPTS, voicePath,
} from './soundFiles';
export type { VoicePrompt } from './soundFiles';

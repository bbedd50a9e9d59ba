// The kiosk's sound files, served root-relative from the interface's archive.

export const MUSIC_STANDBY = '/sound/Bgm_2.mp3';
/** Music while the kiosk works (photo smoothing, measuring, personal colour, fitting, video, style suggestion). */
export const MUSIC_WORKING = '/sound/Bgm_3.mp3';

export const EFFECT_CLICK = '/sound/ButtonClick.mp3';
export const EFFECT_SHUTTER = '/sound/camera-shutter.mp3';
/** Countdown shorter than five seconds. */
export const EFFECT_COUNTDOWN = '/sound/countdown.mp3';
export const EFFECT_COUNTDOWN_LONG = '/sound/countdown_5s.mp3';

/** Voice prompts; every language folder holds each of them. */
export const VOICE_PROMPTS = [
  'camera_raise_hand', 'capture_start', 'continue_tap_below',
  'count_1', 'count_2', 'count_3', 'count_4', 'count_5',
  'face_filter_processing', 'fitting_completed', 'fitting_in_progress', 'home_press_start',
  'measure_input_guide', 'measure_result_ready', 'personal_color_analyzing', 'personal_color_result_ready',
  'selection_choose_outfit', 'selection_start_fitting', 'standby_intro',
  'style_suggestion_generating', 'style_suggestion_result_ready', 'video_generating', 'video_ready',
] as const;

export type VoicePrompt = (typeof VOICE_PROMPTS)[number];

export function voicePath(languageFolder: string, prompt: VoicePrompt): string {
  return `/sound/voice/${languageFolder}/${prompt}.mp3`;
}

// The fitting video on the result screen: what a tap on the video button does,
// and the one video request at a time with its progress and error. The
// screen's own state (generating, showing, mode) stays the screen's: the
// request reaches it through the accessor it is started with, so that its end
// acts on the screen as it is then.

import { create } from 'zustand';
import { expectedTimeCurve, startProgress, type ProgressCurve } from '../../../frame/progress/progressCurve';
import { useSoundStore } from '../../../frame/sound/soundStore';
import { useSettingsStore } from '../../../frame/stores/settingsStore';
import { useFittingSession } from '../../session/fittingSession';
import type { ResultScreenState } from '../resultScreenContext';
import type { ViewMode } from '../viewRules';
import { requestFittingVideo } from './videoClient';

/** The estimate of a video expected in 15 s: 20 % after 1.8 s, 50 % after 5.76 s, 80 % after 11.7 s, 95 % after 17.82 s. */
export const VIDEO_PROGRESS: ProgressCurve = expectedTimeCurve(15_000);

export interface VideoButtonInput {
  resultImage: string | null;
  jobCode: string | null;
  videoUrl: string | null;
  mode: ViewMode;
  showing: boolean;
  generating: boolean;
}

/** The video plays over the fitted picture. */
export const videoPlays = ({ mode, showing, videoUrl }: Pick<VideoButtonInput, 'mode' | 'showing' | 'videoUrl'>): boolean =>
  mode === 'result' && showing && Boolean(videoUrl);

/** The button works only on the fitted picture, and not while a video is being made. */
export const videoButtonEnabled = ({ mode, generating }: Pick<VideoButtonInput, 'mode' | 'generating'>): boolean =>
  mode === 'result' && !generating;

export type VideoButtonFace = 'spinner' | 'pause' | 'play';

export function videoButtonFace(input: VideoButtonInput): VideoButtonFace {
  if (input.generating) return 'spinner';
  return videoPlays(input) ? 'pause' : 'play';
}

/** What a tap does: nothing without a fitted picture and a job code; hide or show a video already made; else make one. */
export function videoPress(input: VideoButtonInput): 'none' | 'hide' | 'show' | 'generate' {
  if (!input.resultImage || !input.jobCode) return 'none';
  if (input.videoUrl) return videoPlays(input) ? 'hide' : 'show';
  return 'generate';
}

interface VideoState {
  progress: number;
  /** A refusal key or a failure's text, shown in the error dialog; null when none. */
  error: string | null;
}

export const useVideoState = create<VideoState>()(() => ({ progress: 0, error: null }));

export const clearVideoError = (): void => useVideoState.setState({ error: null });

/** The request in flight: ends it and its ticker. */
let inFlight: { abort: AbortController; stopTicker: () => void } | null = null;

/** Drops the request in flight (the screen is left): its end changes nothing. */
export function dropVideoRequest(): void {
  if (!inFlight) return;
  inFlight.stopTicker();
  inFlight.abort.abort();
  inFlight = null;
  useSoundStore.getState().stopVoice(['video_generating']);
}

/** How many video progress stages are mounted. */
let stagesShown = 0;

/**
 * A video progress stage is shown; returns its going away. The request in
 * flight is dropped when the last stage goes and none is back by the end of
 * the task: a stage mounted again at once (the development build mounts every
 * component twice) keeps the request, a screen that was left does not.
 */
export function showVideoStage(): () => void {
  stagesShown += 1;
  return () => {
    stagesShown -= 1;
    queueMicrotask(() => {
      if (stagesShown === 0) dropVideoRequest();
    });
  };
}

/**
 * A tap on the video button. `screen` gives the result screen's state as it is
 * when called (also when the request ends).
 */
export async function pressVideoButton(screen: () => ResultScreenState, request = requestFittingVideo): Promise<void> {
  const now = screen();
  const input: VideoButtonInput = {
    resultImage: now.outfit.resultImage,
    jobCode: now.jobCode,
    videoUrl: now.outfit.videoUrl,
    mode: now.view.mode,
    showing: now.view.videoShowing,
    generating: now.videoGenerating,
  };
  if (now.videoGenerating || inFlight) return;
  const press = videoPress(input);
  if (press === 'none') return;
  if (press !== 'generate') {
    now.setMode('result');
    now.setVideoShowing(press === 'show');
    return;
  }

  dropVideoRequest();
  const abort = new AbortController();
  const current = { abort, stopTicker: startProgress(VIDEO_PROGRESS, (progress) => useVideoState.setState({ progress })) };
  inFlight = current;
  now.setVideoGenerating(true);
  useFittingSession.getState().setVideoUrl(null);
  useVideoState.setState({ error: null });
  const sound = useSoundStore.getState();
  void sound.playVoice('video_generating');

  let outcome;
  try {
    outcome = await request({
      imageUrl: input.resultImage!,
      jobCode: input.jobCode!,
      highQuality: useSettingsStore.getState().highQualityImages,
      signal: abort.signal,
    });
  } catch {
    return; // dropped: the screen was left
  }
  if (inFlight !== current) return;
  inFlight = null;
  current.stopTicker();
  const later = screen();
  if (outcome.videoUrl !== undefined) {
    useFittingSession.getState().setVideoUrl(outcome.videoUrl);
    useVideoState.setState({ progress: 100 });
    later.setMode('result');
    later.setVideoShowing(true);
    void sound.playVoice('video_ready');
  } else {
    sound.stopVoice(['video_generating']);
    useVideoState.setState({ error: outcome.error });
  }
  later.setVideoGenerating(false);
}

// The style suggestion overlay of the result screen: the AI recommend button's
// rule, the three looks asked for with an estimated progress, and the pictures
// taken over into the fitting session once all three requests have ended.
// One generation at a time; closing the overlay or leaving the screen drops
// it, and whatever it brings afterwards is ignored.

import { create } from 'zustand';
import { useSoundStore } from '../../../frame/sound/soundStore';
import { useFittingSession } from '../../session/fittingSession';
import { garmentAddress } from '../../session/garmentRef';
import type { ResultScreenState } from '../resultScreenContext';
import { startProgress, type ProgressCurve } from '../../../frame/progress/progressCurve';
import { requestStyleLooks, type StyleInputs } from './styleLooks';

/** 20 % after 1.5 s, 50 % after 4.8 s, 80 % after 9.6 s, 95 % after about 16 s. */
export const STYLE_PROGRESS: ProgressCurve = {
  tickMs: 150,
  step: 1.15,
  bands: [
    [20, 1.8],
    [50, 1.2],
    [80, 0.8],
  ],
  finalFactor: 0.3,
};

/** From the pictures' arrival (progress 100) to their showing. */
export const TAKE_OVER_DELAY_MS = 300;

export const MISSING_GARMENT_LOG = '[StyleSuggestion] Missing garment image, skipping request';

export type StyleOverlayStatus = 'idle' | 'loading' | 'error';

interface StyleOverlayState {
  status: StyleOverlayStatus;
  progress: number;
  /** A message key. */
  error: string | null;
}

export const useStyleOverlay = create<StyleOverlayState>()(() => ({ status: 'idle', progress: 0, error: null }));

/** The inputs of the looks, from the screen as it is when the overlay opens. */
export function styleInputs(screen: ResultScreenState): StyleInputs {
  return {
    garmentPicture: screen.garmentPicture,
    modelPicture: screen.outfit.resultImage || garmentAddress(screen.outfit.userImage),
    sessionId: screen.jobCode ?? '',
  };
}

/** The AI recommend button: off while a video is made; without a suggestion, also without a garment or while the result loads. */
export function recommendEnabled(screen: Pick<ResultScreenState, 'videoGenerating' | 'garmentPicture' | 'resultLoading' | 'outfit'>): boolean {
  if (screen.videoGenerating) return false;
  if (screen.outfit.styleSuggestionUrl) return true;
  return screen.garmentPicture.trim() !== '' && !screen.resultLoading;
}

/** The generation in flight: ends its request, ticker and pending take-over. */
let current: { abort: AbortController; stopTicker: () => void; takeOver?: ReturnType<typeof setTimeout> } | null = null;

function dropGeneration(): void {
  if (!current) return;
  current.stopTicker();
  current.abort.abort();
  if (current.takeOver !== undefined) clearTimeout(current.takeOver);
  current = null;
}

/** Closes the overlay (its CLOSE, or the screen left); a generation still running is dropped. */
export function closeStyleOverlay(): void {
  dropGeneration();
  useStyleOverlay.setState({ status: 'idle', progress: 0, error: null });
}

/** Shows the suggestions in mode "recommend", with the one on show in the address. */
function showRecommend(screen: ResultScreenState, picture: string): void {
  screen.setMode('recommend');
  screen.setAddressParams({ styleSuggestionUrl: picture });
}

/**
 * Opens the overlay and makes the three looks anew (the AI recommend button
 * without a suggestion, and RETRY in mode "recommend").
 */
export async function generateStyleLooks(screen: () => ResultScreenState, request = requestStyleLooks): Promise<void> {
  dropGeneration();
  const inputs = styleInputs(screen());
  if (!inputs.garmentPicture.trim()) {
    console.warn(MISSING_GARMENT_LOG);
    useStyleOverlay.setState({ status: 'error', progress: 0, error: 'AI_RECOMMEND_FAILED_DESC' });
    return;
  }
  const abort = new AbortController();
  const mine: NonNullable<typeof current> = {
    abort,
    stopTicker: startProgress(STYLE_PROGRESS, (progress) => useStyleOverlay.setState({ progress })),
  };
  current = mine;
  useStyleOverlay.setState({ status: 'loading', error: null });

  const { pictures, answers } = await request(inputs, abort.signal);
  if (current !== mine) return;
  mine.stopTicker();
  if (pictures.length === 0) {
    current = null;
    console.error('[StyleSuggestion] All generations failed:', answers);
    useStyleOverlay.setState({ status: 'error', error: 'AI_RECOMMEND_FAILED_DESC' });
    return;
  }
  useStyleOverlay.setState({ progress: 100 });
  mine.takeOver = setTimeout(() => {
    if (current !== mine) return;
    current = null;
    void useSoundStore.getState().playVoice('style_suggestion_result_ready');
    const session = useFittingSession.getState();
    session.setStyleSuggestionUrls(pictures);
    session.setStyleSuggestionUrl(pictures[0]!);
    useStyleOverlay.setState({ status: 'idle', progress: 0, error: null });
    showRecommend(screen(), pictures[0]!);
  }, TAKE_OVER_DELAY_MS);
}

/** A tap on AI recommend: a suggestion already made is shown at once; otherwise the looks are made. */
export function pressRecommend(screen: () => ResultScreenState, request = requestStyleLooks): void {
  const now = screen();
  if (!recommendEnabled(now)) return;
  const shown = now.outfit.styleSuggestionUrl;
  if (shown) showRecommend(now, shown);
  else void generateStyleLooks(screen, request);
}

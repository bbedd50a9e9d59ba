// What the result screen shares with the pieces mounted into it (the video
// and the style suggestions): the view, the picture on the stage, and the
// ways to change them.

import { createContext, useContext, type ComponentType } from 'react';
import type { ResultOutfit, ResultView, ViewMode } from './viewRules';

export interface ResultScreenState {
  outfit: ResultOutfit;
  view: ResultView;
  /** The job code: the address's `resultId`, else the session's. */
  jobCode: string | null;
  /** The fitted picture is held. */
  hasResult: boolean;
  /** The job is being loaded from the back end. */
  resultLoading: boolean;
  /** Address of the picture on the stage; empty when there is none. */
  stagePicture: string;
  /** The address of the garment the style suggestions are built around; empty when there is none. */
  garmentPicture: string;
  videoGenerating: boolean;
  setVideoGenerating(generating: boolean): void;
  setVideoShowing(showing: boolean): void;
  /** Changes the view mode (closing the foot panel; "recommend" collapses the thumbnails). */
  setMode(mode: ViewMode): void;
  /** Sets (text) or removes (null) parameters of the screen's address, replacing it (no new history entry). */
  setAddressParams(changes: Record<string, string | null>): void;
}

export const ResultScreenContext = createContext<ResultScreenState | null>(null);

/** The result screen's state, for a piece mounted into it. */
export function useResultScreen(): ResultScreenState {
  const state = useContext(ResultScreenContext);
  if (!state) throw new Error('useResultScreen is used outside the result screen');
  return state;
}

/**
 * Pieces mounted into the result screen; each reads `useResultScreen`. A
 * missing piece leaves its place empty.
 */
export interface ResultExtras {
  /** Over the stage picture in mode "result" while the video shows; also in the full-screen view. */
  VideoLayer?: ComponentType<{ fullScreen: boolean }>;
  /** In place of the stage picture while a video is being generated. */
  VideoProgress?: ComponentType;
  /** Round buttons of the button column, in every mode but "recommend". */
  VideoButton?: ComponentType;
  RecommendButton?: ComponentType;
  /** Over the stage: the style suggestion overlay. */
  StyleOverlay?: ComponentType;
  /** In mode "recommend", over the stage and in the full-screen view: paging and regenerate. */
  RecommendControls?: ComponentType<{ fullScreen: boolean }>;
  /** Dialogs of the pieces (the video's error). */
  Dialogs?: ComponentType;
}

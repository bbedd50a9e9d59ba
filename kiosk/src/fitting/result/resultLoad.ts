// Bringing a finished fitting back when the screen is opened with a job code
// whose picture the session does not hold (after a reload, or on return from
// a screen that reset it): the job is loaded from the back end and fills what
// the session lacks.

import { useEffect, useState } from 'react';
import { usePersonalColorStore } from '../../analysis/personalColor/personalColorStore';
import { failureText } from '../../frame/stores/authStore';
import type { FittingResult, VirtualFittingApi } from '../job/virtualFittingApi';
import { useFittingSession } from '../session/fittingSession';
import { accessoryList } from '../session/garmentRef';

export const RESULT_NOT_FOUND = 'Result not found';
export const RESULT_LOAD_FAILED = 'Failed to load result';
/** A load that has not answered by then is given up, so the stage never waits for ever. */
export const RESULT_LOAD_TIMEOUT_MS = 30_000;

/** A load that failed, for the job code it was made for. */
export interface LoadError {
  jobCode: string;
  message: string;
}

export type ResultLoader = Pick<VirtualFittingApi, 'loadResult'>;

/**
 * Fills the session from a loaded job that has a picture. The model picture,
 * garments and measurements are taken only where the session has none. The
 * style suggestion becomes the job's, unless the address named one to show
 * (`shownSuggestion`), which stays.
 */
export function applyLoadedResult(result: FittingResult & { resultImageUrl: string }, shownSuggestion: string | null): void {
  const session = useFittingSession.getState();
  if (!session.userImage && result.userImage) session.setUserImage(result.userImage);
  // Garments first: setting one drops the style suggestions, which are set below.
  if (!session.selectedTop && result.selectedTop) session.setSelectedTop(result.selectedTop);
  if (!session.selectedBottom && result.selectedBottom) session.setSelectedBottom(result.selectedBottom);
  if (accessoryList(session.selectedItem).length === 0 && result.selectedItem.length > 0) session.setSelectedItem(result.selectedItem);
  if (!session.measurements && result.measurements) session.setMeasurements(result.measurements);
  if (result.videoUrl) session.setVideoUrl(result.videoUrl);
  if (result.personalColorCardUrl) usePersonalColorStore.getState().setPersonalColorCardUrl(result.personalColorCardUrl);

  if (shownSuggestion) {
    const { styleSuggestionUrls } = useFittingSession.getState();
    session.setStyleSuggestionUrl(shownSuggestion);
    if (!styleSuggestionUrls.includes(shownSuggestion)) session.setStyleSuggestionUrls([shownSuggestion]);
  } else {
    session.setStyleSuggestionUrl(result.styleSuggestionUrl);
    session.setStyleSuggestionUrls(result.styleSuggestionUrl ? [result.styleSuggestionUrl] : []);
  }
  session.setResultImage(result.resultImageUrl);
}

/** A style suggestion named by the address becomes the one on show, and the whole list when there is none. */
function showSuggestion(url: string): void {
  const session = useFittingSession.getState();
  session.setStyleSuggestionUrl(url);
  if (session.styleSuggestionUrls.length === 0) session.setStyleSuggestionUrls([url]);
}

export interface ResultLoadOptions {
  /** The `resultId` address parameter. */
  jobCodeParam: string | null;
  /** The `styleSuggestionUrl` address parameter. */
  suggestionParam: string | null;
  api: ResultLoader;
  /** Called when a loaded job brings its video. */
  onVideo: () => void;
}

/**
 * Takes the address's job code and style suggestion into the session, and
 * loads the job while its picture is missing. The load is dropped when the
 * screen is left or the job code changes. Returns the failure of the last load.
 */
export function useResultLoad({ jobCodeParam, suggestionParam, api, onVideo }: ResultLoadOptions): LoadError | null {
  const resultImage = useFittingSession((s) => s.resultImage);
  const [loadError, setLoadError] = useState<LoadError | null>(null);

  useEffect(() => {
    // The job code first: another code than the held one drops the held suggestions, and the
    // held picture, which belongs to that other job.
    if (jobCodeParam) {
      const session = useFittingSession.getState();
      if (session.resultId && session.resultId !== jobCodeParam && session.resultImage) session.setResultImage(null);
      session.setResultId(jobCodeParam);
    }
    if (suggestionParam) showSuggestion(suggestionParam);
    if (!jobCodeParam || useFittingSession.getState().resultImage) return;

    const controller = new AbortController();
    const fail = (message: string) => {
      if (!controller.signal.aborted) setLoadError({ jobCode: jobCodeParam, message });
    };
    const giveUp = setTimeout(() => {
      console.error('[Result] Failed to load fitting result:', new Error(`no answer in ${RESULT_LOAD_TIMEOUT_MS} ms`));
      fail(RESULT_LOAD_FAILED);
      controller.abort();
    }, RESULT_LOAD_TIMEOUT_MS);
    api
      .loadResult(jobCodeParam, controller.signal)
      .then(
        (result) => {
          if (controller.signal.aborted) return;
          if (!result?.resultImageUrl) return fail(RESULT_NOT_FOUND);
          setLoadError(null);
          applyLoadedResult({ ...result, resultImageUrl: result.resultImageUrl }, suggestionParam);
          if (result.videoUrl) onVideo();
        },
        (error: unknown) => {
          if (controller.signal.aborted) return;
          console.error('[Result] Failed to load fitting result:', error);
          fail(failureText(error) || RESULT_LOAD_FAILED);
        },
      )
      .finally(() => clearTimeout(giveUp));
    return () => {
      clearTimeout(giveUp);
      controller.abort();
    };
    // The suggestion and the callbacks are read when the job code or the picture changes, not followed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [jobCodeParam, resultImage]);

  return loadError;
}

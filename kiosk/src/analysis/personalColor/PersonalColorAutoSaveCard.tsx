// Saves the held analysis's card in the background, for the screens the
// shopper visits after the analysis (measurement, fitting): whenever a result
// and its id are held and no card has been saved, the card is drawn off
// screen and saved; a failure is retried after a short pause, at most three
// times per analysis.

import { useEffect, useState } from 'react';
import { saveCardFor } from './cardSaving';
import { usePersonalColorStore } from './personalColorStore';
import { useCardDrawer } from './useCardDrawer';

/** Pause after the pictures are in, and between attempts. */
export const AUTO_SAVE_PAUSE_MS = 300;
export const AUTO_SAVE_RETRIES = 3;

// Failed attempts per analysis id, for the life of the page.
const failures = new Map<string, number>();

/** `jobFittingId`: the fitting job the card belongs to, when the screen shows one. */
export function PersonalColorAutoSaveCard({ jobFittingId }: { jobFittingId?: string | null }) {
  const analysis = usePersonalColorStore((s) => s.analysisResult);
  const analysisId = usePersonalColorStore((s) => s.analysisId);
  const cardUrl = usePersonalColorStore((s) => s.personalColorCardUrl);
  const picture = usePersonalColorStore((s) => s.originalImage);
  const wanted = analysis !== null && analysisId !== null && cardUrl === null;
  const { card, draw, picturesReady } = useCardDrawer(wanted ? analysis : null, picture);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!wanted || !picturesReady || (failures.get(analysisId) ?? 0) > AUTO_SAVE_RETRIES) return;
    let current = true;
    const timer = setTimeout(() => {
      saveCardFor(analysisId, draw, jobFittingId).catch((error: unknown) => {
        console.error('[PersonalColorAutoSaveCard] Card save failed:', error);
        failures.set(analysisId, (failures.get(analysisId) ?? 0) + 1);
        if (current) setAttempt((n) => n + 1);
      });
    }, AUTO_SAVE_PAUSE_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [wanted, picturesReady, analysisId, draw, attempt, jobFittingId]);

  return wanted ? card : null;
}

// Saving the printable card, drawn as a PNG (cardDrawing.ts), on the back end. One
// save per analysis runs at a time: a second request for the same analysis
// shares the first, and an analysis whose card is already saved is not saved
// again.

import { saveCardImage } from './personalColorService';
import { usePersonalColorStore } from './personalColorStore';

const saving = new Map<string, Promise<string>>();

/**
 * Saves the card of analysis `analysisId`, drawn by `draw`, and records its
 * address as the held card when that analysis is still the held one. The card
 * is linked to the fitting job `jobFittingId` when given, else to the job the
 * analysis is linked to.
 * Fulfilled with the address; fails when the card cannot be drawn or saved.
 */
export function saveCardFor(analysisId: string, draw: () => Promise<string>, jobFittingId?: string | null): Promise<string> {
  const held = usePersonalColorStore.getState();
  if (held.analysisId === analysisId && held.personalColorCardUrl) return Promise.resolve(held.personalColorCardUrl);
  const running = saving.get(analysisId);
  if (running) return running;
  const job = (async () => {
    const png = await draw();
    const url = await saveCardImage(png, analysisId, jobFittingId || usePersonalColorStore.getState().jobFittingId);
    const store = usePersonalColorStore.getState();
    if (store.analysisId === analysisId) store.setPersonalColorCardUrl(url);
    return url;
  })().finally(() => saving.delete(analysisId));
  saving.set(analysisId, job);
  return job;
}

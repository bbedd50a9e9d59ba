// Turning the printable card into a PNG and saving it on the back end. One
// save per analysis runs at a time: a second request for the same analysis
// shares the first, and an analysis whose card is already saved is not saved
// again.

import { toPng } from 'html-to-image';
import { saveCardImage } from './personalColorService';
import { usePersonalColorStore } from './personalColorStore';

/** Pause before drawing, so that the card's pictures have been laid out. */
export const DRAW_DELAY_MS = 500;
/** The card is drawn at twice its size: 2,160 pixels wide. */
export const CARD_PIXEL_RATIO = 2;
/** Stands in for any picture of the card that fails to load: one transparent pixel. */
export const ONE_PIXEL =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
export const NO_CARD_DATA = 'toPng returned invalid canvas data';

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Most drawings made of one card. The kiosk's web engine draws the card's
 * pictures only once it has decoded them for an earlier drawing, so the first
 * drawing can come out without them; the card is drawn again until two
 * drawings in a row agree.
 */
export const MAX_DRAWINGS = 4;

/** The card element as a PNG data URL; fails with `NO_CARD_DATA` when the drawing holds no picture. */
export async function drawCard(card: HTMLElement): Promise<string> {
  await wait(DRAW_DELAY_MS);
  const options = { pixelRatio: CARD_PIXEL_RATIO, backgroundColor: '#ffffff', skipFonts: true, imagePlaceholder: ONE_PIXEL };
  let png = await toPng(card, options);
  for (let drawn = 1; drawn < MAX_DRAWINGS; drawn++) {
    const again = await toPng(card, options);
    if (again === png) break;
    png = again;
  }
  if (!/^data:image\/png;base64,./.test(png)) throw new Error(NO_CARD_DATA);
  return png;
}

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

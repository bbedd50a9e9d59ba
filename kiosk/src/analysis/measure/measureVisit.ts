// The visit as the measurement screen finds and leaves it: restoring the
// selection snapshot after a reload, the gender and height the shopper
// entered, and the snapshot written again on every change.

import { isSessionEmpty, snapshotOf, SNAPSHOT_FIELDS } from '../../fitting/selection/restoreSelection';
import { useFittingSession, type FittingSession } from '../../fitting/session/fittingSession';
import { garmentAddress } from '../../fitting/session/garmentRef';
import {
  readCapturedImages,
  readSelectionSnapshot,
  writeSelectionSnapshot,
  type SelectionSnapshot,
} from '../../fitting/session/selectionSnapshot';

export type Gender = 'female' | 'male';

export const MIN_HEIGHT_CM = 140;
export const MAX_HEIGHT_CM = 200;
export const DEFAULT_HEIGHT_CM = 160;
export const DEFAULT_GENDER: Gender = 'female';

/** Every height the picker offers, in whole centimetres. */
export const HEIGHT_CHOICES: readonly number[] = Array.from(
  { length: MAX_HEIGHT_CM - MIN_HEIGHT_CM + 1 },
  (_, i) => MIN_HEIGHT_CM + i,
);

export interface BodyInput {
  gender: Gender;
  height: number;
}

/** A remembered height when it is one the picker offers, else the default. */
export function heightOrDefault(value: unknown): number {
  return typeof value === 'number' && HEIGHT_CHOICES.includes(value) ? value : DEFAULT_HEIGHT_CM;
}

/** The photo to measure: the front photo, else the model picture; a record gives its `url`. */
export function frontPhoto(session: Pick<FittingSession, 'frontUserImage' | 'userImage'>): string {
  return garmentAddress(session.frontUserImage) || garmentAddress(session.userImage);
}

/**
 * Restores what a reload lost. Into a session without any photo or garment,
 * the snapshot's pictures and garments come back (addresses from local
 * storage, photos from the image database); measurements and raw results come
 * back whenever the session lacks them. Gives the remembered gender and height.
 */
export async function restoreMeasureVisit(getSession: () => FittingSession = useFittingSession.getState): Promise<BodyInput> {
  const local = readSelectionSnapshot();
  if (isSessionEmpty(getSession())) {
    const captured = await readCapturedImages();
    // The shopper may have taken a photo meanwhile: restoring never overwrites.
    if (isSessionEmpty(getSession())) {
      const session = getSession();
      const pick = (slot: 'pose' | 'frontUserImage' | 'sideUserImage' | 'top' | 'bottom') =>
        local?.[slot] ?? captured?.[slot] ?? null;
      if (pick('pose')) session.setUserImage(pick('pose'));
      if (pick('frontUserImage')) session.setFrontUserImage(pick('frontUserImage'));
      if (pick('sideUserImage')) session.setSideUserImage(pick('sideUserImage'));
      if (pick('top')) session.setSelectedTop(pick('top'));
      if (pick('bottom')) session.setSelectedBottom(pick('bottom'));
      const items = [...(local?.items ?? []), ...(captured?.items ?? [])];
      if (items.length > 0) session.setSelectedItem(items);
    }
  }
  if (local) {
    const session = getSession();
    if (!session.measurements && local.measurements) session.setMeasurements(local.measurements);
    if (!session.rawResults && local.rawResults) session.setRawResults(local.rawResults);
    if (!session.sideRawResults && local.sideRawResults) session.setSideRawResults(local.sideRawResults);
  }
  return { gender: local?.gender ?? DEFAULT_GENDER, height: heightOrDefault(local?.height) };
}

/** The snapshot of the session with the entered gender and height. */
export function measureSnapshot(session: FittingSession, input: BodyInput): SelectionSnapshot {
  return { ...snapshotOf(session), gender: input.gender, height: input.height };
}

/** Writes the snapshot now and again on every change of a saved session field; returns the stop function. */
export function keepSnapshot(input: BodyInput): () => void {
  void writeSelectionSnapshot(measureSnapshot(useFittingSession.getState(), input));
  return useFittingSession.subscribe((session, previous) => {
    if (SNAPSHOT_FIELDS.some((field) => session[field] !== previous[field])) {
      void writeSelectionSnapshot(measureSnapshot(session, input));
    }
  });
}

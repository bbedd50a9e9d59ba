// Bringing the outfit back when the selection screen is entered, and keeping
// the snapshot and the address in step with it afterwards.
//
// Restoring reads the selection snapshot only into an empty session (after a
// reload), then applies the address parameters `pose`, `top`, `bottom` and
// `items`. A parameter names a garment by address or by catalogue id; an id
// that neither the snapshot nor the catalogue knows stays as a bare address.
// The address in turn only ever carries catalogue ids: photos taken on the
// kiosk and bare addresses stay out of it.

import type { FittingSession, FittingSessionData } from '../session/fittingSession';
import {
  accessoryList,
  garmentAddress,
  garmentCatalogueId,
  isSamePicture,
  type GarmentRecord,
  type GarmentRef,
} from '../session/garmentRef';
import type { CapturedImages, SelectionSnapshot } from '../session/selectionSnapshot';
import { MAX_ACCESSORIES, SAMPLE_SIDE, frontPicture, isSamplePerson } from './pendingChoice';

export interface RestoreSources {
  /** The local half of the snapshot, or null. */
  readSnapshot(): SelectionSnapshot | null;
  /** The photos of the snapshot, or null. */
  readCaptured(): Promise<CapturedImages | null>;
  /** The catalogue garment with this id, or null. */
  findById(id: string): Promise<GarmentRecord | null>;
}

type Session = FittingSession;

const VISIT_FIELDS = ['userImage', 'frontUserImage', 'sideUserImage', 'selectedTop', 'selectedBottom', 'selectedItem'] as const;

/** Whether the session holds no picture and no garment. */
export function isSessionEmpty(session: Pick<FittingSessionData, (typeof VISIT_FIELDS)[number]>): boolean {
  return VISIT_FIELDS.every((field) => {
    const value = session[field];
    return value === null || (Array.isArray(value) && value.length === 0);
  });
}

const isBareAddress = (value: string): boolean => value.startsWith('http') || value.startsWith('/') || value.startsWith('data:');

/** A parameter's garment: a stored one with that address or id, a bare address, or the catalogue's match by id. */
export async function resolveGarment(
  value: string,
  stored: readonly (GarmentRef | null)[],
  findById: RestoreSources['findById'],
): Promise<GarmentRef> {
  const known = stored.find((ref) => ref !== null && (garmentAddress(ref) === value || garmentCatalogueId(ref) === value));
  if (known) return known;
  if (isBareAddress(value)) return value;
  return (await findById(value)) ?? value;
}

interface StoredValues {
  pose: GarmentRef | null;
  top: GarmentRef | null;
  bottom: GarmentRef | null;
  items: GarmentRef[];
}

/**
 * Restores the outfit on entry: the snapshot into an empty session, then the
 * address parameters of `search`. Settles when restoring has ended; until
 * then the screen must not write the snapshot back.
 *
 * Restoring keeps what the shopper chose: the snapshot's measurements come
 * back once the model picture they belong to is set again (setting the
 * picture alone would drop them), accessory photos from the snapshot stay
 * besides the catalogue accessories of the address, and the sizes in force
 * are those the restored top and bottom carry.
 */
export async function restoreSelection(getSession: () => Session, search: string, sources: RestoreSources): Promise<void> {
  const stored: StoredValues = { pose: null, top: null, bottom: null, items: [] };
  let captured: CapturedImages | null = null;
  let snapshot: SelectionSnapshot | null = null;

  if (isSessionEmpty(getSession())) {
    snapshot = sources.readSnapshot();
    if (snapshot) {
      Object.assign(stored, { pose: snapshot.pose, top: snapshot.top, bottom: snapshot.bottom, items: snapshot.items });
      const session = getSession();
      if (snapshot.frontUserImage) session.setFrontUserImage(snapshot.frontUserImage);
      if (snapshot.sideUserImage) session.setSideUserImage(snapshot.sideUserImage);
      session.setMeasurements(snapshot.measurements);
      session.setRawResults(snapshot.rawResults);
      session.setSideRawResults(snapshot.sideRawResults);
    }
    captured = await sources.readCaptured();
    if (captured) {
      const session = getSession();
      if (captured.pose) session.setUserImage(captured.pose);
      const front = captured.frontUserImage ?? captured.pose;
      if (front) session.setFrontUserImage(front);
      if (captured.sideUserImage) session.setSideUserImage(captured.sideUserImage);
      if (captured.top) session.setSelectedTop(captured.top);
      if (captured.bottom) session.setSelectedBottom(captured.bottom);
      if (captured.items.length > 0) session.setSelectedItem(captured.items);
    }
  } else {
    // Nothing to read: the parameters are matched against what the session holds.
    const session = getSession();
    Object.assign(stored, {
      pose: session.userImage,
      top: session.selectedTop,
      bottom: session.selectedBottom,
      items: accessoryList(session.selectedItem),
    });
  }

  const query = new URLSearchParams(search);
  const resolve = (value: string, candidates: readonly (GarmentRef | null)[]) => resolveGarment(value, candidates, sources.findById);

  const pose = query.get('pose');
  if (pose) {
    const ref = await resolve(pose, [stored.pose]);
    const session = getSession();
    session.setUserImage(ref);
    session.setFrontUserImage(frontPicture(ref));
    if (isSamplePerson(ref)) session.setSideUserImage(SAMPLE_SIDE);
    else if (garmentAddress(stored.pose) !== garmentAddress(ref)) session.setSideUserImage(null);
  } else if (stored.pose) {
    const session = getSession();
    session.setUserImage(stored.pose);
    session.setFrontUserImage(frontPicture(stored.pose));
  }

  for (const slot of ['top', 'bottom'] as const) {
    const value = query.get(slot);
    const ref = value ? await resolve(value, [stored[slot]]) : stored[slot];
    if (ref) {
      const session = getSession();
      if (slot === 'top') session.setSelectedTop(ref);
      else session.setSelectedBottom(ref);
    }
  }
  // The sizes in force are those the restored garments carry.
  const sizeOf = (ref: GarmentRef | null) => (ref && typeof ref === 'object' && typeof ref.size === 'string' && ref.size ? ref.size : null);
  const topSize = sizeOf(getSession().selectedTop);
  if (topSize) getSession().setSelectedTopSize(topSize);
  const bottomSize = sizeOf(getSession().selectedBottom);
  if (bottomSize) getSession().setSelectedBottomSize(bottomSize);

  const itemsParam = query.get('items');
  let items: GarmentRef[] = stored.items;
  if (itemsParam !== null) {
    items = [];
    for (const value of itemsParam.split(',').filter((part) => part !== '')) items.push(await resolve(value, stored.items));
  }
  const photos = captured?.items ?? [];
  const outfitItems = [...items, ...photos.filter((photo) => !items.includes(photo))].slice(0, MAX_ACCESSORIES);
  if (items.length > 0) getSession().setSelectedItem(outfitItems);

  // Measurements belong to the picture they were taken of: bring them back when it is the model picture again.
  const measuredPose = captured?.pose ?? snapshot?.pose ?? null;
  if (snapshot?.measurements && measuredPose && isSamePicture(getSession().userImage, measuredPose)) {
    const session = getSession();
    session.setMeasurements(snapshot.measurements);
    session.setRawResults(snapshot.rawResults);
    session.setSideRawResults(snapshot.sideRawResults);
  }
}

// ---- Keeping in step -----------------------------------------------------

/** The snapshot of the session's outfit (the measurement screen's extra fields are not carried). */
export function snapshotOf(session: FittingSessionData): SelectionSnapshot {
  return {
    pose: session.userImage,
    frontUserImage: session.frontUserImage,
    sideUserImage: session.sideUserImage,
    top: session.selectedTop,
    bottom: session.selectedBottom,
    items: accessoryList(session.selectedItem),
    measurements: session.measurements,
    rawResults: session.rawResults,
    sideRawResults: session.sideRawResults,
  };
}

/** The fields whose change rewrites the snapshot and the address. */
export const SNAPSHOT_FIELDS = [
  'userImage', 'frontUserImage', 'sideUserImage', 'selectedTop', 'selectedBottom', 'selectedItem',
  'measurements', 'rawResults', 'sideRawResults',
] as const satisfies readonly (keyof FittingSessionData)[];

/**
 * The screen's address for the session's outfit, from the current `search`:
 * `pose`, `top`, `bottom` and `items` set to catalogue ids (empty ones
 * removed), `target` removed, other parameters kept.
 */
export function selectionAddress(session: FittingSessionData, search: string): string {
  const query = new URLSearchParams(search);
  const ids: Record<string, string> = {
    pose: garmentCatalogueId(session.userImage),
    top: garmentCatalogueId(session.selectedTop),
    bottom: garmentCatalogueId(session.selectedBottom),
    items: accessoryList(session.selectedItem).map(garmentCatalogueId).filter((id) => id !== '').join(','),
  };
  query.delete('target');
  for (const [name, id] of Object.entries(ids)) {
    if (id) query.set(name, id);
    else query.delete(name);
  }
  const text = query.toString();
  return text ? `/selection?${text}` : '/selection';
}

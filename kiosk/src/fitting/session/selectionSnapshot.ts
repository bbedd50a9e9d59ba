// The selection snapshot: the current outfit as it survives a page reload.
//
// It is kept in two halves. Everything that is not a photo taken on the kiosk
// goes to local storage as plain JSON under "vestora_kiosk_selections"; the
// photos themselves (large data URLs) go to IndexedDB, database
// "vestora_kiosk_images", object store "selections", record "current".
//
// The local half is written synchronously. IndexedDB work runs one operation
// at a time in call order, so a later write (or clear) always lands after an
// earlier one that is still in flight, and a read sees every write made
// before it. Failures are logged and never thrown: the selection in memory
// is what counts, the snapshot is only a convenience.

import type { BodyMeasurements } from '../../backend/documents';
import { asGarmentRef, isCapture, type GarmentRef } from './garmentRef';

export const SELECTIONS_STORAGE_KEY = 'vestora_kiosk_selections';
export const IMAGES_DB_NAME = 'vestora_kiosk_images';
export const IMAGES_DB_VERSION = 1;
export const SELECTIONS_STORE = 'selections';
export const CURRENT_SELECTION_KEY = 'current';

/** The picture slots of a selection besides the accessories. */
const SLOTS = ['pose', 'frontUserImage', 'sideUserImage', 'top', 'bottom'] as const;

export interface SelectionSnapshot {
  /** The model picture. */
  pose: GarmentRef | null;
  frontUserImage: GarmentRef | null;
  sideUserImage: GarmentRef | null;
  top: GarmentRef | null;
  bottom: GarmentRef | null;
  /** Accessories in slot order. */
  items: GarmentRef[];
  measurements: BodyMeasurements | null;
  /** Raw measurement answers as JSON text. */
  rawResults: string | null;
  sideRawResults: string | null;
  /** Remembered by the measurement screen; writers that leave them out drop them. */
  gender?: 'female' | 'male';
  /** Integer centimetres, remembered by the measurement screen. */
  height?: number;
}

/** The IndexedDB half: each slot's photo when it is one, else null, and the photos among the accessories. */
export type CapturedImages = Pick<SelectionSnapshot, (typeof SLOTS)[number] | 'items'>;

const withoutCapture = (ref: GarmentRef | null | undefined): GarmentRef | null => (ref && !isCapture(ref) ? ref : null);
const onlyCapture = (ref: GarmentRef | null | undefined): GarmentRef | null => (ref && isCapture(ref) ? ref : null);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The local half: every field the writer passed, with photos left out. */
function localHalf(snapshot: SelectionSnapshot): SelectionSnapshot {
  const local: SelectionSnapshot = { ...snapshot, items: (snapshot.items ?? []).filter((item) => !isCapture(item)) };
  for (const slot of SLOTS) local[slot] = withoutCapture(snapshot[slot]);
  const measurements = snapshot.measurements;
  if (measurements && typeof measurements.annotatedImageUrl === 'string' && measurements.annotatedImageUrl.startsWith('data:')) {
    const { annotatedImageUrl: _dropped, ...rest } = measurements;
    local.measurements = rest;
  }
  return local;
}

/** The IndexedDB half, or null when the snapshot holds no photo at all. */
function capturedHalf(snapshot: SelectionSnapshot): CapturedImages | null {
  const captured: CapturedImages = {
    pose: onlyCapture(snapshot.pose),
    frontUserImage: onlyCapture(snapshot.frontUserImage),
    sideUserImage: onlyCapture(snapshot.sideUserImage),
    top: onlyCapture(snapshot.top),
    bottom: onlyCapture(snapshot.bottom),
    items: (snapshot.items ?? []).filter((item) => isCapture(item)),
  };
  const holdsAny = SLOTS.some((slot) => captured[slot] !== null) || captured.items.length > 0;
  return holdsAny ? captured : null;
}

function refList(value: unknown): GarmentRef[] {
  if (!Array.isArray(value)) return [];
  return value.map(asGarmentRef).filter((ref): ref is GarmentRef => ref !== null);
}

function capturedFrom(value: unknown): CapturedImages | null {
  if (!isRecord(value)) return null;
  return {
    pose: asGarmentRef(value.pose),
    frontUserImage: asGarmentRef(value.frontUserImage),
    sideUserImage: asGarmentRef(value.sideUserImage),
    top: asGarmentRef(value.top),
    bottom: asGarmentRef(value.bottom),
    items: refList(value.items),
  };
}

// ---- Local half ----------------------------------------------------------

function removeStoredSelections(): void {
  try {
    localStorage.removeItem(SELECTIONS_STORAGE_KEY);
  } catch {
    // Local storage is unavailable: there is nothing stored to remove.
  }
}

/**
 * The local half as stored, or null when there is none or it cannot be read.
 * Fields of the wrong kind read as empty; unknown fields are left out.
 */
export function readSelectionSnapshot(): SelectionSnapshot | null {
  let text: string | null;
  try {
    text = localStorage.getItem(SELECTIONS_STORAGE_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    console.error('Failed to parse stored selections:', error);
    return null;
  }
  if (!isRecord(parsed)) {
    console.error('Failed to parse stored selections:', new TypeError(`Expected a record, found ${JSON.stringify(parsed)}`));
    return null;
  }
  const snapshot: SelectionSnapshot = {
    pose: asGarmentRef(parsed.pose),
    frontUserImage: asGarmentRef(parsed.frontUserImage),
    sideUserImage: asGarmentRef(parsed.sideUserImage),
    top: asGarmentRef(parsed.top),
    bottom: asGarmentRef(parsed.bottom),
    items: refList(parsed.items),
    measurements: isRecord(parsed.measurements) ? (parsed.measurements as BodyMeasurements) : null,
    rawResults: typeof parsed.rawResults === 'string' ? parsed.rawResults : null,
    sideRawResults: typeof parsed.sideRawResults === 'string' ? parsed.sideRawResults : null,
  };
  if (parsed.gender === 'female' || parsed.gender === 'male') snapshot.gender = parsed.gender;
  if (typeof parsed.height === 'number' && Number.isFinite(parsed.height)) snapshot.height = parsed.height;
  return snapshot;
}

// ---- IndexedDB half ------------------------------------------------------

function imageDatabaseFactory(): IDBFactory | undefined {
  try {
    return globalThis.indexedDB ?? undefined;
  } catch {
    return undefined;
  }
}

function openImageDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(IMAGES_DB_NAME, IMAGES_DB_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(SELECTIONS_STORE)) db.createObjectStore(SELECTIONS_STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Runs one request on the selections store and waits for its transaction to finish. */
async function onSelections<T>(
  factory: IDBFactory,
  mode: IDBTransactionMode,
  makeRequest: (store: IDBObjectStore) => IDBRequest<T>,
): Promise<T> {
  const db = await openImageDatabase(factory);
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = db.transaction(SELECTIONS_STORE, mode);
      const request = makeRequest(transaction.objectStore(SELECTIONS_STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error ?? request.error);
      transaction.onabort = () => reject(transaction.error ?? new DOMException('Transaction aborted', 'AbortError'));
    });
  } finally {
    db.close();
  }
}

let queueTail: Promise<unknown> = Promise.resolve();

/**
 * Runs an IndexedDB operation after every one queued before it. Without
 * IndexedDB it is skipped and resolves to `skipped`; a failure is logged with
 * `failureText` and also resolves to `skipped`.
 */
function inOrder<T>(
  work: (factory: IDBFactory) => Promise<T>,
  failureText: string,
  skipped: T,
): Promise<T> {
  const run = queueTail.then(async () => {
    const factory = imageDatabaseFactory();
    if (!factory) return skipped;
    try {
      return await work(factory);
    } catch (error) {
      console.warn(failureText, error);
      return skipped;
    }
  });
  queueTail = run.catch(() => undefined);
  return run;
}

/** The photos of the stored selection; null when there are none, or IndexedDB is missing or fails. */
export function readCapturedImages(): Promise<CapturedImages | null> {
  return inOrder(
    async (factory) => capturedFrom(await onSelections(factory, 'readonly', (store) => store.get(CURRENT_SELECTION_KEY))),
    '[Selection] Could not restore captured images.',
    null,
  );
}

/** Deletes the stored photos of the selection. */
export function clearSelectionSnapshot(): Promise<void> {
  return inOrder(
    async (factory) => {
      await onSelections(factory, 'readwrite', (store) => store.delete(CURRENT_SELECTION_KEY));
    },
    '[Selection] Could not clear captured images.',
    undefined,
  );
}

/**
 * Writes both halves. Local storage refusing the text removes the key (so no
 * stale selection comes back) and logs; the returned promise settles once the
 * photos are stored (or the record deleted when there are none), and never
 * rejects.
 */
export function writeSelectionSnapshot(snapshot: SelectionSnapshot): Promise<void> {
  try {
    localStorage.setItem(SELECTIONS_STORAGE_KEY, JSON.stringify(localHalf(snapshot)));
  } catch (error) {
    removeStoredSelections();
    console.warn('[Selection] Could not persist selections to local storage.', error);
  }
  const captured = capturedHalf(snapshot);
  return inOrder(
    async (factory) => {
      if (captured) await onSelections(factory, 'readwrite', (store) => store.put(captured, CURRENT_SELECTION_KEY));
      else await onSelections(factory, 'readwrite', (store) => store.delete(CURRENT_SELECTION_KEY));
    },
    '[Selection] Could not persist captured images.',
    undefined,
  );
}

/** Forgets the whole snapshot: the local half at once, the photos in turn. */
export function discardSelectionSnapshot(): Promise<void> {
  removeStoredSelections();
  return clearSelectionSnapshot();
}

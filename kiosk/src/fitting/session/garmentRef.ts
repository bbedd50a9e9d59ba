// Outfit values: what one outfit slot (model picture, top, bottom, one
// accessory) holds, and the few things every screen asks of such a value.

import type { JsonObject } from '../../backend/documents';

/**
 * A garment or model picture as a record. Catalogue items are reduced to this
 * form when chosen; values carried over from the catalogue may be null.
 */
export interface GarmentRecord {
  /** Image address of the garment or model picture. */
  url: string;
  /** Catalogue product code. */
  closetId?: string | null;
  /** Catalogue record id; the catalogue id when there is no product code. */
  id?: string | null;
  closetName?: string | null;
  /** Catalogue subcategory; "top" or "bottom" once confirmed as that slot. */
  subcategory?: string | null;
  /**
   * The catalogue item's free-form detail. `detail.sizes` maps a size label
   * ("XS" … "2XL", "FREE") to garment dimensions in cm; its readers check it.
   */
  detail?: JsonObject | null;
  /** Price in won. */
  price?: number | null;
  /** Free-form; the result screen reads `features` and `note`. */
  metadata?: JsonObject | null;
  /** Size label in force when the top or bottom was confirmed. */
  size?: string | null;
  /** Size label the back end recommended; only on results loaded from a finished job. */
  recommendedSize?: string | null;
}

/**
 * The value of one outfit slot: a bare image address (a `data:` URL of a photo
 * taken on the kiosk, an application path, or an absolute URL) or a record.
 */
export type GarmentRef = string | GarmentRecord;

/** The image address of a reference; empty for none. */
export function garmentAddress(ref: GarmentRef | null | undefined): string {
  if (typeof ref === 'string') return ref;
  return typeof ref?.url === 'string' ? ref.url : '';
}

/** The catalogue id of a reference: `closetId`, else `id`, else empty. A bare address has none. */
export function garmentCatalogueId(ref: GarmentRef | null | undefined): string {
  if (!ref || typeof ref === 'string') return '';
  return ref.closetId || ref.id || '';
}

/** Whether a reference is a photo taken on the kiosk (its address is a data URL). */
export function isCapture(ref: GarmentRef | null | undefined): boolean {
  return garmentAddress(ref).startsWith('data:');
}

/**
 * What identifies a picture regardless of where it is served from: the last
 * path segment of its address with the query cut off. A data URL is its own
 * identity: its base64 text contains "/", and the tail after the last one is
 * often the same for different photos (every JPEG ends alike).
 */
export function pictureIdentity(ref: GarmentRef | null | undefined): string {
  const address = garmentAddress(ref);
  if (address.startsWith('data:')) return address;
  const path = address.split('?', 1)[0];
  return path.slice(path.lastIndexOf('/') + 1);
}

/** Whether two references show the same picture (see `pictureIdentity`). */
export function isSamePicture(a: GarmentRef | null | undefined, b: GarmentRef | null | undefined): boolean {
  return pictureIdentity(a) === pictureIdentity(b);
}

/** The value as a `GarmentRef` when it is one (non-empty text, or a record with a text `url`), else null. */
export function asGarmentRef(value: unknown): GarmentRef | null {
  if (typeof value === 'string') return value || null;
  if (typeof value === 'object' && value !== null && !Array.isArray(value) && typeof (value as GarmentRecord).url === 'string') {
    return value as GarmentRecord;
  }
  return null;
}

/** The accessories of a slot value as a list: a single reference is a list of one, none an empty list. */
export function accessoryList(selected: GarmentRef | readonly GarmentRef[] | null | undefined): GarmentRef[] {
  if (selected == null) return [];
  return Array.isArray(selected) ? [...selected] : [selected as GarmentRef];
}

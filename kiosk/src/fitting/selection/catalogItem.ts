// Catalogue entries as the kiosk keeps them, the category names spoken on
// each side, and the garment values an entry becomes once it is chosen.
//
// The back end names the categories "TOP", "BOTTOM", "ACCESSORY" and "POSE"
// (it may also answer "MODEL"); the kiosk speaks of "TOP", "BOTTOM", "ITEM"
// and "POSE". Answers are read defensively: an element that is not a record,
// has no picture or has a category the kiosk does not know is left out, and
// free-form fields of the wrong kind are treated as absent.

import type { CatalogCategory, ClosetPhoto, JsonObject } from '../../backend/documents';
import type { GarmentRecord } from '../session/garmentRef';

export type KioskCategory = 'TOP' | 'BOTTOM' | 'ITEM' | 'POSE';

/** One catalogue entry; optional fields are absent where the answer had null. */
export interface CatalogItem {
  id: string;
  /** The answer's `displayImageUrl`, else `image_url`. */
  url: string;
  category: KioskCategory;
  subcategory?: string;
  closetName?: string;
  closetId?: string;
  detail?: JsonObject;
  price?: number;
  metadata?: JsonObject;
}

/** The category as requests name it: "ACCESSORY" for "ITEM", the others unchanged. */
export function toBackendCategory(category: KioskCategory): CatalogCategory {
  return category === 'ITEM' ? 'ACCESSORY' : category;
}

const ANSWER_CATEGORIES: Readonly<Record<string, KioskCategory>> = {
  TOP: 'TOP',
  BOTTOM: 'BOTTOM',
  ITEM: 'ITEM',
  ACCESSORY: 'ITEM',
  POSE: 'POSE',
  MODEL: 'POSE',
};

/** The kiosk's category for an answer's category (case ignored), or null for one it does not know. */
export function fromBackendCategory(category: unknown): KioskCategory | null {
  if (typeof category !== 'string') return null;
  const name = category.toUpperCase();
  return Object.prototype.hasOwnProperty.call(ANSWER_CATEGORIES, name) ? ANSWER_CATEGORIES[name] : null;
}

function isRecord(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

/** The entry built from one element of an answer's `items`, or null when it cannot be shown. */
export function toCatalogItem(element: unknown): CatalogItem | null {
  if (!isRecord(element)) return null;
  const raw = element as Partial<Record<keyof ClosetPhoto, unknown>>;
  const category = fromBackendCategory(raw.category);
  if (category === null) {
    console.warn(`[catalog] Unrecognized category ${JSON.stringify(String(raw.category))}, skipping`);
    return null;
  }
  const id = typeof raw.id === 'number' ? String(raw.id) : text(raw.id);
  const url = text(raw.displayImageUrl) ?? text(raw.image_url);
  if (id === undefined || url === undefined) {
    console.warn('[catalog] Item without an id or a picture, skipping', raw.id ?? null);
    return null;
  }
  const item: CatalogItem = { id, url, category };
  const subcategory = text(raw.subcategory);
  if (subcategory !== undefined) item.subcategory = subcategory;
  const closetName = text(raw.closetName);
  if (closetName !== undefined) item.closetName = closetName;
  const closetId = text(raw.closetId);
  if (closetId !== undefined) item.closetId = closetId;
  if (isRecord(raw.detail)) item.detail = raw.detail;
  if (typeof raw.price === 'number' && Number.isFinite(raw.price)) item.price = raw.price;
  if (isRecord(raw.metadata)) item.metadata = raw.metadata;
  return item;
}

/** The entries of an answer's `items`; anything but a list reads as none. */
export function toCatalogItems(elements: unknown): CatalogItem[] {
  if (!Array.isArray(elements)) return [];
  return elements.map(toCatalogItem).filter((item): item is CatalogItem => item !== null);
}

/**
 * What a chosen entry keeps: picture, name, product code, detail, price and
 * metadata (with `subcategory` for accessories). An entry without a product
 * code keeps its record id instead, so that it can still be found again by id.
 */
export function chosenGarment(item: CatalogItem, withSubcategory = false): GarmentRecord {
  const garment: GarmentRecord = { url: item.url };
  if (item.closetName !== undefined) garment.closetName = item.closetName;
  if (item.closetId !== undefined) garment.closetId = item.closetId;
  else garment.id = item.id;
  if (withSubcategory && item.subcategory !== undefined) garment.subcategory = item.subcategory;
  if (item.detail !== undefined) garment.detail = item.detail;
  if (item.price !== undefined) garment.price = item.price;
  if (item.metadata !== undefined) garment.metadata = item.metadata;
  return garment;
}

/** The garment an id look-up yields: every field present, missing values as null, `closetId` else the record id. */
export function foundGarment(item: CatalogItem): GarmentRecord {
  return {
    url: item.url,
    closetId: item.closetId ?? item.id,
    closetName: item.closetName ?? null,
    subcategory: item.subcategory ?? null,
    detail: item.detail ?? null,
    price: item.price ?? null,
    metadata: item.metadata ?? null,
  };
}

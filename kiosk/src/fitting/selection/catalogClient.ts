// The three catalogue requests of the selection screen: one page of a
// picker, the subcategories in use, and one entry by its catalogue id. Each
// is sent with the operator's access token; without one, the page and the
// subcategory list fail with "AUTH_REQUIRED" before anything is sent, and the
// id look-up is not sent at all.

import type { CatalogGender, CatalogOccasion } from '../../backend/documents';
import { sendOperation } from '../../backend/transport';
import { useAuthStore } from '../../frame/stores/authStore';
import type { GarmentRecord } from '../session/garmentRef';
import { foundGarment, toBackendCategory, toCatalogItems, type CatalogItem, type KioskCategory } from './catalogItem';

/** Items of one catalogue page. */
export const CATALOG_PAGE_SIZE = 15;

/** What one picker asks the catalogue for. */
export interface CatalogFilter {
  category: KioskCategory;
  /** None: every subcategory. */
  subcategory: string | null;
  gender: CatalogGender;
  occasion: CatalogOccasion;
  /** The linked device's preset; none when the kiosk has no preset. */
  presetId: string | null;
}

export interface CatalogPage {
  items: CatalogItem[];
  /** How many elements the answer held, before unreadable ones were left out. */
  received: number;
}

type Send = typeof sendOperation;

const currentToken = (): string | null => useAuthStore.getState().token;

/** The linked device's preset id, or null. */
export function currentPresetId(): string | null {
  return useAuthStore.getState().device?.presetId || null;
}

/** Gender and occasion narrow tops and bottoms only. */
const narrowsByWearer = (category: KioskCategory): boolean => category === 'TOP' || category === 'BOTTOM';

/** One page of `filter` from `offset`. */
export async function fetchCatalogPage(
  filter: CatalogFilter,
  offset: number,
  signal?: AbortSignal,
  send: Send = sendOperation,
): Promise<CatalogPage> {
  const wearer = narrowsByWearer(filter.category);
  const answer = await send(
    'GetAllClosetPhotos',
    {
      offset,
      limit: CATALOG_PAGE_SIZE,
      category: toBackendCategory(filter.category),
      subcategory: filter.subcategory ?? undefined,
      gender: wearer ? filter.gender : undefined,
      occasion: wearer ? filter.occasion : undefined,
      presetId: filter.presetId ?? undefined,
    },
    { token: currentToken(), signal },
  );
  const elements: unknown = answer?.getAllClosetPhotos?.items;
  return { items: toCatalogItems(elements), received: Array.isArray(elements) ? elements.length : 0 };
}

/** The subcategory names in use for `filter` (its subcategory is not sent); unreadable names are left out. */
export async function fetchSubcategories(filter: CatalogFilter, signal?: AbortSignal, send: Send = sendOperation): Promise<string[]> {
  const wearer = narrowsByWearer(filter.category);
  const answer = await send(
    'GetClosetPhotoSubcategories',
    {
      category: toBackendCategory(filter.category),
      presetId: filter.presetId ?? undefined,
      gender: wearer ? filter.gender : undefined,
      occasion: wearer ? filter.occasion : undefined,
    },
    { token: currentToken(), signal },
  );
  const names: unknown = answer?.getClosetPhotoSubcategories;
  return Array.isArray(names) ? names.filter((name): name is string => typeof name === 'string' && name !== '') : [];
}

/** The garment with catalogue id `id`, or null when there is none, no token, or the look-up fails. */
export async function findCatalogGarment(id: string, send: Send = sendOperation): Promise<GarmentRecord | null> {
  const token = currentToken();
  if (!token) return null;
  try {
    const answer = await send('GetClosetPhoto', { search: id }, { token });
    const [first] = toCatalogItems(answer?.getAllClosetPhotos?.items);
    return first ? foundGarment(first) : null;
  } catch (error) {
    console.error('Failed to fetch closet photo by ID:', error);
    return null;
  }
}

// The product details of the garment on show, as the rows of the foot panel.

import { msgKey } from '../../frame/i18n';
import type { GarmentRecord } from '../session/garmentRef';

/** Every garment sold here is made in Korea. */
export const ORIGIN_TEXT = '대한민국';
export const NO_VALUE = '-';

export interface DetailRow {
  /** Message key of the label. */
  label: string;
  value: string;
}

/** A price in won with the engine's own thousands separators; "-" without a price or for 0. */
export function priceText(price: number | null | undefined): string {
  return typeof price === 'number' && Number.isFinite(price) && price !== 0 ? `${price.toLocaleString()}원` : NO_VALUE;
}

/** A free-form metadata value as one line of text, or empty. */
function metadataText(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number') return String(value);
  if (Array.isArray(value)) return value.filter((v) => typeof v === 'string' || typeof v === 'number').join(', ');
  return '';
}

/** The garment's name: its product name, else what it is. `t` gives a message in the shown language. */
function productName(garment: GarmentRecord, t: (key: string) => string): string {
  if (garment.closetName) return garment.closetName;
  if (garment.subcategory === 'top') return t(msgKey('TOP'));
  if (garment.subcategory === 'bottom') return t(msgKey('BOTTOM'));
  return 'Item';
}

/** The rows of the product details: name, code, size, price, features, origin. */
export function productDetailRows(garment: GarmentRecord, size: string, t: (key: string) => string): DetailRow[] {
  const metadata = garment.metadata ?? {};
  return [
    { label: msgKey('PRODUCT_NAME'), value: productName(garment, t) },
    { label: msgKey('PRODUCT_CODE'), value: garment.closetId || NO_VALUE },
    { label: msgKey('SIZE'), value: size || NO_VALUE },
    { label: msgKey('PRICE'), value: priceText(garment.price) },
    { label: msgKey('FEATURE'), value: metadataText(metadata.features) || metadataText(metadata.note) || NO_VALUE },
    { label: msgKey('ORIGIN'), value: ORIGIN_TEXT },
  ];
}

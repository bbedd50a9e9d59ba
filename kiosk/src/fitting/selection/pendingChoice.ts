// The choice a catalogue picker holds until NEXT, and how NEXT applies it to
// the fitting session. A picker for the model, the top or the bottom holds
// one value; the accessory picker holds the whole accessory list and the
// cell it was opened for.

import type { FittingSession } from '../session/fittingSession';
import { garmentAddress, type GarmentRecord, type GarmentRef } from '../session/garmentRef';
import { chosenGarment, type CatalogItem } from './catalogItem';

/** A slot's value while a picker is open: what the slot held, or a catalogue entry tapped since. */
export type Choice = GarmentRef | CatalogItem;

export type SlotKind = 'model' | 'top' | 'bottom' | 'item';

/** The most accessories an outfit holds (the cells of the accessory card). */
export const MAX_ACCESSORIES = 4;

export const SAMPLE_FRONT = '/images/camera/sample-person-front.png';
export const SAMPLE_SIDE = '/images/camera/sample-person-side.png';

export function isCatalogItem(choice: Choice | null | undefined): choice is CatalogItem {
  return typeof choice === 'object' && choice !== null && 'category' in choice;
}

/** Whether a model picture is the sample person (by its address). */
export function isSamplePerson(ref: GarmentRef | null | undefined): boolean {
  const address = garmentAddress(ref);
  return address === SAMPLE_FRONT || address.includes('sample-person-front');
}

const subcategoryOf = (choice: Choice): string | null =>
  typeof choice === 'object' && typeof choice.subcategory === 'string' && choice.subcategory !== '' ? choice.subcategory : null;

/**
 * The accessory list after tapping `item` in a picker opened for cell `index`.
 * The item standing in that cell is taken out again. Otherwise the item
 * leaves wherever else it stands, or else an accessory of the same
 * subcategory leaves, so one accessory per subcategory is kept; the item then
 * takes position min(index, what is left). When nothing left, it replaces
 * what stands there (or is appended); when something did leave, it is put in
 * at that position instead, so that the accessory which moved up into the
 * cell is not lost as well.
 */
export function placeAccessory(list: readonly Choice[], index: number, item: CatalogItem): Choice[] {
  if (index < list.length && garmentAddress(list[index]) === item.url) return list.filter((_, i) => i !== index);
  const rest = list.slice(0, MAX_ACCESSORIES);
  let leaving = rest.findIndex((entry) => garmentAddress(entry) === item.url);
  if (leaving < 0 && item.subcategory !== undefined) leaving = rest.findIndex((entry) => subcategoryOf(entry) === item.subcategory);
  if (leaving >= 0) rest.splice(leaving, 1);
  const position = Math.min(index, rest.length);
  rest.splice(position, leaving >= 0 ? 0 : 1, item);
  return rest.slice(0, MAX_ACCESSORIES);
}

/** The addresses a picker highlights: those of its pending choice. */
export function pendingAddresses(pending: Choice | readonly Choice[] | null): Set<string> {
  const list = pending === null ? [] : Array.isArray(pending) ? pending : [pending as Choice];
  return new Set(list.map((choice) => garmentAddress(choice)).filter((address) => address !== ''));
}

/** The front photo a model picture brings: the sample person's front picture for the sample, else the picture itself. */
export function frontPicture(ref: GarmentRef): GarmentRef {
  if (!isSamplePerson(ref)) return ref;
  return typeof ref === 'string' ? SAMPLE_FRONT : { ...ref, url: SAMPLE_FRONT };
}

type Session = Pick<
  FittingSession,
  | 'setUserImage' | 'setFrontUserImage' | 'setSideUserImage' | 'setSelectedTop' | 'setSelectedBottom' | 'setSelectedItem'
  | 'setMeasurements' | 'setRawResults' | 'setSideRawResults' | 'clearFittingTrace' | 'selectedTopSize' | 'selectedBottomSize'
>;

/**
 * Makes `ref` the model picture with its front and side photos: the sample
 * person brings both sample pictures, any other picture is the front photo
 * and leaves no side photo.
 */
export function applyModelPicture(session: Session, ref: GarmentRef): void {
  session.setUserImage(ref);
  session.setFrontUserImage(frontPicture(ref));
  session.setSideUserImage(isSamplePerson(ref) ? SAMPLE_SIDE : null);
}

/** NEXT in the model picker: the new picture, with the old measurements and the fitting trace dropped. */
export function confirmModel(session: Session, choice: Choice): void {
  applyModelPicture(session, isCatalogItem(choice) ? chosenGarment(choice) : choice);
  session.setMeasurements(null);
  session.setRawResults(null);
  session.setSideRawResults(null);
  session.clearFittingTrace();
}

/** NEXT in the top or bottom picker: the garment as a record carrying the slot's size. */
export function confirmGarment(session: Session, slot: 'top' | 'bottom', choice: Choice): void {
  const base: GarmentRecord = isCatalogItem(choice) ? chosenGarment(choice) : typeof choice === 'string' ? { url: choice } : { ...choice };
  if (slot === 'top') session.setSelectedTop({ ...base, size: session.selectedTopSize, subcategory: 'top' });
  else session.setSelectedBottom({ ...base, size: session.selectedBottomSize, subcategory: 'bottom' });
}

/** NEXT in the accessory picker: the pending list, catalogue entries reduced; an empty list is no accessories. */
export function confirmAccessories(session: Session, pending: readonly Choice[]): void {
  const list = pending.map((choice) => (isCatalogItem(choice) ? chosenGarment(choice, true) : choice));
  session.setSelectedItem(list.length > 0 ? list : null);
}

// ---- Layout rules --------------------------------------------------------

export interface OutfitSlots {
  top: GarmentRef | null;
  bottom: GarmentRef | null;
  items: readonly GarmentRef[];
}

/** Whether the optional section is open: the shopper's toggle once used, until then whether a bottom or an accessory is chosen. */
export function isOptionalOpen(toggled: boolean | null, outfit: OutfitSlots): boolean {
  return toggled ?? (outfit.bottom !== null || outfit.items.length > 0);
}

/** The slot in the primary place: the top, unless exactly one other slot is chosen and the section is closed. */
export function primarySlot(outfit: OutfitSlots, optionalOpen: boolean): 'top' | 'bottom' | 'item' {
  const chosen = [outfit.top !== null, outfit.bottom !== null, outfit.items.length > 0].filter(Boolean).length;
  if (optionalOpen || chosen !== 1 || outfit.top !== null) return 'top';
  return outfit.bottom !== null ? 'bottom' : 'item';
}

/** Fitting may start: a model picture and at least one garment. */
export function isSelectionReady(userImage: GarmentRef | null, outfit: OutfitSlots): boolean {
  return userImage !== null && (outfit.top !== null || outfit.bottom !== null || outfit.items.length > 0);
}

// The pictures a fitting request carries: the model picture, then the top, the
// bottom and the accessories in list order, each with its role. Catalogue
// garments travel by product code and picture address; everything else by
// address. Addresses go out absolute, since the back end fetches them itself.

import type { FittingItemInput, FittingRole } from '../../backend/documents';
import { measurementImageUrl } from '../../analysis/measure/measureBody';
import { accessoryList, garmentAddress, type GarmentRef } from '../session/garmentRef';

export type { FittingItemInput, FittingRole };

/** The outfit of a fitting, as the session holds it. */
export interface FittingOutfit {
  frontUserImage: GarmentRef | null;
  userImage: GarmentRef | null;
  selectedTop: GarmentRef | null;
  selectedBottom: GarmentRef | null;
  selectedItem: GarmentRef | GarmentRef[] | null;
}

/** The model picture of a fitting: the front photo, else the chosen model picture. */
export function modelPicture(outfit: Pick<FittingOutfit, 'frontUserImage' | 'userImage'>): GarmentRef | null {
  return outfit.frontUserImage ?? outfit.userImage;
}

/** A data URL or an http(s) address as it is; a path on the interface's own origin made absolute. */
export function absoluteAddress(address: string, origin: string): string {
  return measurementImageUrl(address, origin);
}

/** One slot value as a fitting item. */
export function fittingItem(ref: GarmentRef, role: FittingRole, origin: string): FittingItemInput {
  const url = absoluteAddress(garmentAddress(ref), origin);
  if (typeof ref === 'object' && ref.closetId) return { role, closetPhotoId: ref.closetId, closetPhotoUrl: url };
  return { role, url };
}

/** The fitting items of an outfit, model picture first; empty slots are left out. */
export function buildFittingItems(outfit: FittingOutfit, origin: string = window.location.origin): FittingItemInput[] {
  const slots: [GarmentRef | null, FittingRole][] = [
    [modelPicture(outfit), 'POSE'],
    [outfit.selectedTop, 'TOP'],
    [outfit.selectedBottom, 'BOTTOM'],
    ...accessoryList(outfit.selectedItem).map((item): [GarmentRef, FittingRole] => [item, 'ACCESSORY']),
  ];
  return slots.flatMap(([ref, role]) => (ref ? [fittingItem(ref, role, origin)] : []));
}

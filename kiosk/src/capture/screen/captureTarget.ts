// What the capture screen photographs and where it goes afterwards, read from
// its address: "target" (user, top, bottom, item), "returnTo", "pose" and
// "slot". Pure rules, shared by the screen and its tests.

import type { GarmentRef } from '../../fitting/session/garmentRef';

export type CaptureTarget = 'user' | 'top' | 'bottom' | 'item';

export interface CaptureParams {
  target: CaptureTarget;
  /** Where to go after the photo is used and on back; null when not given. */
  returnTo: string | null;
  /** A person photo taken from the side (never retouched). */
  isSidePose: boolean;
  /** Garment slot an item photo fills. */
  slot: number;
}

const TARGETS: readonly CaptureTarget[] = ['user', 'top', 'bottom', 'item'];

/** Reads the screen's query; any unknown target (for example "personal-color") is a person photo. */
export function parseCaptureParams(search: string): CaptureParams {
  const query = new URLSearchParams(search);
  const target = query.get('target');
  const slot = Number.parseInt(query.get('slot') ?? '', 10);
  const returnTo = query.get('returnTo');
  return {
    target: TARGETS.includes(target as CaptureTarget) ? (target as CaptureTarget) : 'user',
    returnTo: returnTo && isLocalPath(returnTo) ? returnTo : null,
    isSidePose: query.get('pose') === 'side',
    slot: Number.isFinite(slot) && slot >= 0 ? slot : 0,
  };
}

/** Only the kiosk's own screens are return addresses: a path on this origin, never another site. */
export function isLocalPath(address: string): boolean {
  return address.startsWith('/') && !address.startsWith('//') && !address.startsWith('/\\');
}

export const isGarmentTarget = (target: CaptureTarget): boolean => target !== 'user';

/** Where the photo goes once used. */
export function nextAddress(params: CaptureParams): string {
  return params.returnTo ?? '/selection';
}

/** Where back goes: the return address with this screen's target added to its query, else home. */
export function backAddress(params: CaptureParams): string {
  if (!params.returnTo) return '/home';
  const joiner = params.returnTo.includes('?') ? '&' : '?';
  return `${params.returnTo}${joiner}target=${encodeURIComponent(params.target)}`;
}

/**
 * The accessories after an item photo for `slot`: the held value as a list (a
 * single value becomes a list of one, none an empty list), with the element at
 * min(slot, length) set to the photo, so a slot past the end appends.
 */
export function withItemPhoto(held: GarmentRef | GarmentRef[] | null, slot: number, photo: string): GarmentRef[] {
  const items = held === null ? [] : Array.isArray(held) ? [...held] : [held];
  items[Math.min(slot, items.length)] = photo;
  return items;
}

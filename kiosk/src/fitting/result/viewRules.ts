// What the result screen shows in each view mode: the picture on the stage,
// the garment whose details apply, its size, the thumbnails beside the
// picture, and how a tap on a thumbnail changes the view.

import { accessoryList, garmentAddress, type GarmentRecord, type GarmentRef } from '../session/garmentRef';

/**
 * "result": the fitted picture; "original": the model picture; "top",
 * "bottom", "item": one garment whole; "recommend": the style suggestions.
 */
export type ViewMode = 'result' | 'original' | 'top' | 'bottom' | 'item' | 'recommend';

export const VIEW_MODES: readonly ViewMode[] = ['result', 'original', 'top', 'bottom', 'item', 'recommend'];

export const isViewMode = (value: unknown): value is ViewMode => VIEW_MODES.includes(value as ViewMode);

/** Modes that show one garment whole. */
export const isGarmentMode = (mode: ViewMode): mode is 'top' | 'bottom' | 'item' =>
  mode === 'top' || mode === 'bottom' || mode === 'item';

/** The parts of the fitting session the screen's rules read. */
export interface ResultOutfit {
  userImage: GarmentRef | null;
  selectedTop: GarmentRef | null;
  selectedBottom: GarmentRef | null;
  selectedItem: GarmentRef | GarmentRef[] | null;
  resultImage: string | null;
  styleSuggestionUrl: string | null;
  videoUrl: string | null;
  selectedTopSize: string;
  selectedBottomSize: string;
}

/** The screen's view: the mode, the accessory in focus (by address) and whether the video plays. */
export interface ResultView {
  mode: ViewMode;
  focusedItem: string | null;
  videoShowing: boolean;
}

/**
 * The mode the screen opens in: a known `previewMode`, else "recommend" when
 * a style suggestion is given, else "result". An unknown `previewMode` shows
 * the fitted picture.
 */
export function initialViewMode(previewMode: string | null, styleSuggestionUrl: string | null): ViewMode {
  if (previewMode) return isViewMode(previewMode) ? previewMode : 'result';
  return styleSuggestionUrl ? 'recommend' : 'result';
}

const asRecord = (ref: GarmentRef | null | undefined): GarmentRecord | null =>
  ref && typeof ref === 'object' ? ref : null;

/** The accessory in focus: the one at `focusedItem`, else the first. */
function shownAccessory(outfit: ResultOutfit, focusedItem: string | null): GarmentRef | null {
  const items = accessoryList(outfit.selectedItem);
  return items.find((item) => focusedItem !== null && garmentAddress(item) === focusedItem) ?? items[0] ?? null;
}

/** The address of the picture on the stage; empty when there is none. */
export function stagePicture(outfit: ResultOutfit, view: Pick<ResultView, 'mode' | 'focusedItem'>): string {
  switch (view.mode) {
    case 'recommend':
      return outfit.styleSuggestionUrl ?? '';
    case 'top':
      return garmentAddress(outfit.selectedTop);
    case 'bottom':
      return garmentAddress(outfit.selectedBottom);
    case 'item':
      return garmentAddress(shownAccessory(outfit, view.focusedItem));
    case 'original':
      return garmentAddress(outfit.userImage);
    default:
      return outfit.resultImage || garmentAddress(outfit.userImage);
  }
}

/** The catalogue garment whose details and size apply in this view, when it is a record. */
export function activeGarment(outfit: ResultOutfit, view: Pick<ResultView, 'mode' | 'focusedItem'>): GarmentRecord | null {
  switch (view.mode) {
    case 'top':
      return asRecord(outfit.selectedTop);
    case 'bottom':
      return asRecord(outfit.selectedBottom);
    case 'item':
      return asRecord(shownAccessory(outfit, view.focusedItem));
    case 'result':
    case 'original':
      return asRecord(outfit.selectedTop) ?? asRecord(outfit.selectedBottom);
    default:
      return null;
  }
}

/** The size label that applies in this view; "-" when there is none. */
export function activeSize(outfit: ResultOutfit, view: Pick<ResultView, 'mode' | 'focusedItem'>): string {
  if (view.mode === 'top') return outfit.selectedTopSize;
  if (view.mode === 'bottom') return outfit.selectedBottomSize;
  if (view.mode === 'result' || view.mode === 'original') {
    if (asRecord(outfit.selectedTop)) return outfit.selectedTopSize;
    if (asRecord(outfit.selectedBottom)) return outfit.selectedBottomSize;
  }
  return activeGarment(outfit, view)?.size || '-';
}

export type ThumbnailKind = 'top' | 'bottom' | 'item';

export interface GarmentThumbnail {
  kind: ThumbnailKind;
  address: string;
}

/** One thumbnail per garment: top, bottom, then each accessory; a garment without an address or with one already listed is left out. */
export function garmentThumbnails(outfit: ResultOutfit): GarmentThumbnail[] {
  const candidates: GarmentThumbnail[] = [
    { kind: 'top', address: garmentAddress(outfit.selectedTop) },
    { kind: 'bottom', address: garmentAddress(outfit.selectedBottom) },
    ...accessoryList(outfit.selectedItem).map((item) => ({ kind: 'item' as const, address: garmentAddress(item) })),
  ];
  const seen = new Set<string>();
  return candidates.filter(({ address }) => {
    if (!address || seen.has(address)) return false;
    seen.add(address);
    return true;
  });
}

/** Whether this garment thumbnail is the garment on show. */
export function isThumbnailShown(outfit: ResultOutfit, view: ResultView, thumbnail: GarmentThumbnail): boolean {
  if (view.mode !== thumbnail.kind) return false;
  return thumbnail.kind !== 'item' || garmentAddress(shownAccessory(outfit, view.focusedItem)) === thumbnail.address;
}

/** A garment thumbnail tapped: that garment's view, or back to the fitted picture when it is already on show. The video stops showing. */
export function tapGarmentThumbnail(view: ResultView, thumbnail: GarmentThumbnail): ResultView {
  if (thumbnail.kind !== 'item') {
    return { ...view, videoShowing: false, mode: view.mode === thumbnail.kind ? 'result' : thumbnail.kind };
  }
  if (view.mode === 'item' && view.focusedItem === thumbnail.address) return { ...view, videoShowing: false, mode: 'result' };
  return { ...view, videoShowing: false, mode: 'item', focusedItem: thumbnail.address };
}

/**
 * The model-picture thumbnail tapped: switches between the model picture and
 * the fitted picture, and stops the video. Without a fitted picture nothing
 * changes.
 */
export function tapModelThumbnail(view: ResultView, hasResult: boolean): ResultView {
  if (!hasResult) return view;
  return { ...view, videoShowing: false, mode: view.mode === 'original' ? 'result' : 'original' };
}

/** Whether the model-picture thumbnail shows the fitted picture (it offers going back to it) rather than the model picture. */
export const modelThumbnailShowsResult = (view: ResultView): boolean => view.mode === 'original' || view.videoShowing;

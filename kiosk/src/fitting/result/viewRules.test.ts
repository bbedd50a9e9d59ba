import { describe, expect, it } from 'vitest';
import type { GarmentRecord } from '../session/garmentRef';
import { qrAddress } from './qrAddress';
import { priceText, productDetailRows } from './productDetails';
import {
  activeGarment,
  activeSize,
  garmentThumbnails,
  initialViewMode,
  stagePicture,
  tapGarmentThumbnail,
  tapModelThumbnail,
  type ResultOutfit,
  type ResultView,
  type ViewMode,
} from './viewRules';

const TOP: GarmentRecord = { url: 'https://cdn/top.png', closetId: 'T-1', subcategory: 'top', size: 'L' };
const BOTTOM: GarmentRecord = { url: 'https://cdn/bottom.png', closetId: 'B-1', subcategory: 'bottom' };
const HAT: GarmentRecord = { url: 'https://cdn/hat.png', closetId: 'H-1', size: 'FREE' };
const BAG = 'https://cdn/bag.png';

const outfit = (over: Partial<ResultOutfit> = {}): ResultOutfit => ({
  userImage: '/images/camera/sample-person-front.png',
  selectedTop: TOP,
  selectedBottom: BOTTOM,
  selectedItem: [HAT, BAG],
  resultImage: 'https://cdn/result.png',
  styleSuggestionUrl: 'https://cdn/look2.png',
  videoUrl: 'https://cdn/video.mp4',
  selectedTopSize: 'M',
  selectedBottomSize: 'XL',
  ...over,
});

const view = (mode: ViewMode, over: Partial<ResultView> = {}): ResultView => ({ mode, focusedItem: null, videoShowing: false, ...over });

describe('the mode the screen opens in', () => {
  it.each([
    [null, null, 'result'],
    [null, 'https://cdn/look1.png', 'recommend'],
    ['top', 'https://cdn/look1.png', 'top'],
    ['original', null, 'original'],
    ['sideways', null, 'result'],
  ] as const)('previewMode %s, styleSuggestionUrl %s: %s', (previewMode, suggestion, mode) => {
    expect(initialViewMode(previewMode, suggestion)).toBe(mode);
  });
});

describe('what each view shows', () => {
  it.each([
    ['result', {}, 'https://cdn/result.png', TOP, 'M'],
    ['result', { resultImage: null }, '/images/camera/sample-person-front.png', TOP, 'M'],
    ['original', {}, '/images/camera/sample-person-front.png', TOP, 'M'],
    ['original', { selectedTop: 'data:image/png;base64,TOP' }, '/images/camera/sample-person-front.png', BOTTOM, 'XL'],
    ['result', { selectedTop: null, selectedBottom: 'https://cdn/photo.png' }, 'https://cdn/result.png', null, '-'],
    ['top', {}, 'https://cdn/top.png', TOP, 'M'],
    ['bottom', {}, 'https://cdn/bottom.png', BOTTOM, 'XL'],
    ['item', {}, 'https://cdn/hat.png', HAT, 'FREE'],
    ['recommend', {}, 'https://cdn/look2.png', null, '-'],
    ['recommend', { styleSuggestionUrl: null }, '', null, '-'],
  ] as const)('mode %s with %o: picture %s', (mode, over, picture, garment, size) => {
    const o = outfit(over as Partial<ResultOutfit>);
    expect(stagePicture(o, view(mode))).toBe(picture);
    expect(activeGarment(o, view(mode))).toBe(garment);
    expect(activeSize(o, view(mode))).toBe(size);
  });

  it('shows the focused accessory in mode "item"; a bare address has no details', () => {
    const v = view('item', { focusedItem: BAG });
    expect(stagePicture(outfit(), v)).toBe(BAG);
    expect(activeGarment(outfit(), v)).toBeNull();
    expect(activeSize(outfit(), v)).toBe('-');
  });
});

describe('the QR code carries what is on show', () => {
  it.each([
    ['result', false, {}, 'https://cdn/result.png'],
    ['result', true, {}, 'https://cdn/video.mp4'],
    ['result', true, { videoUrl: null }, 'https://cdn/result.png'],
    ['original', true, {}, 'https://cdn/result.png'],
    ['recommend', true, {}, 'https://cdn/look2.png'],
    ['top', false, {}, 'https://cdn/top.png'],
    ['bottom', false, {}, 'https://cdn/bottom.png'],
    ['item', false, {}, 'https://cdn/hat.png'],
    ['top', false, { selectedTop: 'data:image/jpeg;base64,AAAA' }, 'data:image/jpeg;base64,AAAA'],
    ['result', false, { resultImage: null }, ''],
    ['recommend', false, { styleSuggestionUrl: null }, ''],
  ] as const)('mode %s, video showing %s, %o: %s', (mode, videoShowing, over, address) => {
    expect(qrAddress(outfit(over as Partial<ResultOutfit>), view(mode, { videoShowing }))).toBe(address);
  });
});

describe('thumbnails', () => {
  it('lists top, bottom, then each accessory, leaving out empty and repeated addresses', () => {
    const o = outfit({ selectedItem: [HAT, TOP.url, { url: '' }, BAG, HAT] });
    expect(garmentThumbnails(o)).toEqual([
      { kind: 'top', address: TOP.url },
      { kind: 'bottom', address: BOTTOM.url },
      { kind: 'item', address: HAT.url },
      { kind: 'item', address: BAG },
    ]);
  });

  it.each([
    ['result', { kind: 'top', address: TOP.url }, { mode: 'top', focusedItem: null }],
    ['top', { kind: 'top', address: TOP.url }, { mode: 'result', focusedItem: null }],
    ['top', { kind: 'bottom', address: BOTTOM.url }, { mode: 'bottom', focusedItem: null }],
    ['result', { kind: 'item', address: BAG }, { mode: 'item', focusedItem: BAG }],
  ] as const)('from mode %s, tapping %o', (mode, thumbnail, expected) => {
    expect(tapGarmentThumbnail(view(mode, { videoShowing: true }), thumbnail)).toEqual({ ...expected, videoShowing: false });
  });

  it('tapping the focused accessory again returns to the fitted picture; another accessory takes the focus', () => {
    const onBag = view('item', { focusedItem: BAG });
    expect(tapGarmentThumbnail(onBag, { kind: 'item', address: BAG }).mode).toBe('result');
    expect(tapGarmentThumbnail(onBag, { kind: 'item', address: HAT.url })).toMatchObject({ mode: 'item', focusedItem: HAT.url });
  });

  it('the model picture switches between comparison and result, only when a result exists', () => {
    expect(tapModelThumbnail(view('top', { videoShowing: true }), true)).toEqual(view('original'));
    expect(tapModelThumbnail(view('original'), true)).toEqual(view('result'));
    const without = view('result', { videoShowing: true });
    expect(tapModelThumbnail(without, false)).toBe(without);
  });
});

describe('product details', () => {
  const t = (key: string) => `<${key}>`;
  const values = (garment: GarmentRecord, size = 'M') => productDetailRows(garment, size, t).map((row) => row.value);

  it('names a top without a product name, writes the price with separators and gives the origin', () => {
    expect(values({ url: 'x', subcategory: 'top', price: 59000 })).toEqual(['<TOP>', '-', 'M', `${(59000).toLocaleString()}원`, '-', '대한민국']);
  });

  it.each([
    [{ url: 'x', closetName: 'Linen shirt', closetId: 'C-9', metadata: { features: 'Breathable' } }, ['Linen shirt', 'C-9', 'Breathable']],
    [{ url: 'x', subcategory: 'bottom', metadata: { note: 'Wash cold' } }, ['<BOTTOM>', '-', 'Wash cold']],
    [{ url: 'x', subcategory: 'shoes', metadata: { features: ['Light', 'Soft'] } }, ['Item', '-', 'Light, Soft']],
  ])('%o', (garment, [name, code, features]) => {
    const row = values(garment as GarmentRecord);
    expect([row[0], row[1], row[4]]).toEqual([name, code, features]);
  });

  it.each([
    [undefined, '-'],
    [null, '-'],
    [0, '-'],
    [1200, `${(1200).toLocaleString()}원`],
  ])('price %s is %s', (price, text) => {
    expect(priceText(price)).toBe(text);
  });
});

import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useFittingSession } from '../session/fittingSession';
import type { GarmentRef } from '../session/garmentRef';
import type { CatalogItem } from './catalogItem';
import {
  confirmAccessories,
  confirmGarment,
  confirmModel,
  isOptionalOpen,
  isSelectionReady,
  pendingAddresses,
  placeAccessory,
  primarySlot,
  type Choice,
} from './pendingChoice';

const acc = (name: string, subcategory?: string): CatalogItem => ({
  id: name, url: `/files/${name}.png`, category: 'ITEM', closetId: name.toUpperCase(), ...(subcategory ? { subcategory } : {}),
});
const hatA = acc('hatA', 'Hat');
const hatC = acc('hatC', 'Hat');
const bagB = acc('bagB', 'Bag');
const watch = acc('watch', 'Watch');
const plain = acc('plain');
const photo = 'data:image/jpeg;base64,AAAA';
const chosenHat: GarmentRef = { url: '/files/hatA.png', closetId: 'HATA', subcategory: 'Hat', size: 'M' };

const names = (list: Choice[]) => list.map((c) => (typeof c === 'string' ? 'photo' : c.url.replace(/^\/files\/|\.png$/g, '')));

describe('placing an accessory', () => {
  it.each([
    ['into the empty card', [], 0, watch, ['watch']],
    ['a hat of the same kind replaces the other hat, wherever it stands', [hatA, bagB], 1, hatC, ['bagB', 'hatC']],
    ['the same kind also when the old one came from the session', [chosenHat, bagB], 0, hatC, ['hatC', 'bagB']],
    ['a hat chosen for the bag cell keeps the bag and the watch', [hatA, bagB, watch], 1, hatC, ['bagB', 'hatC', 'watch']],
    ['the one in the tapped cell is taken out again', [hatA, bagB], 1, bagB, ['hatA']],
    ['the last one taken out leaves none', [hatA], 0, hatA, []],
    ['the same item from another cell moves to the tapped cell', [hatA, bagB, watch], 2, hatA, ['bagB', 'watch', 'hatA']],
    ['a cell past the end appends', [hatA], 3, bagB, ['hatA', 'bagB']],
    ['a new item replaces what stands in the tapped cell', [hatA, bagB, watch], 1, plain, ['hatA', 'plain', 'watch']],
    ['items without a subcategory never push others out', [plain, photo], 2, acc('other'), ['plain', 'photo', 'other']],
    ['a full card replaces the last cell', [hatA, bagB, watch, plain], 3, acc('ring', 'Ring'), ['hatA', 'bagB', 'watch', 'ring']],
  ] as const)('%s', (_name, list, index, item, expected) => {
    expect(names(placeAccessory(list as readonly Choice[], index, item))).toEqual(expected);
  });

  it('highlights the addresses of the pending choice', () => {
    expect(pendingAddresses([hatA, photo])).toEqual(new Set(['/files/hatA.png', photo]));
    expect(pendingAddresses(bagB)).toEqual(new Set(['/files/bagB.png']));
    expect(pendingAddresses(null).size).toBe(0);
  });
});

describe('confirming', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.stubGlobal('indexedDB', new IDBFactory());
    useFittingSession.getState().resetAll();
  });

  const pose = (url: string): CatalogItem => ({ id: 'p1', url, category: 'POSE', closetId: 'POSE-1', closetName: 'Model', detail: { heightCm: 170 } });

  it.each([
    ['a catalogue model', pose('/files/pose-01.png'), { url: '/files/pose-01.png', closetId: 'POSE-1', closetName: 'Model', detail: { heightCm: 170 } }, null],
    [
      'the sample person brings both sample pictures',
      pose('https://cdn.example/x/sample-person-front.png?v=2'),
      { url: '/images/camera/sample-person-front.png', closetId: 'POSE-1', closetName: 'Model', detail: { heightCm: 170 } },
      '/images/camera/sample-person-side.png',
    ],
  ])('the model: %s', (_name, choice, front, side) => {
    const session = useFittingSession.getState();
    session.setSideUserImage('data:side');
    session.setMeasurements({ height: 170 });
    session.setRawResults('{}');
    session.recordFittingTraceEvent('CAPTURE_STARTED');
    confirmModel(useFittingSession.getState(), choice);
    const after = useFittingSession.getState();
    expect(after.userImage).toMatchObject({ url: choice.url, closetId: 'POSE-1' });
    expect(after.frontUserImage).toEqual(front);
    expect(after.sideUserImage).toBe(side);
    expect([after.measurements, after.rawResults, after.sideRawResults, after.fittingTrace]).toEqual([null, null, null, null]);
  });

  it('a top or bottom carries the slot size and its slot name; a bare address becomes a record', () => {
    const session = useFittingSession.getState();
    session.setSelectedTopSize('L');
    confirmGarment(useFittingSession.getState(), 'top', { id: 't', url: '/files/t.png', category: 'TOP', subcategory: 'Knit', closetId: 'T-1', price: 1000 });
    expect(useFittingSession.getState().selectedTop).toEqual({ url: '/files/t.png', closetId: 'T-1', price: 1000, size: 'L', subcategory: 'top' });
    confirmGarment(useFittingSession.getState(), 'bottom', photo);
    expect(useFittingSession.getState().selectedBottom).toEqual({ url: photo, size: 'S', subcategory: 'bottom' });
  });

  it('accessories are reduced with their subcategory; an emptied list is none', () => {
    confirmAccessories(useFittingSession.getState(), [chosenHat, bagB, photo]);
    expect(useFittingSession.getState().selectedItem).toEqual([
      chosenHat,
      { url: '/files/bagB.png', closetId: 'BAGB', subcategory: 'Bag' },
      photo,
    ]);
    confirmAccessories(useFittingSession.getState(), []);
    expect(useFittingSession.getState().selectedItem).toBeNull();
  });
});

describe('layout', () => {
  const top = '/t.png';
  const bottom = '/b.png';
  it.each([
    ['nothing chosen', null, null, [], null, false, 'top'],
    ['only a top', top, null, [], null, false, 'top'],
    ['only a bottom, never toggled', null, bottom, [], null, true, 'top'],
    ['only a bottom, section closed by the shopper', null, bottom, [], false, false, 'bottom'],
    ['only accessories, section closed', null, null, ['/a.png'], false, false, 'item'],
    ['bottom and accessories, section closed', null, bottom, ['/a.png'], false, false, 'top'],
    ['only a top, section opened by the shopper', top, null, [], true, true, 'top'],
  ] as const)('%s', (_name, t, b, items, toggled, open, primary) => {
    const outfit = { top: t, bottom: b, items };
    expect(isOptionalOpen(toggled, outfit)).toBe(open);
    expect(primarySlot(outfit, isOptionalOpen(toggled, outfit))).toBe(primary);
  });

  it('is ready with a model picture and any garment', () => {
    expect(isSelectionReady(null, { top: '/t.png', bottom: null, items: [] })).toBe(false);
    expect(isSelectionReady('/m.png', { top: null, bottom: null, items: [] })).toBe(false);
    expect(isSelectionReady('/m.png', { top: null, bottom: null, items: ['/a.png'] })).toBe(true);
  });
});

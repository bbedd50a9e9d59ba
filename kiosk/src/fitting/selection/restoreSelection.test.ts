import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useFittingSession } from '../session/fittingSession';
import type { GarmentRecord } from '../session/garmentRef';
import type { CapturedImages, SelectionSnapshot } from '../session/selectionSnapshot';
import { restoreSelection, selectionAddress, type RestoreSources } from './restoreSelection';

const CATALOGUE: Record<string, GarmentRecord> = {
  'TOP-1': { url: '/files/top1.png', closetId: 'TOP-1', closetName: 'Tee', subcategory: 'T-Shirt', detail: null, price: 1, metadata: null },
  'HAT-1': { url: '/files/hat1.png', closetId: 'HAT-1', closetName: 'Hat', subcategory: 'Hat', detail: null, price: 2, metadata: null },
  'BAG-1': { url: '/files/bag1.png', closetId: 'BAG-1', closetName: 'Bag', subcategory: 'Bag', detail: null, price: 3, metadata: null },
  'POSE-1': { url: '/files/pose1.png', closetId: 'POSE-1', closetName: 'Model', subcategory: null, detail: null, price: null, metadata: null },
};

const emptySnapshot = (over: Partial<SelectionSnapshot> = {}): SelectionSnapshot => ({
  pose: null, frontUserImage: null, sideUserImage: null, top: null, bottom: null, items: [],
  measurements: null, rawResults: null, sideRawResults: null, ...over,
});

function sources(snapshot: SelectionSnapshot | null, captured: CapturedImages | null = null) {
  const findById = vi.fn(async (id: string) => CATALOGUE[id] ?? null);
  const s: RestoreSources = { readSnapshot: () => snapshot, readCaptured: async () => captured, findById };
  return { sources: s, findById };
}

const session = () => useFittingSession.getState();
const restore = (search: string, src: RestoreSources) => restoreSelection(session, search, src);

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal('indexedDB', new IDBFactory());
  session().resetAll();
});

describe('restoring on entry', () => {
  it('finds catalogue ids of the address in an empty session; an id not found stays a bare address', async () => {
    const { sources: src, findById } = sources(null);
    await restore('?top=TOP-1&items=HAT-1,,GONE', src);
    expect(session().selectedTop).toEqual(CATALOGUE['TOP-1']);
    expect(session().selectedItem).toEqual([CATALOGUE['HAT-1'], 'GONE']);
    expect(findById.mock.calls.map(([id]) => id)).toEqual(['TOP-1', 'HAT-1', 'GONE']);
  });

  it('takes stored garments by id or address without asking, and bare addresses as they are', async () => {
    const storedTop = { url: '/files/top1.png', closetId: 'TOP-1', size: 'L', subcategory: 'top' };
    const { sources: src, findById } = sources(
      emptySnapshot({ pose: CATALOGUE['POSE-1'], top: storedTop, items: [CATALOGUE['BAG-1']], measurements: { height: 170 }, rawResults: '{"a":1}' }),
    );
    await restore('?pose=POSE-1&top=TOP-1&bottom=/files/b.png&items=/files/bag1.png', src);
    expect(findById).not.toHaveBeenCalled();
    expect(session()).toMatchObject({
      userImage: CATALOGUE['POSE-1'],
      frontUserImage: CATALOGUE['POSE-1'],
      selectedTop: storedTop,
      selectedTopSize: 'L',
      selectedBottom: '/files/b.png',
      selectedItem: [CATALOGUE['BAG-1']],
      measurements: { height: 170 },
      rawResults: '{"a":1}',
    });
  });

  it('without parameters sets the stored values, photos from the store of pictures included, measurements kept', async () => {
    const front = 'data:image/jpeg;base64,FRONT';
    const itemPhoto = 'data:image/jpeg;base64,ITEM';
    const { sources: src } = sources(
      emptySnapshot({ top: CATALOGUE['TOP-1'], items: [CATALOGUE['HAT-1']], measurements: { height: 160 }, rawResults: '{}' }),
      { pose: front, frontUserImage: front, sideUserImage: null, top: null, bottom: 'data:image/jpeg;base64,B', items: [itemPhoto] },
    );
    await restore('', src);
    expect(session()).toMatchObject({
      userImage: front,
      frontUserImage: front,
      selectedTop: CATALOGUE['TOP-1'],
      selectedBottom: 'data:image/jpeg;base64,B',
      selectedItem: [CATALOGUE['HAT-1'], itemPhoto],
      measurements: { height: 160 },
      rawResults: '{}',
    });
  });

  it('a pose of the address unlike the stored one drops the side photo and the measurements', async () => {
    const { sources: src } = sources(
      emptySnapshot({ pose: '/files/old.png', frontUserImage: '/files/old.png', sideUserImage: '/files/side.png', measurements: { height: 150 } }),
    );
    await restore('?pose=POSE-1', src);
    expect(session()).toMatchObject({ userImage: CATALOGUE['POSE-1'], frontUserImage: CATALOGUE['POSE-1'], sideUserImage: null, measurements: null });
  });

  it('the sample person brings both sample pictures', async () => {
    const { sources: src } = sources(null);
    await restore('?pose=/images/camera/sample-person-front.png', src);
    expect(session()).toMatchObject({
      userImage: '/images/camera/sample-person-front.png',
      frontUserImage: '/images/camera/sample-person-front.png',
      sideUserImage: '/images/camera/sample-person-side.png',
    });
  });

  it('reads no snapshot into a session that holds an outfit, and matches the address against that outfit', async () => {
    session().setSelectedTop(CATALOGUE['TOP-1']);
    const readSnapshot = vi.fn(() => emptySnapshot({ bottom: '/files/b.png' }));
    const readCaptured = vi.fn(async () => null);
    const findById = vi.fn(async () => null);
    await restore('?top=TOP-1', { readSnapshot, readCaptured, findById });
    expect(readSnapshot).not.toHaveBeenCalled();
    expect(readCaptured).not.toHaveBeenCalled();
    expect(findById).not.toHaveBeenCalled();
    expect(session()).toMatchObject({ selectedTop: CATALOGUE['TOP-1'], selectedBottom: null });
  });
});

describe('the address', () => {
  it.each([
    ['nothing chosen', {}, '?target=top', '/selection'],
    [
      'catalogue ids only, other parameters kept',
      {
        userImage: 'data:image/jpeg;base64,X',
        selectedTop: CATALOGUE['TOP-1'],
        selectedBottom: '/files/b.png',
        selectedItem: [CATALOGUE['HAT-1'], 'data:x', { url: '/files/r.png', id: 'r9' }],
      },
      '?pose=OLD&target=item&from=qr',
      '/selection?from=qr&top=TOP-1&items=HAT-1%2Cr9',
    ],
    ['a single accessory', { userImage: CATALOGUE['POSE-1'], selectedItem: CATALOGUE['BAG-1'] }, '', '/selection?pose=POSE-1&items=BAG-1'],
  ])('%s', (_name, fields, search, address) => {
    useFittingSession.setState(fields);
    expect(selectionAddress(session(), search)).toBe(address);
  });
});

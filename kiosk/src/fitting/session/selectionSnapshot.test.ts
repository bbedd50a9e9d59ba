import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearSelectionSnapshot,
  readCapturedImages,
  readSelectionSnapshot,
  writeSelectionSnapshot,
  type SelectionSnapshot,
} from './selectionSnapshot';

const FRONT = 'data:image/jpeg;base64,FRONTPHOTO';
const SIDE = 'data:image/jpeg;base64,SIDEPHOTO';
const OWN_TOP = 'data:image/jpeg;base64,OWNTOP';
const OWN_CAP = 'data:image/jpeg;base64,OWNCAP';
const CATALOGUE_TOP = { url: 'https://cdn.example/top.png', closetId: 'T-1', subcategory: 'top', size: 'M' };

const selection = (over: Partial<SelectionSnapshot> = {}): SelectionSnapshot => ({
  pose: null,
  frontUserImage: null,
  sideUserImage: null,
  top: null,
  bottom: null,
  items: [],
  measurements: null,
  rawResults: null,
  sideRawResults: null,
  ...over,
});

const storedText = () => localStorage.getItem('vestora_kiosk_selections');
const stored = () => JSON.parse(storedText() ?? 'null');

/** The IndexedDB record exactly as stored, read without the module under test. */
function rawRecord(): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('vestora_kiosk_images', 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction('selections', 'readonly').objectStore('selections').get('current');
      get.onsuccess = () => {
        db.close();
        resolve(get.result);
      };
      get.onerror = () => reject(get.error);
    };
  });
}

/**
 * An IndexedDB whose first connection opens late, as a busy disk would make
 * it: an unordered write issued after it would finish first.
 */
function slowFirstOpen(real: IDBFactory): IDBFactory {
  let opened = 0;
  const open = (name: string, version?: number) => {
    const late: Partial<IDBOpenDBRequest> & { result?: IDBDatabase; error?: DOMException | null } = {};
    setTimeout(() => {
      const request = real.open(name, version);
      request.onupgradeneeded = (event) => {
        late.result = request.result;
        late.onupgradeneeded?.call(request, event);
      };
      request.onsuccess = (event) => {
        late.result = request.result;
        late.onsuccess?.call(request, event);
      };
      request.onerror = (event) => {
        late.error = request.error;
        late.onerror?.call(request, event);
      };
    }, opened++ === 0 ? 20 : 0);
    return late as IDBOpenDBRequest;
  };
  return { open } as unknown as IDBFactory;
}

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal('indexedDB', new IDBFactory());
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('writing the selection snapshot', () => {
  it('keeps photos out of local storage and puts them in the image database', async () => {
    await writeSelectionSnapshot(selection({ pose: FRONT, frontUserImage: FRONT, sideUserImage: SIDE, top: { url: OWN_TOP }, items: [OWN_CAP] }));
    expect(stored()).toEqual(selection());
    expect(await rawRecord()).toEqual({ pose: FRONT, frontUserImage: FRONT, sideUserImage: SIDE, top: { url: OWN_TOP }, bottom: null, items: [OWN_CAP] });
  });

  it('stores every field the writer passes, without photos among the accessories or as the measured picture', async () => {
    const measurements = { height: 172, chest_circumference: 94, annotatedImageUrl: FRONT };
    await writeSelectionSnapshot(selection({
      pose: '/images/camera/sample-person-front.png',
      top: CATALOGUE_TOP,
      items: [OWN_CAP, '/images/bag.png'],
      measurements,
      rawResults: '{"processingTime":3.2}',
      gender: 'male',
      height: 172,
    }));
    expect(stored()).toEqual({
      ...selection(),
      pose: '/images/camera/sample-person-front.png',
      top: CATALOGUE_TOP,
      items: ['/images/bag.png'],
      measurements: { height: 172, chest_circumference: 94 },
      rawResults: '{"processingTime":3.2}',
      gender: 'male',
      height: 172,
    });
    expect(await rawRecord()).toEqual({ pose: null, frontUserImage: null, sideUserImage: null, top: null, bottom: null, items: [OWN_CAP] });
  });

  it('keeps a measured picture that is an address', async () => {
    const measurements = { height: 160, annotatedImageUrl: 'https://cdn.example/annotated.png' };
    await writeSelectionSnapshot(selection({ measurements }));
    expect(stored().measurements).toEqual(measurements);
  });

  it('deletes the image record when the selection holds no photo', async () => {
    await writeSelectionSnapshot(selection({ frontUserImage: FRONT }));
    await writeSelectionSnapshot(selection({ top: CATALOGUE_TOP }));
    expect(await rawRecord()).toBeUndefined();
    expect(stored().top).toEqual(CATALOGUE_TOP);
  });

  it.each([
    ['a photo-less write after a photo write', [selection({ pose: FRONT }), selection()], undefined],
    ['a photo write after a photo-less write', [selection(), selection({ pose: SIDE })], { pose: SIDE }],
    ['the newest of several photo writes', [selection({ pose: FRONT }), selection({ pose: SIDE }), selection({ top: OWN_TOP })], { pose: null, top: OWN_TOP }],
  ])('lets the later write win when writes overlap: %s', async (_name, writes, expected) => {
    vi.stubGlobal('indexedDB', slowFirstOpen(indexedDB));
    await Promise.all(writes.map((snapshot) => writeSelectionSnapshot(snapshot)));
    const record = await rawRecord();
    if (expected === undefined) expect(record).toBeUndefined();
    else expect(record).toMatchObject(expected);
  });

  it('removes the stored text and logs when local storage refuses it, and still stores the photos', async () => {
    localStorage.setItem('vestora_kiosk_selections', JSON.stringify(selection({ top: CATALOGUE_TOP })));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const refuse = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const written = writeSelectionSnapshot(selection({ pose: FRONT, bottom: '/images/jeans.png' }));
    refuse.mockRestore();
    await expect(written).resolves.toBeUndefined();
    expect(storedText()).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Selection] Could not persist selections to local storage.', expect.anything());
    expect(await rawRecord()).toMatchObject({ pose: FRONT });
  });
});

describe('reading the selection snapshot', () => {
  it('gives back what was written: addresses from local storage, photos from the image database', async () => {
    const written = selection({ pose: FRONT, sideUserImage: SIDE, top: CATALOGUE_TOP, items: ['/images/bag.png', OWN_CAP], rawResults: '{}' });
    await writeSelectionSnapshot(written);
    expect(readSelectionSnapshot()).toEqual({ ...written, pose: null, sideUserImage: null, items: ['/images/bag.png'] });
    expect(await readCapturedImages()).toEqual({ pose: FRONT, frontUserImage: null, sideUserImage: SIDE, top: null, bottom: null, items: [OWN_CAP] });
  });

  it('reads nothing when nothing is stored', async () => {
    expect(readSelectionSnapshot()).toBeNull();
    expect(await readCapturedImages()).toBeNull();
  });

  it.each([
    ['unreadable text', '{"pose":'],
    ['a number', '42'],
    ['null', 'null'],
    ['a list', '["/a.png"]'],
  ])('ignores %s after logging it', (_name, text) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('vestora_kiosk_selections', text);
    expect(readSelectionSnapshot()).toBeNull();
    expect(error).toHaveBeenCalledWith('Failed to parse stored selections:', expect.anything());
  });

  it('reads fields of the wrong kind as empty', () => {
    localStorage.setItem('vestora_kiosk_selections', JSON.stringify({
      pose: 5, top: { closetId: 'no-url' }, bottom: '/images/jeans.png', items: 'x', measurements: [1], rawResults: {}, gender: 'other', height: '170',
    }));
    expect(readSelectionSnapshot()).toEqual(selection({ bottom: '/images/jeans.png' }));
  });
});

describe('the image database half', () => {
  it('clears the stored photos', async () => {
    await writeSelectionSnapshot(selection({ pose: FRONT }));
    await clearSelectionSnapshot();
    expect(await readCapturedImages()).toBeNull();
  });

  it('skips writing, reading and clearing silently without IndexedDB', async () => {
    vi.stubGlobal('indexedDB', undefined);
    const warn = vi.spyOn(console, 'warn');
    await writeSelectionSnapshot(selection({ pose: FRONT, top: CATALOGUE_TOP }));
    expect(await readCapturedImages()).toBeNull();
    await clearSelectionSnapshot();
    expect(warn).not.toHaveBeenCalled();
    expect(stored().top).toEqual(CATALOGUE_TOP);
  });

  it.each([
    ['a write', () => writeSelectionSnapshot(selection({ pose: FRONT })), '[Selection] Could not persist captured images.'],
    ['a read', () => readCapturedImages(), '[Selection] Could not restore captured images.'],
    ['a clear', () => clearSelectionSnapshot(), '[Selection] Could not clear captured images.'],
  ])('logs a failing database on %s and carries on', async (_name, operation, text) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const broken = new IDBFactory();
    vi.spyOn(broken, 'open').mockImplementation(() => {
      throw new DOMException('disk error', 'UnknownError');
    });
    vi.stubGlobal('indexedDB', broken);
    await expect(operation()).resolves.not.toThrow();
    expect(warn).toHaveBeenCalledWith(text, expect.any(DOMException));
    // The queue is not stuck behind the failure.
    vi.stubGlobal('indexedDB', new IDBFactory());
    await writeSelectionSnapshot(selection({ pose: SIDE }));
    expect(await readCapturedImages()).toMatchObject({ pose: SIDE });
  });
});

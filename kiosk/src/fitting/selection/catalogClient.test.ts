import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../frame/stores/authStore';
import { fetchCatalogPage, fetchSubcategories, findCatalogGarment, type CatalogFilter } from './catalogClient';
import { chosenGarment, toCatalogItems } from './catalogItem';

const photo = (over: Record<string, unknown> = {}) => ({
  id: 'c1',
  image_url: '/files/raw.png',
  originalImageUrl: '/files/raw.png',
  displayImageUrl: '/files/shown.png',
  category: 'TOP',
  subcategory: 'Knit',
  closetName: 'Rib knit',
  closetId: 'TOP-001',
  detail: { sizes: { S: { cloth_length: 60 } } },
  price: 39000,
  metadata: { note: 'soft' },
  ...over,
});

const filter = (over: Partial<CatalogFilter> = {}): CatalogFilter => ({
  category: 'TOP',
  subcategory: null,
  gender: 'MALE',
  occasion: 'WORK',
  presetId: null,
  ...over,
});

beforeEach(() => {
  useAuthStore.setState({ token: 'tok', device: null });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('catalogue answers', () => {
  it('maps categories, takes the display picture first and leaves nulls and wrong kinds out', () => {
    const items = toCatalogItems([
      photo(),
      photo({ id: 'a', category: 'accessory', displayImageUrl: null, subcategory: null, detail: 'big', price: 'x', metadata: [1] }),
      photo({ id: 'm', category: 'MODEL', closetId: null, closetName: null }),
      photo({ id: 'p', category: 'pose' }),
      photo({ id: 'u', category: 'SHOES' }),
      photo({ id: 'n', category: null }),
      photo({ id: 'x', displayImageUrl: null, image_url: null }),
      null,
      'text',
    ]);
    expect(items).toEqual([
      { id: 'c1', url: '/files/shown.png', category: 'TOP', subcategory: 'Knit', closetName: 'Rib knit', closetId: 'TOP-001', detail: { sizes: { S: { cloth_length: 60 } } }, price: 39000, metadata: { note: 'soft' } },
      { id: 'a', url: '/files/raw.png', category: 'ITEM', closetName: 'Rib knit', closetId: 'TOP-001' },
      { id: 'm', url: '/files/shown.png', category: 'POSE', subcategory: 'Knit', detail: { sizes: { S: { cloth_length: 60 } } }, price: 39000, metadata: { note: 'soft' } },
      expect.objectContaining({ id: 'p', category: 'POSE' }),
    ]);
    expect(console.warn).toHaveBeenCalledWith('[catalog] Unrecognized category "SHOES", skipping');
    expect(console.warn).toHaveBeenCalledWith('[catalog] Unrecognized category "null", skipping');
    expect(toCatalogItems({ items: [] })).toEqual([]);
  });

  it('a chosen entry keeps its product code, else its record id', () => {
    const [withCode, withoutCode] = toCatalogItems([photo(), photo({ id: 'm', closetId: null })]);
    expect(chosenGarment(withCode)).toEqual({
      url: '/files/shown.png', closetName: 'Rib knit', closetId: 'TOP-001', detail: { sizes: { S: { cloth_length: 60 } } }, price: 39000, metadata: { note: 'soft' },
    });
    expect(chosenGarment(withoutCode, true)).toMatchObject({ id: 'm', subcategory: 'Knit' });
    expect(chosenGarment(withoutCode, true).closetId).toBeUndefined();
  });
});

describe('requests', () => {
  it('a page sends the back end category, and gender and occasion for tops and bottoms only', async () => {
    const send = vi.fn().mockResolvedValue({ getAllClosetPhotos: { items: [photo(), photo({ category: 'HAT' })], totalCount: 9 } });
    const result = await fetchCatalogPage(filter(), 30, undefined, send);
    expect(result.received).toBe(2);
    expect(result.items).toHaveLength(1);
    expect(send).toHaveBeenLastCalledWith(
      'GetAllClosetPhotos',
      { offset: 30, limit: 15, category: 'TOP', subcategory: undefined, gender: 'MALE', occasion: 'WORK', presetId: undefined },
      { token: 'tok', signal: undefined },
    );
    await fetchCatalogPage(filter({ category: 'ITEM', subcategory: 'Hat', presetId: '4' }), 0, undefined, send);
    expect(send.mock.lastCall![1]).toEqual({ offset: 0, limit: 15, category: 'ACCESSORY', subcategory: 'Hat', gender: undefined, occasion: undefined, presetId: '4' });
    send.mockResolvedValueOnce({ getAllClosetPhotos: { items: null } });
    expect(await fetchCatalogPage(filter(), 0, undefined, send)).toEqual({ items: [], received: 0 });
  });

  it('subcategories keep only names', async () => {
    const send = vi.fn().mockResolvedValue({ getClosetPhotoSubcategories: ['Hat', null, '', 3, 'Bag'] });
    expect(await fetchSubcategories(filter({ category: 'ITEM', presetId: '2' }), undefined, send)).toEqual(['Hat', 'Bag']);
    expect(send.mock.lastCall![1]).toEqual({ category: 'ACCESSORY', presetId: '2', gender: undefined, occasion: undefined });
  });

  it('an id look-up yields every field, nothing without a token, and nothing on failure', async () => {
    const send = vi.fn().mockResolvedValue({ getAllClosetPhotos: { items: [photo({ closetId: null, metadata: null })] } });
    expect(await findCatalogGarment('c1', send)).toEqual({
      url: '/files/shown.png', closetId: 'c1', closetName: 'Rib knit', subcategory: 'Knit', detail: { sizes: { S: { cloth_length: 60 } } }, price: 39000, metadata: null,
    });
    expect(send).toHaveBeenLastCalledWith('GetClosetPhoto', { search: 'c1' }, { token: 'tok' });
    send.mockResolvedValueOnce({ getAllClosetPhotos: { items: [] } });
    expect(await findCatalogGarment('gone', send)).toBeNull();
    send.mockRejectedValueOnce(new Error('boom'));
    expect(await findCatalogGarment('c1', send)).toBeNull();
    expect(console.error).toHaveBeenCalledWith('Failed to fetch closet photo by ID:', expect.any(Error));
    useAuthStore.setState({ token: null });
    send.mockClear();
    expect(await findCatalogGarment('c1', send)).toBeNull();
    expect(send).not.toHaveBeenCalled();
  });
});

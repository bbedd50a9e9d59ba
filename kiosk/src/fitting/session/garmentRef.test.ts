import { describe, expect, it } from 'vitest';
import { accessoryList, asGarmentRef, garmentAddress, garmentCatalogueId, isCapture, isSamePicture, type GarmentRef } from './garmentRef';

// Two JPEG data URLs that differ but share what follows their last "/" (every
// JPEG ends with the same bytes, so this tail repeats across photos).
const JPEG_A = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkS//Z';
const JPEG_B = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoH//Z';

describe('derived values of an outfit reference', () => {
  it.each<[string, GarmentRef | null, string, string, boolean]>([
    ['nothing', null, '', '', false],
    ['a bare application path', '/images/camera/sample-person-front.png', '/images/camera/sample-person-front.png', '', false],
    ['a bare capture', JPEG_A, JPEG_A, '', true],
    ['a catalogue record', { url: 'https://cdn.example/t.png', closetId: 'T-01', id: 'rec-9' }, 'https://cdn.example/t.png', 'T-01', false],
    ['a record without product code', { url: 'https://cdn.example/t.png', closetId: null, id: 'rec-9' }, 'https://cdn.example/t.png', 'rec-9', false],
    ['a record holding a capture', { url: JPEG_B }, JPEG_B, '', true],
  ])('%s', (_name, ref, address, catalogueId, capture) => {
    expect(garmentAddress(ref)).toBe(address);
    expect(garmentCatalogueId(ref)).toBe(catalogueId);
    expect(isCapture(ref)).toBe(capture);
  });

  it.each<[string, GarmentRef | null, GarmentRef | null, boolean]>([
    ['the same file under another query and host', 'https://a.example/p/model.png?v=1', { url: 'https://b.example/x/model.png?v=2' }, true],
    ['an application path and its absolute form', '/images/model.png', 'https://kiosk.local/images/model.png', true],
    ['two different files', '/images/model.png', '/images/other.png', false],
    ['a picture and none', '/images/model.png', null, false],
    ['two JPEG captures whose base64 ends alike', JPEG_A, JPEG_B, false],
    ['a capture and itself', JPEG_A, { url: JPEG_A }, true],
  ])('same picture: %s', (_name, a, b, same) => {
    expect(isSamePicture(a, b)).toBe(same);
    expect(isSamePicture(b, a)).toBe(same);
  });

  it.each<[string, unknown, GarmentRef | null]>([
    ['text', '/a.png', '/a.png'],
    ['empty text', '', null],
    ['a record with an address', { url: '/a.png', closetId: 'A' }, { url: '/a.png', closetId: 'A' }],
    ['a record without an address', { closetId: 'A' }, null],
    ['a list', ['/a.png'], null],
    ['a number', 7, null],
  ])('reads %s as a reference or nothing', (_name, value, expected) => {
    expect(asGarmentRef(value)).toEqual(expected);
  });

  it('treats a single accessory as a list of one and none as empty', () => {
    expect(accessoryList(null)).toEqual([]);
    expect(accessoryList('/bag.png')).toEqual(['/bag.png']);
    expect(accessoryList(['/bag.png', { url: '/hat.png' }])).toEqual(['/bag.png', { url: '/hat.png' }]);
  });
});

import { describe, expect, it } from 'vitest';
import { buildFittingItems } from './fittingItems';

const ORIGIN = 'http://kiosk.test';

describe('fitting items', () => {
  it('lists the model picture, top, bottom and accessories with absolute addresses', () => {
    const items = buildFittingItems(
      {
        frontUserImage: 'data:image/jpeg;base64,AAAA',
        userImage: '/images/camera/sample-person-front.png',
        selectedTop: { url: 'https://cdn.test/top.png', closetId: 'TOP-1' },
        selectedBottom: { url: 'files/bottom.png' },
        selectedItem: ['/images/bag.png', { url: 'http://cdn.test/hat.png', closetId: 'ACC-2' }],
      },
      ORIGIN,
    );
    expect(items).toEqual([
      { role: 'POSE', url: 'data:image/jpeg;base64,AAAA' },
      { role: 'TOP', closetPhotoId: 'TOP-1', closetPhotoUrl: 'https://cdn.test/top.png' },
      { role: 'BOTTOM', url: 'http://kiosk.test/files/bottom.png' },
      { role: 'ACCESSORY', url: 'http://kiosk.test/images/bag.png' },
      { role: 'ACCESSORY', closetPhotoId: 'ACC-2', closetPhotoUrl: 'http://cdn.test/hat.png' },
    ]);
  });

  it('takes the chosen model picture without a front photo and leaves empty slots out', () => {
    expect(
      buildFittingItems(
        { frontUserImage: null, userImage: '/images/camera/sample-person-front.png', selectedTop: null, selectedBottom: null, selectedItem: '/a.png' },
        ORIGIN,
      ),
    ).toEqual([
      { role: 'POSE', url: 'http://kiosk.test/images/camera/sample-person-front.png' },
      { role: 'ACCESSORY', url: 'http://kiosk.test/a.png' },
    ]);
  });
});

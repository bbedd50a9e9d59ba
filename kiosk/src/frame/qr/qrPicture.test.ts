import { describe, expect, it } from 'vitest';
import {
  QR_MAX_CHARACTERS,
  checkQrPictureOptions,
  encodeQrMatrix,
  moduleEdges,
  paintQrMatrix,
  type QrMatrix,
} from './qrPicture';

/** A 2D context stand-in that rasterises fillRect calls into a colour per pixel. */
function recordingContext(size: number) {
  const pixels: string[] = new Array(size * size).fill('unpainted');
  const ctx = {
    fillStyle: '' as string | CanvasGradient | CanvasPattern,
    fillRect(x: number, y: number, w: number, h: number) {
      for (let row = y; row < y + h; row++) {
        for (let col = x; col < x + w; col++) {
          if (row < 0 || col < 0 || row >= size || col >= size) throw new Error(`painted outside at ${col},${row}`);
          pixels[row * size + col] = String(ctx.fillStyle);
        }
      }
    },
  };
  return { ctx, pixel: (x: number, y: number) => pixels[y * size + x], pixels };
}

describe('encodeQrMatrix', () => {
  it('uses error correction level M: 15 bytes need version 2, which level L would fit in version 1', () => {
    // Byte-mode capacity of version 1: 17 bytes at L, 14 at M.
    expect(encodeQrMatrix('https://a.b/cde').size).toBe(25);
    expect(encodeQrMatrix('https://a.b/cd').size).toBe(21);
  });

  it('puts the finder patterns in three corners', () => {
    const { size, data } = encodeQrMatrix('https://kiosk.example.com/r/3f9a');
    const dark = (row: number, col: number) => data[row * size + col] !== 0;
    for (const [top, left] of [[0, 0], [0, size - 7], [size - 7, 0]]) {
      // Outer ring dark, the ring inside it light, the 3 × 3 centre dark.
      expect(dark(top, left + 3)).toBe(true);
      expect(dark(top + 1, left + 3)).toBe(false);
      expect(dark(top + 3, left + 3)).toBe(true);
    }
  });

  it('holds up to 5596 digits, the most any symbol takes at level M', () => {
    expect(encodeQrMatrix('7'.repeat(QR_MAX_CHARACTERS)).size).toBe(177);
  });

  it.each([
    { input: 'one digit too many', text: '7'.repeat(QR_MAX_CHARACTERS + 1) },
    { input: 'a kiosk photo as a data address', text: 'data:image/jpeg;base64,' + '/9j/4AAQ'.repeat(50_000) },
    { input: 'bytes over the version 40 capacity', text: 'https://a.b/' + 'é'.repeat(1200) },
    { input: 'an empty text', text: '' },
  ])('refuses $input', ({ text }) => {
    expect(() => encodeQrMatrix(text)).toThrow();
  });
});

describe('moduleEdges', () => {
  it.each([
    { count: 51, size: 235 },
    { count: 31, size: 172 },
    { count: 27, size: 280 },
    { count: 23, size: 300 },
    { count: 179, size: 100 },
  ])('spreads $count modules over exactly $size pixels without drift', ({ count, size }) => {
    const edges = moduleEdges(count, size);
    expect(edges[0]).toBe(0);
    expect(edges[count]).toBe(size);
    edges.forEach((edge, k) => expect(Math.abs(edge - (k * size) / count)).toBeLessThanOrEqual(0.5));
  });

  it('gives equal modules when the size divides evenly', () => {
    const edges = moduleEdges(25, 250);
    expect(new Set(edges.slice(1).map((edge, k) => edge - edges[k]))).toEqual(new Set([10]));
  });
});

describe('paintQrMatrix', () => {
  // A 3 × 3 symbol: dark diagonal, plus a run of two in the last row.
  const matrix: QrMatrix = { size: 3, data: [1, 0, 0, 0, 1, 0, 0, 1, 1] };

  it('covers the whole square, margin in the light colour, each module in its own colour', () => {
    const size = 47; // 5 cells of 9.4 pixels
    const { ctx, pixel, pixels } = recordingContext(size);
    paintQrMatrix(ctx, matrix, { size, margin: 1, lightColor: '#fafafa' });
    expect(pixels).not.toContain('unpainted');

    const centre = (cell: number) => Math.floor(((cell + 0.5) * size) / 5);
    for (let row = 0; row < 5; row++) {
      for (let col = 0; col < 5; col++) {
        const inSymbol = row >= 1 && row <= 3 && col >= 1 && col <= 3;
        const dark = inSymbol && matrix.data[(row - 1) * 3 + (col - 1)] === 1;
        expect(pixel(centre(col), centre(row)), `cell ${col},${row}`).toBe(dark ? '#000000' : '#fafafa');
      }
    }
    // The quiet zone is one module wide: about 9.4 pixels, rounded to 9.
    expect(pixel(8, 10)).toBe('#fafafa');
    expect(pixel(9, 10)).toBe('#000000');
  });

  it('draws no margin when it is zero', () => {
    const { ctx, pixel } = recordingContext(30);
    paintQrMatrix(ctx, matrix, { size: 30, margin: 0, lightColor: '#ffffff' });
    expect(pixel(0, 0)).toBe('#000000');
    expect(pixel(29, 29)).toBe('#000000');
  });
});

describe('checkQrPictureOptions', () => {
  it.each([
    { options: { size: 0, margin: 1, lightColor: '#ffffff' }, message: /size/ },
    { options: { size: 172.5, margin: 1, lightColor: '#ffffff' }, message: /size/ },
    { options: { size: 300, margin: -1, lightColor: '#ffffff' }, message: /margin/ },
    { options: { size: 300, margin: 1.5, lightColor: '#ffffff' }, message: /margin/ },
    { options: { size: 300, margin: 1, lightColor: 'white' }, message: /colour/ },
    { options: { size: 300, margin: 1, lightColor: '#fffff' }, message: /colour/ },
  ])('refuses $options', ({ options, message }) => {
    expect(() => checkQrPictureOptions(options)).toThrow(message);
  });

  it.each(['#fff', '#ffff', '#F3F4F6', '#f3f4f680'])('accepts the light colour %s', (lightColor) => {
    expect(() => checkQrPictureOptions({ size: 300, margin: 1, lightColor })).not.toThrow();
  });
});

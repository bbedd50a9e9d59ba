// QR pictures: a text becomes a QR Code symbol (error correction level M; the
// encoder picks segment modes, the smallest version and the best mask), drawn
// as a PNG of exactly size × size pixels.
//
// The symbol is spread over the whole picture: each module is
// size / (modules + 2 × margin) pixels wide on average. Module edges fall on
// whole pixels (rounded from their exact positions), so modules differ by at
// most one pixel and nothing is blurred. The encoder's own canvas renderer is
// not used: it can come out one pixel short of the asked width, and falls
// back to a fixed scale when the width is below the module count.

import { create } from 'qrcode';

export interface QrMatrix {
  /** Modules per side. */
  size: number;
  /** Row-major, one entry per module, non-zero for dark. */
  data: ArrayLike<number>;
}

export interface QrPictureOptions {
  /** Width and height of the picture in pixels. */
  size: number;
  /** Quiet zone round the symbol, in modules. */
  margin: number;
  /** Colour of light modules and of the margin, "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa". */
  lightColor: string;
}

export const DARK_COLOR = '#000000';

const HEX_COLOR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

/**
 * The most characters any QR Code symbol holds at level M: 5596 digits in
 * numeric mode at version 40. Every other mode holds fewer, so a longer text
 * can never fit. Checked before encoding because the encoder's search for the
 * best segment split takes seconds on texts of hundreds of kilobytes (a
 * photo's data address), which would freeze the screen.
 */
export const QR_MAX_CHARACTERS = 5596;

/** Encodes a text as a QR Code symbol at level M; throws when the text does not fit any version. */
export function encodeQrMatrix(text: string): QrMatrix {
  if (text.length > QR_MAX_CHARACTERS) {
    throw new RangeError(`Text of ${text.length} characters is too long for a QR Code (at most ${QR_MAX_CHARACTERS})`);
  }
  const { modules } = create(text, { errorCorrectionLevel: 'M' });
  return { size: modules.size, data: modules.data };
}

/**
 * Pixel edges of `count` equal cells spread over `size` pixels: cell k spans
 * [edges[k], edges[k + 1]). Each edge is its exact position k × size / count
 * rounded to the nearest pixel (in whole numbers, so no drift).
 */
export function moduleEdges(count: number, size: number): number[] {
  return Array.from({ length: count + 1 }, (_, k) => Math.floor((2 * k * size + count) / (2 * count)));
}

export function checkQrPictureOptions({ size, margin, lightColor }: QrPictureOptions): void {
  if (!Number.isInteger(size) || size <= 0) {
    throw new RangeError(`QR picture size must be a positive whole number of pixels, got ${size}`);
  }
  if (!Number.isInteger(margin) || margin < 0) {
    throw new RangeError(`QR margin must be a whole number of modules, zero or more, got ${margin}`);
  }
  if (!HEX_COLOR.test(lightColor)) {
    throw new TypeError(`QR light colour must be a hex colour such as "#ffffff", got ${JSON.stringify(lightColor)}`);
  }
}

type Painter = Pick<CanvasRenderingContext2D, 'fillStyle' | 'fillRect'>;

/** Paints the symbol with its quiet zone over the square (0, 0)–(size, size). */
export function paintQrMatrix(ctx: Painter, matrix: QrMatrix, { size, margin, lightColor }: QrPictureOptions): void {
  const edges = moduleEdges(matrix.size + 2 * margin, size);
  ctx.fillStyle = lightColor;
  ctx.fillRect(0, 0, size, size);
  ctx.fillStyle = DARK_COLOR;
  for (let row = 0; row < matrix.size; row++) {
    const top = edges[margin + row];
    const height = edges[margin + row + 1] - top;
    if (height === 0) continue;
    // One rectangle per run of dark modules in the row.
    let col = 0;
    while (col < matrix.size) {
      if (!matrix.data[row * matrix.size + col]) {
        col++;
        continue;
      }
      const start = col;
      while (col < matrix.size && matrix.data[row * matrix.size + col]) col++;
      const left = edges[margin + start];
      const width = edges[margin + col] - left;
      if (width > 0) ctx.fillRect(left, top, width, height);
    }
  }
}

/** The PNG data address of the QR picture of `text`; throws on bad options or a text that does not fit. */
export function renderQrPicture(text: string, options: QrPictureOptions): string {
  checkQrPictureOptions(options);
  const matrix = encodeQrMatrix(text);
  const canvas = document.createElement('canvas');
  canvas.width = options.size;
  canvas.height = options.size;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('No 2D canvas to draw the QR picture on');
  paintQrMatrix(ctx, matrix, options);
  return canvas.toDataURL('image/png');
}

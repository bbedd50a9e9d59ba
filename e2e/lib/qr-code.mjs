// Reading a QR code off the screen as a phone would: a screenshot of the
// element, its pixels decoded by jsQR.
import { createRequire } from 'node:module';
import path from 'node:path';
import jsQR from 'jsqr';
import { root } from './processes.mjs';

// The back end's own image library reads the screenshots.
const sharp = createRequire(path.join(root, 'server/package.json'))('sharp');

/** The text of the QR code in the PNG `png`; null when none can be read. */
export async function decodeQrPicture(png) {
  const { data, info } = await sharp(png).ensureAlpha().raw().toBuffer({ resolveWithObject: true });
  return jsQR(new Uint8ClampedArray(data.buffer, data.byteOffset, data.length), info.width, info.height)?.data ?? null;
}

/** The text of the QR code shown in `selector` of a Playwright page. */
export async function readQrCode(page, selector) {
  return decodeQrPicture(await page.locator(selector).screenshot());
}

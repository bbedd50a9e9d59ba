// Pictures sent to the personal-colour service: data URLs are checked
// before anything is decoded, addresses must point into our own file store.
import type { FileStore } from '../files.ts';

export const MAX_PICTURE_BYTES = 10 * 1024 * 1024;

/** A refusal with the HTTP status and the text the kiosk shows. */
export class PictureError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

const DATA_URL = /^data:([a-z]+\/[a-z0-9.+-]+)((?:;[a-z0-9-]+=[^;,]*)*)(;base64)?,/i;
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;
const TYPES: Record<string, 'png' | 'jpeg' | 'webp'> = {
  'image/png': 'png',
  'image/jpeg': 'jpeg',
  'image/jpg': 'jpeg',
  'image/webp': 'webp',
};

/** The first bytes each format starts with, so that a data URL cannot claim one type and hold another. */
function formatOf(bytes: Buffer): 'png' | 'jpeg' | 'webp' | undefined {
  if (bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) return 'png';
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'jpeg';
  if (bytes.subarray(0, 4).toString('latin1') === 'RIFF' && bytes.subarray(8, 12).toString('latin1') === 'WEBP') return 'webp';
  return undefined;
}

/**
 * The bytes of a base64 data URL holding a PNG, JPEG or WebP picture (only
 * PNG when `pngOnly`), at most MAX_PICTURE_BYTES once decoded.
 */
export function decodeDataUrl(text: string, options: { pngOnly?: boolean } = {}): Buffer {
  const head = DATA_URL.exec(text.slice(0, 256));
  if (!head) throw new PictureError(400, 'image is not a valid data URL');
  const mediaType = head[1]!.toLowerCase();
  const format = TYPES[mediaType];
  if (!format || (options.pngOnly && format !== 'png')) {
    throw new PictureError(400, `image must be a ${options.pngOnly ? 'PNG' : 'PNG, JPEG or WebP'} picture, not ${mediaType}`);
  }
  if (!head[3]) throw new PictureError(400, 'image data URL must be base64-encoded');
  const data = text.slice(head[0].length);
  if (Math.floor((data.length * 3) / 4) > MAX_PICTURE_BYTES + 2) {
    throw new PictureError(413, `image is larger than ${MAX_PICTURE_BYTES / (1024 * 1024)} MB`);
  }
  if (data.length === 0 || data.length % 4 !== 0 || !BASE64.test(data)) {
    throw new PictureError(400, 'image data is not valid base64');
  }
  const bytes = Buffer.from(data, 'base64');
  if (bytes.length > MAX_PICTURE_BYTES) throw new PictureError(413, `image is larger than ${MAX_PICTURE_BYTES / (1024 * 1024)} MB`);
  if (formatOf(bytes) !== format) throw new PictureError(400, `image data is not a ${format.toUpperCase()} picture`);
  return bytes;
}

/** Key of a stored picture named by an address of our own file store ("/files/…" or absolute). */
export function storedPictureKey(files: FileStore, address: string): string {
  const absolute = address.startsWith('/files/') ? `${files.baseUrl}${address}` : address;
  const key = files.keyOf(absolute);
  if (!key || !/\.(png|jpe?g|webp|svg)$/.test(key)) {
    throw new PictureError(400, "image address must point to a picture stored on this server; send other pictures as a data URL");
  }
  if (!files.has(key)) throw new PictureError(404, 'image not found');
  return key;
}

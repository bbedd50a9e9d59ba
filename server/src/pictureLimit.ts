// The largest picture the server decodes. Every picture that comes from a
// client is opened through `openPicture`, which refuses, from the picture's
// header and before any pixel is decoded, a picture of more pixels than a
// kiosk camera takes (3840 × 2160, either way up). Without it one small,
// well-compressed file could ask for gigabytes of memory and a minute of CPU.
import sharp from 'sharp';

export const MAX_PICTURE_WIDTH = 3840;
export const MAX_PICTURE_HEIGHT = 2160;
export const MAX_PICTURE_PIXELS = MAX_PICTURE_WIDTH * MAX_PICTURE_HEIGHT;

/** The refusal's text, for the operations to show. */
export const PICTURE_TOO_LARGE = `the picture has more than ${MAX_PICTURE_WIDTH} × ${MAX_PICTURE_HEIGHT} pixels`;

/** A sharp pipeline over a client's picture, bounded to MAX_PICTURE_PIXELS. */
export const openPicture = (bytes: Buffer) => sharp(bytes, { limitInputPixels: MAX_PICTURE_PIXELS });

/** Whether a failure of the picture library is the pixel bound of `openPicture`. */
export const isTooManyPixels = (error: unknown): boolean =>
  error instanceof Error && /exceeds pixel limit/i.test(error.message);

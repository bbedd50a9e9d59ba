// Shared pieces of the picture operations (fitting, measurement, style
// suggestion, video, face filter): the caller's account, picture sources and
// the artificial processing delay.
//
// Picture sources. A picture reaches these operations either as a data URL
// (image/png, image/jpeg or image/webp, base64, at most MAX_PICTURE_BYTES
// decoded, and its first bytes must match the declared type) or as the address
// of a picture in this server's own storage (FileStore.keyOf; PNG, JPEG, WebP,
// or SVG, which only the server itself stores). Any other address
// is refused: the server never fetches pictures from elsewhere.
import { fail, requireActiveAccount } from '../graphql/auth.ts';
import type { Account } from '../accounts.ts';
import type { App } from '../app.ts';
import type { FileStore } from '../files.ts';
import { FairQueue } from '../fairQueue.ts';

/** The part of the request context these operations use. */
export interface AiContext {
  app: App;
  request: Request;
  remoteAddress: string | null;
}

/** A failure reported in the answer's `errors`: the code is the message; a detail goes into the extensions. */
export { fail };

/** The signed-in, active account of a call that needs the operator's token. */
export const requireAccount: (ctx: AiContext) => Account = requireActiveAccount;

/** A refusal of bad input, reported in the operation's own `error { code message }`. */
export class PictureInputError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

export const MAX_PICTURE_BYTES = 8 * 1024 * 1024;
/** Longest address accepted for a stored file. */
const MAX_ADDRESS = 2048;

export type PictureType = 'png' | 'jpeg' | 'webp';

const SIGNATURES: Record<PictureType, (b: Buffer) => boolean> = {
  png: (b) => b.length >= 8 && b.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])),
  jpeg: (b) => b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff,
  webp: (b) => b.length >= 12 && b.toString('latin1', 0, 4) === 'RIFF' && b.toString('latin1', 8, 12) === 'WEBP',
};

/** Decodes and checks a picture data URL; throws PictureInputError("INVALID_PICTURE") with the reason. */
export function decodeDataUrl(text: string, what = 'picture'): { type: PictureType; bytes: Buffer } {
  const bad = (reason: string) => new PictureInputError('INVALID_PICTURE', `${what}: ${reason}`);
  const comma = text.indexOf(',');
  if (comma < 0 || comma > 64) throw bad('not a data URL');
  const header = text.slice(0, comma);
  const match = /^data:image\/(png|jpeg|jpg|webp);base64$/i.exec(header);
  if (!match) throw bad('only base64 data URLs of image/png, image/jpeg or image/webp are accepted');
  const type = (match[1]!.toLowerCase() === 'jpg' ? 'jpeg' : match[1]!.toLowerCase()) as PictureType;
  const body = text.slice(comma + 1);
  if (body.length > Math.ceil(MAX_PICTURE_BYTES / 3) * 4) throw bad(`larger than ${MAX_PICTURE_BYTES} bytes`);
  if (body.length === 0 || body.length % 4 !== 0 || !/^[A-Za-z0-9+/]+={0,2}$/.test(body)) throw bad('the base64 data is malformed');
  const bytes = Buffer.from(body, 'base64');
  if (!SIGNATURES[type](bytes)) throw bad(`the data is not a ${type.toUpperCase()} picture`);
  return { type, bytes };
}

/** A picture given to an operation, located but not yet decoded. */
export type PictureSource =
  | { kind: 'stored'; key: string }
  | { kind: 'data'; type: PictureType; bytes: Buffer };

/** Checks where a picture comes from without reading it; throws PictureInputError for anything else. */
export function pictureSource(files: FileStore, address: string, what = 'picture'): PictureSource {
  const text = address.trim();
  if (!text) throw new PictureInputError('MISSING_PICTURE', `${what}: no picture was given`);
  if (/^data:/i.test(text)) return { kind: 'data', ...decodeDataUrl(text, what) };
  const key = text.length <= MAX_ADDRESS ? files.keyOf(text) : undefined;
  if (!key || !/\.(png|jpe?g|webp|svg)$/.test(key)) {
    throw new PictureInputError(
      'INVALID_PICTURE',
      `${what}: only data URLs or addresses of pictures stored on this server are accepted`,
    );
  }
  if (!files.has(key)) throw new PictureInputError('PICTURE_NOT_FOUND', `${what}: no such picture is stored`);
  return { kind: 'stored', key };
}

/** The bytes of a located picture. */
export function readPicture(files: FileStore, source: PictureSource, what = 'picture'): Buffer {
  if (source.kind === 'data') return source.bytes;
  const bytes = files.read(source.key);
  if (!bytes) throw new PictureInputError('PICTURE_NOT_FOUND', `${what}: the stored picture is gone`);
  return bytes;
}

/** Locates and reads a picture in one step. */
export function loadPicture(files: FileStore, address: string, what = 'picture'): Buffer {
  return readPicture(files, pictureSource(files, address, what), what);
}

/** The configured processing delay of the stand-ins, so progress and polling are exercised. */
export function aiDelay(app: App): Promise<void> {
  const ms = app.config.aiDelayMs;
  return ms > 0 ? new Promise((resolve) => setTimeout(resolve, ms)) : Promise.resolve();
}

/**
 * Runs at most `limit` tasks at once; the others wait, and are taken in turn
 * from each caller (by `caller`, see FairQueue) and in order within a caller,
 * so that many tasks from one caller do not make another wait behind all of
 * them.
 */
export class Gate {
  private running = 0;
  private readonly waiting = new FairQueue<() => void>();
  constructor(private readonly limit: number) {}

  async run<T>(task: () => Promise<T>, caller = ''): Promise<T> {
    // A finishing task hands its slot straight to the next waiter.
    if (this.running >= this.limit) {
      await new Promise<void>((resolve) => this.waiting.push([caller], resolve));
    } else {
      this.running++;
    }
    try {
      return await task();
    } finally {
      const next = this.waiting.shift();
      if (next) next();
      else this.running--;
    }
  }
}

/**
 * Heavy picture work (the face filter, style pictures, measurement, colour analysis): at
 * most two at once, callers served in turn.
 */
export const pictureWork = new Gate(2);

// The back end's file storage: pictures, videos and cards it makes or is
// given, kept on disk under the data folder and served at /files/<key>.
// Keys are generated here or chosen by the seed, never taken from a request
// path without checking, so a request can never leave the storage folder.
import { randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

/** "folder/name.ext": one folder level, lower-case letters, digits, "-" and "_". */
const KEY = /^[a-z0-9_-]{1,64}\/[A-Za-z0-9_-]{1,128}\.(png|jpg|jpeg|webp|svg|mp4|webm|json)$/;

export const MEDIA_TYPES: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  svg: 'image/svg+xml',
  mp4: 'video/mp4',
  webm: 'video/webm',
  json: 'application/json',
};

export class FileStore {
  readonly root: string;
  /** Base address the files are reachable at, e.g. "http://127.0.0.1:4000"; set once the server listens. */
  baseUrl = '';

  constructor(dataDir: string) {
    this.root = path.join(dataDir, 'files');
    fs.mkdirSync(this.root, { recursive: true });
  }

  static isKey(key: string): boolean {
    return KEY.test(key);
  }

  /** Stores bytes under a new random key in `folder`; returns the key. */
  save(folder: string, ext: keyof typeof MEDIA_TYPES, bytes: Buffer): string {
    return this.put(`${folder}/${randomBytes(16).toString('hex')}.${ext}`, bytes);
  }

  /** Stores bytes under a chosen key (seed data); replaces what was there. */
  put(key: string, bytes: Buffer): string {
    if (!FileStore.isKey(key)) throw new Error(`invalid file key "${key}"`);
    const file = path.join(this.root, key);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    // Write then rename, so a reader never sees half a file.
    const temp = `${file}.${process.pid}.tmp`;
    fs.writeFileSync(temp, bytes);
    fs.renameSync(temp, file);
    return key;
  }

  has(key: string): boolean {
    return FileStore.isKey(key) && fs.existsSync(path.join(this.root, key));
  }

  /** The bytes of a stored file, or undefined for an unknown or invalid key. */
  read(key: string): Buffer | undefined {
    if (!FileStore.isKey(key)) return undefined;
    try {
      return fs.readFileSync(path.join(this.root, key));
    } catch {
      return undefined;
    }
  }

  url(key: string): string {
    return `${this.baseUrl}/files/${key}`;
  }

  /** The key of an address that points into this storage, or undefined for any other address. */
  keyOf(address: string): string | undefined {
    let url: URL;
    try {
      url = new URL(address);
    } catch {
      return undefined;
    }
    const base = new URL(this.baseUrl);
    if (url.origin !== base.origin || !url.pathname.startsWith('/files/')) return undefined;
    let key: string;
    try {
      key = decodeURIComponent(url.pathname.slice('/files/'.length));
    } catch {
      return undefined; // a broken percent-escape names no stored file
    }
    return FileStore.isKey(key) ? key : undefined;
  }

  static mediaType(key: string): string {
    return MEDIA_TYPES[key.slice(key.lastIndexOf('.') + 1)] ?? 'application/octet-stream';
  }
}

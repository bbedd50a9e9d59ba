// Builds the hand landmarker model bundle `hand_landmarker.task` offline from
// the npm package @mediapipe/hands (Apache-2.0), byte-identical on every run.
//
// The package carries the landmark model as a plain file and the palm model
// inside its packed asset file, at the byte range its loader script lists.
// The vision library wants to know how to scale the camera picture for these
// float models, so TFLite model metadata is added to input tensor 0 of each
// (an RGB image, normalised with mean 0 and std 255, i.e. to 0..1). Both then
// go into a ZIP of two stored entries, each entry's data aligned to 64 bytes.
//
//   node scripts/assets/hand-landmarker-task.mjs [--hands DIR] OUTPUT.task

import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const defaultHandsDir = path.resolve(here, '../../kiosk/node_modules/@mediapipe/hands');

const PALM_ASSET = 'palm_detection_full.tflite';
const LANDMARK_FILE = 'hand_landmark_full.tflite';
const ALIGN = 64;

// ---------------------------------------------------------------- reading

/** The byte range of one file inside the packed asset data, as the loader script lists it. */
export function packedAssetRange(loaderSource, fileName) {
  const entry = /\{\s*"filename"\s*:\s*"([^"]*)"\s*,\s*"start"\s*:\s*(\d+)\s*,\s*"end"\s*:\s*(\d+)\s*[,}]/g;
  for (const [, name, start, end] of loaderSource.matchAll(entry)) {
    if (name.endsWith('/' + fileName)) return { start: Number(start), end: Number(end) };
  }
  throw new Error(`${fileName} is not listed by the packed-asset loader`);
}

// A read-only view of a flatbuffer, enough to walk tables and vectors.
class FlatView {
  constructor(bytes) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  u16(pos) { return this.view.getUint16(pos, true); }
  u32(pos) { return this.view.getUint32(pos, true); }
  i32(pos) { return this.view.getInt32(pos, true); }
  /** The absolute position a uoffset at `pos` points to. */
  deref(pos) { return pos + this.u32(pos); }
  /** Absolute positions of the fields present in the table at `table`, by field index. */
  fields(table) {
    const vtable = table - this.i32(table);
    const count = (this.u16(vtable) - 4) / 2;
    const out = new Map();
    for (let i = 0; i < count; i++) {
      const offset = this.u16(vtable + 4 + 2 * i);
      if (offset) out.set(i, table + offset);
    }
    return out;
  }
  /** Positions of the tables a vector of table offsets points to. */
  tableVector(vectorPos) {
    const length = this.u32(vectorPos);
    return Array.from({ length }, (_, i) => this.deref(vectorPos + 4 + 4 * i));
  }
  string(pos) {
    const length = this.u32(pos);
    return new TextDecoder().decode(this.bytes.subarray(pos + 4, pos + 4 + length));
  }
}

// ---------------------------------------------------------------- writing

// Writes a flatbuffer front to back: each object before the objects it
// refers to, so every offset points forward as the format requires. Objects:
//   { table: [[fieldIndex, kind, value], ...] }  kind: 'u8' | 'i8' | 'u32' | 'ref'
//   { string }   { floats: [...] }   { refs: [object, ...] }
//   { bytes, align }   { external: position }  (a position in bytes placed after this buffer)
class ForwardWriter {
  constructor() {
    this.chunks = new Uint8Array(1 << 16);
    this.length = 0;
    this.externals = []; // [slot, position in the following data]
  }
  reserve(n) {
    if (this.length + n > this.chunks.length) {
      const grown = new Uint8Array(Math.max(this.chunks.length * 2, this.length + n));
      grown.set(this.chunks.subarray(0, this.length));
      this.chunks = grown;
    }
    const at = this.length;
    this.length += n;
    return at;
  }
  view() { return new DataView(this.chunks.buffer); }
  alignTo(n, extra = 0) { while ((this.length + extra) % n) this.reserve(1); }
  put(kind, value) {
    const size = { u8: 1, i8: 1, u16: 2, u32: 4, i32: 4, f32: 4 }[kind];
    this.alignTo(size);
    const at = this.reserve(size);
    const v = this.view();
    if (kind === 'u8') v.setUint8(at, value);
    else if (kind === 'i8') v.setInt8(at, value);
    else if (kind === 'u16') v.setUint16(at, value, true);
    else if (kind === 'u32') v.setUint32(at, value, true);
    else if (kind === 'i32') v.setInt32(at, value, true);
    else v.setFloat32(at, value, true);
    return at;
  }
  patch(slot, target) { this.view().setUint32(slot, target - slot, true); }
  /** Writes `object` and everything it refers to; returns its position. */
  write(object) {
    const pending = []; // [slot, object]
    let at;
    if (object.table) {
      const fields = [...object.table].sort((a, b) => size(b[1]) - size(a[1]));
      const slots = Math.max(...fields.map(([index]) => index)) + 1;
      this.alignTo(2);
      const vtable = this.put('u16', 4 + 2 * slots);
      const inlineSizeSlot = this.put('u16', 0);
      const fieldSlots = Array.from({ length: slots }, () => this.put('u16', 0));
      this.alignTo(4);
      at = this.put('i32', 0);
      this.view().setInt32(at, at - vtable, true);
      for (const [index, kind, value] of fields) {
        const slot = this.put(kind === 'ref' ? 'u32' : kind, kind === 'ref' ? 0 : value);
        this.view().setUint16(fieldSlots[index], slot - at, true);
        if (kind === 'ref') pending.push([slot, value]);
      }
      this.alignTo(4);
      this.view().setUint16(inlineSizeSlot, this.length - at, true);
    } else if (object.string !== undefined) {
      const text = new TextEncoder().encode(object.string);
      at = this.put('u32', text.length);
      this.chunks.set(text, this.reserve(text.length));
      this.reserve(1); // terminating zero
    } else if (object.floats) {
      at = this.put('u32', object.floats.length);
      for (const f of object.floats) this.put('f32', f);
    } else if (object.refs) {
      at = this.put('u32', object.refs.length);
      for (const item of object.refs) pending.push([this.put('u32', 0), item]);
    } else if (object.bytes) {
      this.alignTo(object.align ?? 4, 4); // the data after the length is aligned
      at = this.put('u32', object.bytes.length);
      this.chunks.set(object.bytes, this.reserve(object.bytes.length));
    } else {
      throw new Error('unknown flatbuffer object');
    }
    for (const [slot, child] of pending) {
      if (child.external !== undefined) this.externals.push([slot, child.external]);
      else this.patch(slot, this.write(child));
    }
    return at;
  }
  /** A buffer with a root offset and file identifier, then the root object. */
  static root(object, identifier) {
    const w = new ForwardWriter();
    const rootSlot = w.put('u32', 0);
    w.chunks.set(new TextEncoder().encode(identifier), w.reserve(4));
    w.patch(rootSlot, w.write(object));
    return w;
  }
}

const size = (kind) => ({ u8: 1, i8: 1, u32: 4, ref: 4 })[kind];

// ---------------------------------------------------------------- metadata

const ContentProperties_ImageProperties = 2;
const ColorSpaceType_RGB = 1;
const ProcessUnitOptions_NormalizationOptions = 1;

/** TFLite model metadata ("M001") describing input tensor 0 as an RGB image scaled to 0..1. */
export function imageInputMetadata(name, description) {
  const image = {
    table: [
      [0, 'ref', { string: 'image' }],
      [1, 'ref', { string: 'Input image, RGB, values 0 to 255 normalised to 0 to 1.' }],
      [3, 'ref', { table: [[0, 'u8', ContentProperties_ImageProperties], [1, 'ref', { table: [[0, 'i8', ColorSpaceType_RGB]] }]] }],
      [4, 'ref', { refs: [{ table: [[0, 'u8', ProcessUnitOptions_NormalizationOptions], [1, 'ref', { table: [[0, 'ref', { floats: [0] }], [1, 'ref', { floats: [255] }]] }]] }] }],
      [5, 'ref', { table: [[0, 'ref', { floats: [1] }], [1, 'ref', { floats: [0] }]] }],
    ],
  };
  const model = {
    table: [
      [0, 'ref', { string: name }],
      [1, 'ref', { string: description }],
      [3, 'ref', { refs: [{ table: [[2, 'ref', { refs: [image] }]] }] }],
      [5, 'ref', { string: 'Apache-2.0' }],
      [7, 'ref', { string: '1.0.0' }],
    ],
  };
  const w = ForwardWriter.root(model, 'M001');
  return w.chunks.slice(0, w.length);
}

// Model table fields (TFLite schema): 0 version, 1 operator_codes, 2 subgraphs,
// 3 description, 4 buffers, 5 metadata_buffer, 6 metadata, 7 signature_defs.
const MODEL_VERSION = 0;
const MODEL_BUFFERS = 4;
const MODEL_METADATA = 6;
const MODEL_FIELDS = 8;
const METADATA_NAME = 'TFLITE_METADATA';

/**
 * The model with `metadata` added as a new buffer named TFLITE_METADATA. A new
 * root table is written in front of the untouched old model, which keeps its
 * bytes and moves by a multiple of 64 (so its alignment holds); the new root
 * refers to the old tables and vectors, plus one new buffer and metadata entry.
 */
export function addModelMetadata(model, metadata) {
  const old = new FlatView(model);
  if (new TextDecoder().decode(model.subarray(4, 8)) !== 'TFL3') throw new Error('not a TFLite model (no TFL3 identifier)');
  const fields = old.fields(old.u32(0));
  for (const index of fields.keys()) {
    if (index >= MODEL_FIELDS) throw new Error(`model has an unknown field ${index}: refusing to rewrite it`);
  }
  if (!fields.has(MODEL_BUFFERS)) throw new Error('model has no buffers');
  const oldBuffers = old.tableVector(old.deref(fields.get(MODEL_BUFFERS)));
  for (const buffer of oldBuffers) {
    // Buffers stored outside the flatbuffer use absolute file offsets, which moving the model would break.
    if ([...old.fields(buffer).keys()].some((index) => index > 0)) throw new Error('model uses external buffer offsets');
  }
  const oldMetadata = fields.has(MODEL_METADATA) ? old.tableVector(old.deref(fields.get(MODEL_METADATA))) : [];
  for (const entry of oldMetadata) {
    const name = old.fields(entry).get(0);
    if (name !== undefined && old.string(old.deref(name)) === METADATA_NAME) throw new Error('model already has TFLITE_METADATA');
  }

  const root = [];
  for (const [index, position] of fields) {
    if (index === MODEL_VERSION) root.push([index, 'u32', old.u32(position)]);
    else if (index !== MODEL_BUFFERS && index !== MODEL_METADATA) root.push([index, 'ref', { external: old.deref(position) }]);
  }
  root.push([MODEL_BUFFERS, 'ref', {
    refs: [...oldBuffers.map((external) => ({ external })), { table: [[0, 'ref', { bytes: metadata, align: 16 }]] }],
  }]);
  root.push([MODEL_METADATA, 'ref', {
    refs: [
      ...oldMetadata.map((external) => ({ external })),
      { table: [[0, 'ref', { string: METADATA_NAME }], [1, 'u32', oldBuffers.length]] },
    ],
  }]);

  const w = ForwardWriter.root({ table: root }, 'TFL3');
  w.alignTo(ALIGN);
  const shift = w.length;
  for (const [slot, position] of w.externals) w.patch(slot, shift + position);
  const out = new Uint8Array(shift + model.length);
  out.set(w.chunks.subarray(0, shift));
  out.set(model, shift);
  return out;
}

// ---------------------------------------------------------------- ZIP

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// 1980-01-01 00:00, the earliest DOS time: the same bytes on every run.
const DOS_TIME = 0;
const DOS_DATE = (1 << 5) | 1;
const ALIGNMENT_EXTRA_ID = 0xd935;

/** A ZIP of stored (uncompressed) entries whose data start at multiples of 64. */
export function storedZip(entries) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const nameBytes = new TextEncoder().encode(name);
    const crc = crc32(data);
    let pad = (ALIGN - ((offset + 30 + nameBytes.length) % ALIGN)) % ALIGN;
    if (pad < 6) pad += ALIGN; // room for the extra field's header and alignment value
    const local = Buffer.alloc(30 + nameBytes.length + pad);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(10, 4); // version needed: stored
    local.writeUInt16LE(0, 6);
    local.writeUInt16LE(0, 8); // method: stored
    local.writeUInt16LE(DOS_TIME, 10);
    local.writeUInt16LE(DOS_DATE, 12);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    local.writeUInt16LE(pad, 28);
    local.set(nameBytes, 30);
    local.writeUInt16LE(ALIGNMENT_EXTRA_ID, 30 + nameBytes.length);
    local.writeUInt16LE(pad - 4, 32 + nameBytes.length);
    local.writeUInt16LE(ALIGN, 34 + nameBytes.length);

    const entry = Buffer.alloc(46 + nameBytes.length);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4); // made by
    entry.writeUInt16LE(10, 6);
    entry.writeUInt16LE(0, 8);
    entry.writeUInt16LE(0, 10);
    entry.writeUInt16LE(DOS_TIME, 12);
    entry.writeUInt16LE(DOS_DATE, 14);
    entry.writeUInt32LE(crc, 16);
    entry.writeUInt32LE(data.length, 20);
    entry.writeUInt32LE(data.length, 24);
    entry.writeUInt16LE(nameBytes.length, 28);
    entry.writeUInt32LE(offset, 42);
    entry.set(nameBytes, 46);
    central.push(entry);

    parts.push(local, data);
    offset += local.length + data.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, directory, end]);
}

// ---------------------------------------------------------------- the bundle

export function buildHandLandmarkerTask(handsDir = defaultHandsDir) {
  const loader = readFileSync(path.join(handsDir, 'hands_solution_packed_assets_loader.js'), 'utf8');
  const packed = readFileSync(path.join(handsDir, 'hands_solution_packed_assets.data'));
  const range = packedAssetRange(loader, PALM_ASSET);
  if (range.end > packed.length || range.start >= range.end) throw new Error(`${PALM_ASSET}: byte range outside the packed data`);
  const palm = new Uint8Array(packed.subarray(range.start, range.end));
  const landmarks = new Uint8Array(readFileSync(path.join(handsDir, LANDMARK_FILE)));
  return storedZip([
    { name: 'hand_detector.tflite', data: addModelMetadata(palm, imageInputMetadata('Palm detection', 'Finds palms in a 192 x 192 image.')) },
    { name: 'hand_landmarks_detector.tflite', data: addModelMetadata(landmarks, imageInputMetadata('Hand landmarks', 'Finds 21 hand landmarks in a 224 x 224 hand image.')) },
  ]);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const handsAt = args.indexOf('--hands');
  const handsDir = handsAt >= 0 ? args.splice(handsAt, 2)[1] : defaultHandsDir;
  if (args.length !== 1) {
    console.error('usage: node hand-landmarker-task.mjs [--hands DIR] OUTPUT.task');
    process.exit(2);
  }
  const bundle = buildHandLandmarkerTask(handsDir);
  writeFileSync(args[0], bundle);
  console.log(`${args[0]}: ${bundle.length} bytes`);
}

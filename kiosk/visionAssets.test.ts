// The hand landmarker bundle made from @mediapipe/hands: reproducible, laid
// out as the vision library reads it, and the models' own bytes untouched.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { addModelMetadata, buildHandLandmarkerTask, defaultHandsDir, packedAssetRange } from '../scripts/assets/hand-landmarker-task.mjs';

/** The stored entries of a ZIP, read from its local headers. */
function entries(zip: Uint8Array) {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const out: Array<{ name: string; method: number; start: number; data: Uint8Array }> = [];
  for (let at = 0; view.getUint32(at, true) === 0x04034b50; ) {
    const method = view.getUint16(at + 8, true);
    const size = view.getUint32(at + 18, true);
    const nameLength = view.getUint16(at + 26, true);
    const extraLength = view.getUint16(at + 28, true);
    const name = new TextDecoder().decode(zip.subarray(at + 30, at + 30 + nameLength));
    const start = at + 30 + nameLength + extraLength;
    out.push({ name, method, start, data: zip.subarray(start, start + size) });
    at = start + size;
  }
  return out;
}

const contains = (haystack: Uint8Array, needle: Uint8Array) => Buffer.from(haystack).indexOf(Buffer.from(needle)) >= 0;

describe('the hand landmarker bundle', () => {
  const bundle = buildHandLandmarkerTask();

  it('is the same, byte for byte, on every build', () => {
    expect(Buffer.compare(Buffer.from(buildHandLandmarkerTask()), Buffer.from(bundle))).toBe(0);
  });

  it('holds the two models stored, aligned to 64 bytes, with metadata added and their bytes kept', () => {
    const loader = readFileSync(path.join(defaultHandsDir, 'hands_solution_packed_assets_loader.js'), 'utf8');
    const range = packedAssetRange(loader, 'palm_detection_full.tflite');
    const palm = readFileSync(path.join(defaultHandsDir, 'hands_solution_packed_assets.data')).subarray(range.start, range.end);
    const landmarks = readFileSync(path.join(defaultHandsDir, 'hand_landmark_full.tflite'));

    const found = entries(bundle);
    expect(found.map((e) => [e.name, e.method, e.start % 64])).toEqual([
      ['hand_detector.tflite', 0, 0],
      ['hand_landmarks_detector.tflite', 0, 0],
    ]);
    for (const [entry, model] of [[found[0], palm], [found[1], landmarks]] as const) {
      expect(new TextDecoder().decode(entry.data.subarray(4, 8))).toBe('TFL3');
      const moved = entry.data.length - model.length;
      expect(moved % 64).toBe(0);
      expect(Buffer.compare(Buffer.from(entry.data.subarray(moved)), Buffer.from(model))).toBe(0);
      expect(contains(entry.data, new TextEncoder().encode('TFLITE_METADATA'))).toBe(true);
      expect(contains(entry.data, new TextEncoder().encode('M001'))).toBe(true);
    }
  });

  it('refuses what it cannot read', () => {
    expect(() => packedAssetRange('var files = [];', 'palm_detection_full.tflite')).toThrow(/not listed/);
    expect(() => addModelMetadata(new Uint8Array(64), new Uint8Array(8))).toThrow(/not a TFLite model/);
  });
});

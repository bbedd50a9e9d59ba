// The reference try-on lays each garment on the person the pose model finds:
// a real photo (fixtures/people/person.jpg) and one of the catalogue's model
// pictures; fixed boxes only when there is no person.
import fs from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import sharp from 'sharp';
import { tryOnWithLayout, type Box, type TryOnInput } from '../src/ai/tryOn.ts';
import { detect, type Detection } from '../src/ai/vision.ts';
import { picture } from './helpers.ts';

const PHOTO = fs.readFileSync(new URL('./fixtures/people/person.jpg', import.meta.url));
const MODEL_SVG = fs.readFileSync(new URL('../assets/models/pose-01.svg', import.meta.url));
const RED = '#e01010';
const BLUE = '#1030e0';

let top: Buffer;
let bottom: Buffer;
let accessory: Buffer;
beforeAll(async () => {
  top = await picture(60, 60, RED);
  bottom = await picture(30, 80, BLUE);
  accessory = await picture(20, 20, '#10c010');
});

/** The person's joints in pixels of the result (the canvas may be smaller than the photo). */
async function jointsOf(model: Buffer, canvasWidth: number) {
  const found: Detection = await detect(model, { body: true, face: false });
  const s = canvasWidth / found.width;
  const b = found.body!;
  const p = (name: keyof NonNullable<Detection['body']>) => ({ x: b[name]!.x * s, y: b[name]!.y * s });
  const both = (a: { x: number; y: number }, c: { x: number; y: number }) => ({ x: (a.x + c.x) / 2, y: (a.y + c.y) / 2 });
  return {
    shoulders: [p('leftShoulder'), p('rightShoulder')],
    hips: [p('leftHip'), p('rightHip')],
    ankles: both(p('leftAnkle'), p('rightAnkle')),
    knees: both(p('leftKnee'), p('rightKnee')),
    leftWrist: p('leftWrist'),
    nose: p('nose'),
  };
}

const right = (b: Box) => b.left + b.width;
const bottomOf = (b: Box) => b.top + b.height;
const contains = (b: Box, p: { x: number; y: number }) => p.x >= b.left && p.x <= right(b) && p.y >= b.top && p.y <= bottomOf(b);

async function pixelAt(jpeg: Buffer, x: number, y: number): Promise<[number, number, number]> {
  const { data, info } = await sharp(jpeg).raw().toBuffer({ resolveWithObject: true });
  const i = (Math.round(y) * info.width + Math.round(x)) * info.channels;
  return [data[i]!, data[i + 1]!, data[i + 2]!];
}
const near = (a: number[], b: number[], tolerance = 40) => a.every((v, i) => Math.abs(v - b[i]!) <= tolerance);
const rgb = (hex: string) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

describe('on a person', () => {
  it.each([
    ['a real photo', () => PHOTO],
    ['a catalogue model picture', () => MODEL_SVG],
  ])('in %s the top spans the detected shoulders down past the hips and the bottom runs from the hips towards the ankles', async (_, model) => {
    const { picture: result, layout } = await tryOnWithLayout({ model: model(), garments: [{ role: 'TOP', picture: top }, { role: 'BOTTOM', picture: bottom }] });
    expect(layout.personFound).toBe(true);
    const j = await jointsOf(model(), layout.width);
    const placed = Object.fromEntries(layout.placed.map((p) => [p.role, p]));
    const t = placed.TOP!.box;
    const b = placed.BOTTOM!.box;
    expect([placed.TOP!.onBody, placed.BOTTOM!.onBody]).toEqual([true, true]);

    const shoulderXs = j.shoulders.map((p) => p.x);
    const span = Math.max(...shoulderXs) - Math.min(...shoulderXs);
    // Around the shoulders: both inside, with a sleeve's margin, centred on them.
    expect(t.left).toBeLessThan(Math.min(...shoulderXs));
    expect(right(t)).toBeGreaterThan(Math.max(...shoulderXs));
    expect(t.width).toBeLessThan(3 * span);
    expect(Math.abs(t.left + t.width / 2 - (shoulderXs[0]! + shoulderXs[1]!) / 2)).toBeLessThan(0.15 * span);
    expect(t.top).toBeLessThan(Math.min(...j.shoulders.map((p) => p.y)));
    expect(bottomOf(t)).toBeGreaterThan(Math.max(...j.hips.map((p) => p.y)));
    // The bottom starts between shoulders and hips and ends past the knees, not beyond the feet.
    const hipY = (j.hips[0]!.y + j.hips[1]!.y) / 2;
    expect(b.top).toBeGreaterThan(Math.max(...j.shoulders.map((p) => p.y)));
    expect(b.top).toBeLessThan(hipY);
    expect(bottomOf(b)).toBeGreaterThan(j.knees.y);
    expect(bottomOf(b)).toBeLessThanOrEqual(j.ankles.y + 0.1 * (j.ankles.y - hipY));

    // Drawn where it was placed: the chest shows the top, the shins the bottom, a corner the model.
    const corner = await pixelAt(await sharp(model()).flatten({ background: '#ffffff' }).resize(layout.width, layout.height).jpeg().toBuffer(), 1, 1);
    const chest = { x: (shoulderXs[0]! + shoulderXs[1]!) / 2, y: (j.shoulders[0]!.y + hipY) / 2 };
    expect(near(await pixelAt(result, chest.x, chest.y), rgb(RED), 60)).toBe(true);
    expect(near(await pixelAt(result, j.knees.x, j.knees.y), rgb(BLUE), 60)).toBe(true);
    expect(near(await pixelAt(result, 1, 1), corner)).toBe(true);
  });

  it('places accessories by their kind, one of no known kind at the first free place, and a corner when none is left', async () => {
    const garments: TryOnInput['garments'] = ['Hat', 'Watch', 'Shoes', 'Necklace', null, null].map((kind) => ({ role: 'ACCESSORY', picture: accessory, kind }));
    const { layout } = await tryOnWithLayout({ model: MODEL_SVG, garments });
    const j = await jointsOf(MODEL_SVG, layout.width);
    const [hat, watch, shoes, necklace, first, second] = layout.placed;
    const shoulderY = Math.min(...j.shoulders.map((p) => p.y));
    expect(layout.placed.map((p) => p.onBody)).toEqual([true, true, true, true, true, false]);
    expect(bottomOf(hat!.box)).toBeLessThan(shoulderY);
    expect(hat!.box.left < j.nose.x && right(hat!.box) > j.nose.x).toBe(true);
    expect(contains(watch!.box, j.leftWrist)).toBe(true);
    expect(contains(shoes!.box, j.ankles)).toBe(true);
    expect(necklace!.box.top).toBeGreaterThan(j.nose.y);
    expect(necklace!.box.top).toBeLessThan(shoulderY);
    // Head, neck and left wrist are taken: the first of no kind goes to the right wrist, the next to a corner.
    expect(first!.box).not.toEqual(watch!.box);
    expect(Math.abs(first!.box.top - watch!.box.top)).toBeLessThan(0.1 * layout.height);
    expect(second!.box.left).toBeCloseTo(0.8 * layout.width, 0);
  });

  it('widens the top with a looser size, within 0.85 to 1.25, and keeps its height', async () => {
    const widthWith = async (extra: Partial<TryOnInput>) =>
      (await tryOnWithLayout({ model: PHOTO, garments: [{ role: 'TOP', picture: top }], ...extra })).layout.placed[0]!.box;
    const plain = await widthWith({});
    const cases: [number, number][] = [[50, 100 / 90], [80, 1.25], [30, 0.85]];
    for (const [chestFlatCm, ratio] of cases) {
      const box = await widthWith({ chestCm: 90, topChestFlatCm: chestFlatCm });
      expect(box.width / plain.width, `chest flat ${chestFlatCm}`).toBeCloseTo(ratio, 2);
      expect(box.height).toBe(plain.height);
    }
  });

  it('draws a tucked top under the bottom and an untucked one over it, the same picture every time', async () => {
    const run = (topStyle: 'tucked' | 'untucked') =>
      tryOnWithLayout({ model: MODEL_SVG, topStyle, garments: [{ role: 'TOP', picture: top }, { role: 'BOTTOM', picture: bottom }] });
    const tucked = await run('tucked');
    const untucked = await run('untucked');
    expect((await run('tucked')).picture.equals(tucked.picture)).toBe(true);
    // Where the two overlap (just above the top's hem), the one laid last shows.
    const t = tucked.layout.placed.find((p) => p.role === 'TOP')!.box;
    const x = t.left + t.width / 2;
    const y = bottomOf(t) - 2;
    expect(near(await pixelAt(tucked.picture, x, y), rgb(BLUE), 50)).toBe(true);
    expect(near(await pixelAt(untucked.picture, x, y), rgb(RED), 50)).toBe(true);
  });
});

describe('without a person', () => {
  it('falls back to fixed boxes of the canvas, accessories in the corners', async () => {
    const model = await picture(300, 400, '#c8c8d0');
    const garments: TryOnInput['garments'] = [
      { role: 'TOP', picture: top },
      { role: 'BOTTOM', picture: bottom },
      { role: 'ACCESSORY', picture: accessory, kind: 'Hat' },
      { role: 'ACCESSORY', picture: accessory },
    ];
    const { layout } = await tryOnWithLayout({ model, garments });
    expect(layout.personFound).toBe(false);
    const rounded = (b: Box) => [b.left, b.top, b.width, b.height].map((v) => Math.round(v));
    expect(layout.placed.map((p) => [p.role, p.onBody, rounded(p.box)])).toEqual([
      ['BOTTOM', false, [93, 188, 114, 172]],
      ['TOP', false, [81, 68, 138, 144]],
      ['ACCESSORY', false, [240, 16, 48, 64]],
      ['ACCESSORY', false, [12, 16, 48, 64]],
    ]);
  });
});

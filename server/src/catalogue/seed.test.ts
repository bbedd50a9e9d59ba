import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import {
  GENDERS,
  OCCASIONS,
  SEED_CATALOGUE,
  SEED_GARMENTS,
  SEED_POSES,
  SEED_PRESET_SELECTIONS,
  SIZE_LADDER,
  SUBCATEGORIES,
  SUBCATEGORIES_BY_CATEGORY,
  subcategoryKey,
  type BottomSizeEntry,
  type SizeTable,
  type TopSizeEntry,
} from './seed.ts';

const assetsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'assets');

const tops = SEED_GARMENTS.filter((g) => g.category === 'TOP');
const bottoms = SEED_GARMENTS.filter((g) => g.category === 'BOTTOM');
const accessories = SEED_GARMENTS.filter((g) => g.category === 'ACCESSORY');

/** The kiosk's dictionary keys for catalogue subcategories. */
const DICTIONARY_KEYS = [
  'SUBCATEGORY_T_SHIRT', 'SUBCATEGORY_SHIRT', 'SUBCATEGORY_KNIT', 'SUBCATEGORY_SWEATER', 'SUBCATEGORY_SWEATSHIRT',
  'SUBCATEGORY_HOODIE', 'SUBCATEGORY_SLEEVELESS', 'SUBCATEGORY_PANTS', 'SUBCATEGORY_SHORTS', 'SUBCATEGORY_SKIRT',
  'SUBCATEGORY_JEANS', 'SUBCATEGORY_SHOES', 'SUBCATEGORY_BAG', 'SUBCATEGORY_HAT', 'SUBCATEGORY_WATCH',
  'SUBCATEGORY_NECKLACE', 'SUBCATEGORY_BRACELET', 'SUBCATEGORY_GLASSES', 'SUBCATEGORY_EARRINGS',
];

/** Each measure in both namings: [circumference-style key, flat-style key, flat = value × factor]. */
const TOP_PAIRS: [keyof TopSizeEntry, keyof TopSizeEntry, number][] = [
  ['cloth_length', 'lengthCm', 1],
  ['shoulder_width', 'shoulderCm', 1],
  ['chest_circumference', 'chestFlatCm', 0.5],
  ['sleeve_length', 'sleeveCm', 1],
];
const BOTTOM_PAIRS: [keyof BottomSizeEntry, keyof BottomSizeEntry, number][] = [
  ['cloth_length', 'pantLengthCm', 1],
  ['waist_circumference', 'waistFlatCm', 0.5],
  ['hip_circumference', 'hipFlatCm', 0.5],
];
const BOTTOM_FLAT_ONLY: (keyof BottomSizeEntry)[] = ['thighFlatCm', 'hemFlatCm'];

/** Table rows in ladder order, FREE left out (it is not bigger or smaller than anything). */
function ladderRows<E>(table: SizeTable<E>): [string, E][] {
  return SIZE_LADDER.filter((s) => table[s] !== undefined).map((s) => [s, table[s]!]);
}

describe('seed catalogue', () => {
  it('holds at least 60 garments besides the model poses', () => {
    expect(SEED_GARMENTS.length).toBeGreaterThanOrEqual(60);
    expect(SEED_POSES.length).toBeGreaterThan(0);
  });

  it('has unique ids and product codes', () => {
    const ids = SEED_CATALOGUE.map((i) => i.id);
    const codes = SEED_CATALOGUE.map((i) => i.closetId);
    expect(new Set(ids).size).toBe(ids.length);
    expect(new Set(codes).size).toBe(codes.length);
    for (const id of ids) expect(id).toMatch(/^[a-z0-9-]+$/);
  });

  it('names subcategories so that they map onto exactly the dictionary keys', () => {
    expect(SUBCATEGORIES.map(subcategoryKey).sort()).toEqual([...DICTIONARY_KEYS].sort());
  });

  it.each([
    ['T-Shirt', 'SUBCATEGORY_T_SHIRT'],
    ['Sweatshirt', 'SUBCATEGORY_SWEATSHIRT'],
    ['Sweat shirt', 'SUBCATEGORY_SWEAT_SHIRT'],
    ['bag', 'SUBCATEGORY_BAG'],
  ])('subcategoryKey(%s) is %s', (name, key) => {
    expect(subcategoryKey(name)).toBe(key);
  });

  it.each(SUBCATEGORIES.map((s) => [s]))('uses subcategory %s at least once', (sub) => {
    expect(SEED_GARMENTS.some((g) => g.subcategory === sub)).toBe(true);
  });

  it('files every garment under a subcategory of its own category', () => {
    for (const g of SEED_GARMENTS) {
      expect(SUBCATEGORIES_BY_CATEGORY[g.category] as readonly string[], g.id).toContain(g.subcategory);
    }
    for (const p of SEED_POSES) expect(p.subcategory).toBeNull();
  });

  it('uses only the known genders and occasions', () => {
    for (const item of SEED_CATALOGUE) {
      expect(item.genders.length, item.id).toBeGreaterThan(0);
      for (const g of item.genders) expect(GENDERS).toContain(g);
      for (const o of item.occasions) expect(OCCASIONS).toContain(o);
    }
    for (const g of [...tops, ...bottoms]) expect(g.occasions.length, g.id).toBeGreaterThan(0);
  });

  it('prices every garment as a positive whole number of won', () => {
    for (const g of SEED_GARMENTS) {
      expect(Number.isInteger(g.price), g.id).toBe(true);
      expect(g.price, g.id).toBeGreaterThan(0);
      expect(g.price % 100, g.id).toBe(0);
    }
    for (const p of SEED_POSES) expect(p.price).toBeNull();
  });

  it('gives every item a Korean name, an English name and, for garments, features and a colour', () => {
    for (const item of SEED_CATALOGUE) {
      expect(item.closetName, item.id).toMatch(/[가-힣]/);
      expect(item.metadata.nameEn, item.id).toMatch(/[A-Za-z]/);
      expect(item.metadata.features.length, item.id).toBeGreaterThan(0);
    }
    for (const g of SEED_GARMENTS) {
      expect(g.metadata.colorHex, g.id).toMatch(/^#[0-9A-F]{6}$/);
      expect(g.art.base, g.id).toBe(g.metadata.colorHex);
    }
  });

  it('has a picture file for every item', () => {
    for (const item of SEED_CATALOGUE) {
      const file = path.join(assetsDir, item.image);
      expect(item.image, item.id).toBe(`${item.category === 'POSE' ? 'models' : 'garments'}/${item.id}.svg`);
      expect(fs.existsSync(file), file).toBe(true);
      const text = fs.readFileSync(file, 'utf8');
      expect(text.startsWith('<svg'), file).toBe(true);
      expect(text.length, file).toBeLessThan(32 * 1024);
    }
  });
});

describe('size tables', () => {
  it.each(tops.map((g) => [g.id, g.detail.sizes, g.subcategory === 'Sleeveless' || g.art.shape === 'knit-vest'] as const))(
    'top %s has complete rows in both namings, growing with size',
    (_id, table, sleeveless) => {
      const rows = Object.entries(table) as [string, TopSizeEntry][];
      expect(rows.length).toBeGreaterThan(0);
      for (const [, row] of rows) {
        for (const [circ, flat, factor] of TOP_PAIRS) {
          const zeroAllowed = sleeveless && circ === 'sleeve_length';
          expect(row[circ]).toBeGreaterThanOrEqual(zeroAllowed ? 0 : 1);
          expect(row[flat]).toBe(row[circ] * factor);
        }
        if (sleeveless) expect(row.sleeve_length).toBe(0);
      }
      const ladder = ladderRows(table);
      for (let i = 1; i < ladder.length; i++) {
        for (const [key] of TOP_PAIRS) expect(ladder[i]![1][key]).toBeGreaterThanOrEqual(ladder[i - 1]![1][key]);
      }
    },
  );

  it.each(bottoms.map((g) => [g.id, g.detail.sizes] as const))(
    'bottom %s has complete rows in both namings, growing with size',
    (_id, table) => {
      const rows = Object.entries(table) as [string, BottomSizeEntry][];
      expect(rows.length).toBeGreaterThan(0);
      for (const [, row] of rows) {
        for (const [circ, flat, factor] of BOTTOM_PAIRS) {
          expect(row[circ]).toBeGreaterThan(0);
          expect(row[flat]).toBe(row[circ] * factor);
        }
        for (const key of BOTTOM_FLAT_ONLY) expect(row[key]).toBeGreaterThan(0);
      }
      const ladder = ladderRows(table);
      for (let i = 1; i < ladder.length; i++) {
        for (const [key] of BOTTOM_PAIRS) expect(ladder[i]![1][key]).toBeGreaterThanOrEqual(ladder[i - 1]![1][key]);
        for (const key of BOTTOM_FLAT_ONLY) expect(ladder[i]![1][key]).toBeGreaterThanOrEqual(ladder[i - 1]![1][key]);
      }
    },
  );

  it('lists only known size labels, one-size tables holding FREE alone', () => {
    const labels = [...SIZE_LADDER, 'FREE'];
    for (const g of [...tops, ...bottoms]) {
      const sizes = Object.keys(g.detail.sizes);
      for (const s of sizes) expect(labels, g.id).toContain(s);
      if (sizes.includes('FREE')) expect(sizes, g.id).toEqual(['FREE']);
    }
  });

  it('keeps the shorts-or-long length rule true to the garment: shorts and minis at most 55 cm', () => {
    for (const g of bottoms) {
      const lengths = Object.values(g.detail.sizes).map((row) => row!.cloth_length);
      const short = g.subcategory === 'Shorts' || g.art.shape === 'skirt-aline' || g.art.shape === 'skirt-denim';
      for (const len of lengths) expect(len <= 55, g.id).toBe(short);
    }
  });

  it('gives accessories a one-size table only, so no clothing size is advised for them', () => {
    for (const a of accessories) {
      expect(Object.keys(a.detail.sizes), a.id).toEqual(['FREE']);
      expect(a.detail.sizes.FREE.widthCm, a.id).toBeGreaterThan(0);
      expect(a.detail.sizes.FREE.heightCm, a.id).toBeGreaterThan(0);
    }
    for (const s of accessories.filter((a) => a.subcategory === 'Shoes')) {
      const mm = s.detail.shoeSizesMm ?? [];
      expect(mm.length, s.id).toBeGreaterThan(1);
      expect([...mm].sort((x, y) => x - y), s.id).toEqual(mm);
    }
  });
});

describe('preset selections', () => {
  const ids = new Set(SEED_CATALOGUE.map((i) => i.id));

  it.each(SEED_PRESET_SELECTIONS.map((p) => [p.presetName, p.itemIds] as const))(
    'preset %s lists known items only, once each, covering every category for both genders',
    (_name, itemIds) => {
      expect(new Set(itemIds).size).toBe(itemIds.length);
      for (const id of itemIds) expect(ids.has(id), id).toBe(true);
      const chosen = SEED_CATALOGUE.filter((i) => itemIds.includes(i.id));
      for (const category of ['TOP', 'BOTTOM', 'ACCESSORY', 'POSE']) {
        expect(chosen.some((i) => i.category === category), category).toBe(true);
      }
      // the garment pickers open on each gender with the "DAILY" occasion
      for (const gender of GENDERS) {
        for (const category of ['TOP', 'BOTTOM']) {
          expect(
            chosen.some((i) => i.category === category && i.genders.includes(gender) && i.occasions.includes('DAILY')),
            `${category} ${gender}`,
          ).toBe(true);
        }
      }
    },
  );

  it('names the demo account presets, the first one showing everything', () => {
    expect(SEED_PRESET_SELECTIONS.map((p) => p.presetName)).toEqual(['Main floor', 'Spring collection', 'Pop-up corner']);
    expect(SEED_PRESET_SELECTIONS[0]!.itemIds.length).toBe(SEED_CATALOGUE.length);
  });
});

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import {
  GENDERS,
  OCCASIONS,
  SEED_CATALOGUE,
  LISTED_WITH,
  NAMING_KEYS,
  SEED_GARMENTS,
  SEED_OUTERWEAR,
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

  it.each([
    ['women', 'FEMALE', 10],
    ['men', 'MALE', 4],
  ] as const)('gives the %s\'s top picker on "DAILY" at least %i pages of 15', (_name, gender, pages) => {
    const listed = SEED_CATALOGUE.filter(
      (i) => LISTED_WITH.TOP.includes(i.category as never) && i.genders.includes(gender) && i.occasions.includes('DAILY'),
    );
    expect(listed.length).toBeGreaterThanOrEqual(pages * 15);
  });

  it("files outerwear, a category the kiosk may not know, with the tops, some of it on the picker's first page", () => {
    expect(SEED_OUTERWEAR.length).toBeGreaterThan(0);
    expect(LISTED_WITH.TOP).toContain('OUTER');
    const firstTopPage = SEED_CATALOGUE.filter(
      (i) => LISTED_WITH.TOP.includes(i.category as never) && i.genders.includes('FEMALE') && i.occasions.includes('DAILY'),
    ).slice(0, 15);
    expect(firstTopPage.some((i) => i.category === 'OUTER')).toBe(true);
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

  it('has a picture file for every item, a colourway the picture of the garment it is cut like', () => {
    for (const item of SEED_CATALOGUE) {
      const file = path.join(assetsDir, item.image);
      const owner = SEED_CATALOGUE.find((i) => item.image === `${i.category === 'POSE' ? 'models' : 'garments'}/${i.id}.svg`);
      expect(owner, item.id).toBeDefined();
      expect(owner!.recolour, item.id).toBeUndefined();
      // a colourway is drawn in its own colour; anything else sharing a picture has the picture's colour
      expect(item.recolour?.from ?? item.art.base, item.id).toBe(owner!.art.base);
      expect(item.recolour?.to ?? item.art.base, item.id).toBe(item.art.base);
      expect(fs.existsSync(file), file).toBe(true);
      const text = fs.readFileSync(file, 'utf8');
      expect(text.startsWith('<svg'), file).toBe(true);
      expect(text.length, file).toBeLessThan(32 * 1024);
    }
  });
});

describe('size tables', () => {
  /**
   * A row's measures in circumference terms, each read from whichever naming
   * gives it; where both give it they must agree. Every row uses one naming
   * throughout, or both.
   */
  function measures<E extends object>(
    row: Partial<E>,
    pairs: [keyof E, keyof E, number][],
    extra: (keyof E)[] = [],
  ): Record<string, number> {
    const has = (k: keyof E) => row[k] !== undefined;
    const circ = pairs.every(([c]) => has(c));
    const flat = pairs.every(([, f]) => has(f)) && extra.every(has);
    expect(circ || flat, `one naming throughout: ${JSON.stringify(row)}`).toBe(true);
    const out: Record<string, number> = {};
    for (const [c, f, factor] of pairs) {
      const value = (row[c] as number | undefined) ?? (row[f] as number) / factor;
      if (has(c) && has(f)) expect(row[f]).toBe((row[c] as number) * factor);
      out[String(c)] = value;
    }
    if (flat) for (const k of extra) out[String(k)] = row[k] as number;
    return out;
  }

  function growsWithSize(table: SizeTable<Partial<object>>, read: (row: never) => Record<string, number>) {
    const ladder = ladderRows(table).map(([, row]) => read(row as never));
    for (let i = 1; i < ladder.length; i++) {
      for (const [key, value] of Object.entries(ladder[i]!)) expect(value, key).toBeGreaterThanOrEqual(ladder[i - 1]![key]!);
    }
  }

  const withTable = <T extends { detail: { sizes?: unknown } }>(items: T[]) => items.filter((g) => g.detail.sizes !== undefined);

  it.each(withTable(tops).map((g) => [g.id, g.detail.sizes!, g.subcategory === 'Sleeveless' || g.art.shape === 'knit-vest'] as const))(
    'top %s has complete rows, growing with size',
    (_id, table, sleeveless) => {
      const rows = Object.values(table) as Partial<TopSizeEntry>[];
      expect(rows.length).toBeGreaterThan(0);
      const read = (row: Partial<TopSizeEntry>) => measures(row, TOP_PAIRS);
      for (const row of rows) {
        const m = read(row);
        for (const [key, value] of Object.entries(m)) {
          expect(value, key).toBeGreaterThanOrEqual(sleeveless && key === 'sleeve_length' ? 0 : 1);
        }
        if (sleeveless) expect(m.sleeve_length).toBe(0);
      }
      growsWithSize(table, read);
    },
  );

  it.each(withTable(bottoms).map((g) => [g.id, g.detail.sizes!] as const))(
    'bottom %s has complete rows, growing with size',
    (_id, table) => {
      const rows = Object.values(table) as Partial<BottomSizeEntry>[];
      expect(rows.length).toBeGreaterThan(0);
      const read = (row: Partial<BottomSizeEntry>) => measures(row, BOTTOM_PAIRS, BOTTOM_FLAT_ONLY);
      for (const row of rows) for (const [key, value] of Object.entries(read(row))) expect(value, key).toBeGreaterThan(0);
      growsWithSize(table, read);
    },
  );

  it.each([
    ['tops', tops, NAMING_KEYS.TOP],
    ['bottoms', bottoms, NAMING_KEYS.BOTTOM],
  ] as const)('%s come with tables in both namings together, in each alone, and without a table', (_name, items, keys) => {
    const kinds = new Set(
      items.map((g) => {
        const row = g.detail.sizes && Object.values(g.detail.sizes)[0];
        if (!row) return 'none';
        const circ = keys.circumference.some((k) => k in row);
        const flat = keys.flat.some((k) => k in row);
        return circ && flat ? 'both' : circ ? 'circumference' : 'flat';
      }),
    );
    expect([...kinds].sort()).toEqual(['both', 'circumference', 'flat', 'none']);
  });

  it('lists only known size labels, one-size tables holding FREE alone', () => {
    const labels = [...SIZE_LADDER, 'FREE'];
    for (const g of [...tops, ...bottoms]) {
      const sizes = Object.keys(g.detail.sizes ?? {});
      for (const s of sizes) expect(labels, g.id).toContain(s);
      if (sizes.includes('FREE')) expect(sizes, g.id).toEqual(['FREE']);
    }
  });

  it('keeps the shorts-or-long length rule true to the garment: shorts and minis at most 55 cm', () => {
    for (const g of bottoms) {
      const lengths = Object.values(g.detail.sizes ?? {}).map((row) => row!.cloth_length ?? row!.pantLengthCm);
      const short = g.subcategory === 'Shorts' || g.art.shape === 'skirt-aline' || g.art.shape === 'skirt-denim';
      for (const len of lengths) expect(len! <= 55, g.id).toBe(short);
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

// The store's garment catalogue: garments and model poses with their size
// tables, pictures in the file store, and the presets that show them.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Db } from '../db.ts';
import type { FileStore } from '../files.ts';
import { recolourSvg } from './recolour.ts';
import {
  CATEGORIES,
  LISTED_WITH,
  SEED_CATALOGUE,
  SEED_PRESET_SELECTIONS,
  type Category,
  type SeedItem,
  type StoredCategory,
} from './seed.ts';

export interface CatalogueItem {
  id: string;
  category: StoredCategory;
  subcategory: string | null;
  closetId: string;
  closetName: string;
  genders: string[];
  occasions: string[];
  price: number | null;
  detail: unknown;
  metadata: unknown;
  imageKey: string;
}

export interface CatalogueFilter {
  category?: Category;
  subcategory?: string;
  gender?: string;
  occasion?: string;
  presetId?: number;
  /** A catalogue id or product code, matched exactly (letter case aside). */
  search?: string;
}

interface ItemRow {
  id: string;
  category: StoredCategory;
  subcategory: string | null;
  closet_id: string;
  closet_name: string;
  genders: string;
  occasions: string;
  price: number | null;
  detail: string;
  metadata: string;
  image_key: string;
}

/** Lists are kept as ",A,B," so that one LIKE '%,A,%' finds a member. */
const packList = (values: readonly string[]) => (values.length ? `,${values.join(',')},` : '');
const unpackList = (text: string) => text.split(',').filter(Boolean);

const toItem = (row: ItemRow): CatalogueItem => ({
  id: row.id,
  category: row.category,
  subcategory: row.subcategory,
  closetId: row.closet_id,
  closetName: row.closet_name,
  genders: unpackList(row.genders),
  occasions: unpackList(row.occasions),
  price: row.price,
  detail: JSON.parse(row.detail),
  metadata: JSON.parse(row.metadata),
  imageKey: row.image_key,
});

const ASSETS_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'assets');

/** The file-store key of a seed item's picture. */
export const seedImageKey = (id: string) => `catalogue/${id}.svg`;

export class Catalogue {
  constructor(private readonly db: Db) {}

  /**
   * WHERE clause and parameters of a filter. A category also lists the
   * categories filed with it (outerwear with the tops). Gender and occasion match items
   * that list them; an item listing no occasion (a model pose) suits every
   * occasion. A preset narrows to the items linked to it.
   */
  private where(filter: CatalogueFilter): { sql: string; params: unknown[] } {
    const parts: string[] = [];
    const params: unknown[] = [];
    if (filter.category) {
      const listed = LISTED_WITH[filter.category];
      parts.push(`category IN (${listed.map(() => '?').join(', ')})`);
      params.push(...listed);
    }
    if (filter.subcategory) {
      parts.push('subcategory = ? COLLATE NOCASE');
      params.push(filter.subcategory);
    }
    if (filter.gender) {
      parts.push("genders LIKE ?");
      params.push(`%,${filter.gender},%`);
    }
    if (filter.occasion) {
      parts.push("(occasions = '' OR occasions LIKE ?)");
      params.push(`%,${filter.occasion},%`);
    }
    if (filter.presetId !== undefined) {
      parts.push('id IN (SELECT item_id FROM preset_catalogue_items WHERE preset_id = ?)');
      params.push(filter.presetId);
    }
    if (filter.search) {
      parts.push('(id = ? COLLATE NOCASE OR closet_id = ? COLLATE NOCASE)');
      params.push(filter.search, filter.search);
    }
    return { sql: parts.length ? `WHERE ${parts.join(' AND ')}` : '', params };
  }

  /** One page in catalogue order, and how many items match in all. */
  page(filter: CatalogueFilter, offset: number, limit: number): { items: CatalogueItem[]; totalCount: number } {
    const { sql, params } = this.where(filter);
    const rows = this.db
      .prepare(`SELECT * FROM catalogue_items ${sql} ORDER BY position, id LIMIT ? OFFSET ?`)
      .all(...params, limit, offset) as ItemRow[];
    const { n } = this.db.prepare(`SELECT COUNT(*) AS n FROM catalogue_items ${sql}`).get(...params) as { n: number };
    return { items: rows.map(toItem), totalCount: n };
  }

  /** Subcategory names in use under a filter, in the order of their first item. */
  subcategories(filter: CatalogueFilter): string[] {
    const { sql, params } = this.where(filter);
    const rows = this.db
      .prepare(
        `SELECT subcategory, MIN(position) AS first FROM catalogue_items ${sql}
         ${sql ? 'AND' : 'WHERE'} subcategory IS NOT NULL GROUP BY subcategory ORDER BY first`,
      )
      .all(...params) as { subcategory: string }[];
    return rows.map((r) => r.subcategory);
  }

  byId(id: string): CatalogueItem | undefined {
    const row = this.db.prepare('SELECT * FROM catalogue_items WHERE id = ?').get(id) as ItemRow | undefined;
    return row && toItem(row);
  }

  isEmpty(): boolean {
    return this.db.prepare('SELECT 1 FROM catalogue_items LIMIT 1').get() === undefined;
  }

  insert(item: CatalogueItem, position: number): void {
    this.db
      .prepare(
        `INSERT INTO catalogue_items
           (id, position, category, subcategory, closet_id, closet_name, genders, occasions, price, detail, metadata, image_key, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        item.id,
        position,
        item.category,
        item.subcategory,
        item.closetId,
        item.closetName,
        packList(item.genders),
        packList(item.occasions),
        item.price,
        JSON.stringify(item.detail),
        JSON.stringify(item.metadata),
        item.imageKey,
        new Date().toISOString(),
      );
  }

  /** Ids of the presets (of any account) whose kiosks show the item. */
  presetsShowing(itemId: string): number[] {
    return (
      this.db.prepare('SELECT preset_id FROM preset_catalogue_items WHERE item_id = ?').all(itemId) as {
        preset_id: number;
      }[]
    ).map((r) => r.preset_id);
  }

  /** Shows or hides one item in one preset; a newly shown item goes last. */
  setShownInPreset(presetId: number, itemId: string, shown: boolean): void {
    if (!shown) {
      this.db.prepare('DELETE FROM preset_catalogue_items WHERE preset_id = ? AND item_id = ?').run(presetId, itemId);
      return;
    }
    const { next } = this.db
      .prepare('SELECT COALESCE(MAX(position) + 1, 0) AS next FROM preset_catalogue_items WHERE preset_id = ?')
      .get(presetId) as { next: number };
    this.db
      .prepare('INSERT OR IGNORE INTO preset_catalogue_items (preset_id, item_id, position) VALUES (?, ?, ?)')
      .run(presetId, itemId, next);
  }

  linkToPreset(presetId: number, itemIds: readonly string[]): void {
    const link = this.db.prepare(
      'INSERT OR IGNORE INTO preset_catalogue_items (preset_id, item_id, position) VALUES (?, ?, ?)',
    );
    itemIds.forEach((id, i) => link.run(presetId, id, i));
  }
}

export function isCategory(value: string): value is Category {
  return (CATEGORIES as readonly string[]).includes(value);
}

/**
 * Loads the seed catalogue into an empty catalogue, once per data folder:
 * pictures into the file store under catalogue/<id>.svg (a colourway's
 * picture redrawn in its colour), rows, and the demo
 * account's presets (matched by name) linked to their selections. On later
 * starts only seed pictures missing from the file store are put back.
 */
export function seedCatalogue(
  db: Db,
  catalogue: Catalogue,
  files: FileStore,
  presets: { id: number; name: string }[],
  log: (line: string) => void,
): void {
  const seeded = db.prepare("SELECT value FROM settings WHERE key = 'catalogue.seeded'").get() !== undefined;
  const picture = (item: SeedItem) => {
    const bytes = fs.readFileSync(path.join(ASSETS_DIR, item.image));
    if (!item.recolour) return bytes;
    return Buffer.from(recolourSvg(bytes.toString('utf8'), item.recolour.from, item.recolour.to), 'utf8');
  };
  if (seeded) {
    for (const item of SEED_CATALOGUE) {
      const key = seedImageKey(item.id);
      if (catalogue.byId(item.id)?.imageKey === key && !files.has(key)) files.put(key, picture(item));
    }
    return;
  }
  // Pictures first: a crash in between leaves unused files, never rows without pictures.
  for (const item of SEED_CATALOGUE) files.put(seedImageKey(item.id), picture(item));
  db.transaction(() => {
    if (catalogue.isEmpty()) {
      SEED_CATALOGUE.forEach((item, position) =>
        catalogue.insert(
          {
            id: item.id,
            category: item.category,
            subcategory: item.subcategory,
            closetId: item.closetId,
            closetName: item.closetName,
            genders: item.genders,
            occasions: item.occasions,
            price: item.price,
            detail: item.detail,
            metadata: item.metadata,
            imageKey: seedImageKey(item.id),
          },
          position,
        ),
      );
      for (const selection of SEED_PRESET_SELECTIONS) {
        const preset = presets.find((p) => p.name === selection.presetName);
        if (preset) catalogue.linkToPreset(preset.id, selection.itemIds);
        else log(`[server] catalogue: no preset named "${selection.presetName}"; its selection is not linked`);
      }
    }
    db.prepare("INSERT INTO settings (key, value) VALUES ('catalogue.seeded', ?)").run(new Date().toISOString());
  })();
  log(`[server] catalogue seeded with ${SEED_CATALOGUE.length} items`);
}

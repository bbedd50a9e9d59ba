import type { Db } from './db.ts';

export interface Release {
  id: number;
  platform: string;
  version: string;
  url: string;
  notes: string | null;
  pubDate: string | null;
  isActive: boolean;
}

/** Compares dotted versions ("v2.6.10" > "2.6.9"); a part that is not a number counts as 0. */
export function compareVersions(a: string, b: string): number {
  const parts = (v: string) => v.replace(/^[vV]/, '').split('.').map((p) => (/^\d+$/.test(p) ? Number(p) : 0));
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

export class Releases {
  constructor(private readonly db: Db) {}

  add(r: Omit<Release, 'id' | 'isActive'> & { isActive?: boolean }): Release {
    const info = this.db
      .prepare('INSERT INTO releases (platform, version, url, notes, pub_date, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)')
      .run(r.platform.toLowerCase(), r.version, r.url, r.notes, r.pubDate, r.isActive === false ? 0 : 1, new Date().toISOString());
    return { ...r, platform: r.platform.toLowerCase(), id: Number(info.lastInsertRowid), isActive: r.isActive !== false };
  }

  /** The highest active version for the platform (matched without regard to case), or null. */
  latest(platform: string): Release | null {
    const rows = this.db
      .prepare('SELECT * FROM releases WHERE platform = ? AND is_active = 1')
      .all(platform.trim().toLowerCase()) as {
      id: number;
      platform: string;
      version: string;
      url: string;
      notes: string | null;
      pub_date: string | null;
    }[];
    const best = rows.sort((a, b) => compareVersions(b.version, a.version) || b.id - a.id)[0];
    return best
      ? { id: best.id, platform: best.platform, version: best.version, url: best.url, notes: best.notes, pubDate: best.pub_date, isActive: true }
      : null;
  }
}

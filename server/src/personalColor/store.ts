// Finished personal colour analyses, each owned by the account that ran it.
// An analysis's jobFittingId names the fitting it belongs to: the job code the
// kiosk sent with it, or else the analysis id, which the kiosk then sends with
// the fittings that follow; its saved card is linked to those jobs.
import { randomBytes } from 'node:crypto';
import type { Db } from '../db.ts';
import type { PersonalColorResult } from './analysis.ts';

export interface Analysis {
  id: string;
  accountId: number;
  deviceId: string | null;
  jobFittingId: string;
  closetPhotoId: string | null;
  /** File-store key of the analysed picture. */
  imageKey: string;
  result: PersonalColorResult;
  cardKey: string | null;
  createdAt: string;
}

interface Row {
  id: string;
  account_id: number;
  device_id: string | null;
  job_fitting_id: string;
  closet_photo_id: string | null;
  image_key: string;
  result: string;
  card_key: string | null;
  created_at: string;
}

const toAnalysis = (r: Row): Analysis => ({
  id: r.id,
  accountId: r.account_id,
  deviceId: r.device_id,
  jobFittingId: r.job_fitting_id,
  closetPhotoId: r.closet_photo_id,
  imageKey: r.image_key,
  result: JSON.parse(r.result),
  cardKey: r.card_key,
  createdAt: r.created_at,
});

export const ANALYSIS_ID = /^pc_[A-Za-z0-9_-]{22}$/;

export class Analyses {
  constructor(private readonly db: Db) {}

  add(input: {
    accountId: number;
    deviceId: string | null;
    jobFittingId: string | null;
    closetPhotoId: string | null;
    imageKey: string;
    result: PersonalColorResult;
    measurements: unknown;
    analysisTime: number | null;
  }): Analysis {
    const id = `pc_${randomBytes(16).toString('base64url')}`;
    this.db
      .prepare(
        `INSERT INTO personal_color_analyses
           (id, account_id, device_id, job_fitting_id, closet_photo_id, image_key, skin, result, measurements, analysis_time, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        id,
        input.accountId,
        input.deviceId,
        input.jobFittingId ?? id,
        input.closetPhotoId,
        input.imageKey,
        JSON.stringify(input.result.skin_tone),
        JSON.stringify(input.result),
        input.measurements === undefined ? null : JSON.stringify(input.measurements),
        input.analysisTime,
        new Date().toISOString(),
      );
    return this.get(id)!;
  }

  get(id: string): Analysis | undefined {
    if (!ANALYSIS_ID.test(id)) return undefined;
    const row = this.db.prepare('SELECT * FROM personal_color_analyses WHERE id = ?').get(id) as Row | undefined;
    return row && toAnalysis(row);
  }

  /** File-store key of the newest card saved by the account for this jobFittingId. */
  cardKeyFor(accountId: number, jobFittingId: string): string | undefined {
    const row = this.db
      .prepare(
        `SELECT card_key FROM personal_color_analyses
         WHERE account_id = ? AND job_fitting_id = ? AND card_key IS NOT NULL
         ORDER BY created_at DESC, rowid DESC LIMIT 1`,
      )
      .get(accountId, jobFittingId) as { card_key: string } | undefined;
    return row?.card_key;
  }

  setCard(id: string, cardKey: string, jobFittingId: string | null): void {
    this.db
      .prepare('UPDATE personal_color_analyses SET card_key = ?, job_fitting_id = COALESCE(?, job_fitting_id) WHERE id = ?')
      .run(cardKey, jobFittingId, id);
  }
}

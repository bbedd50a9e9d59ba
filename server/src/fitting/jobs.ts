// Virtual fitting jobs: accepted at once with a job code, run in the
// background by an in-process queue (a bounded number at a time), followed by
// the kiosk through their status.
//
// Waiting jobs are served in turn per account, and per device within an
// account (FairQueue), and each account and device may keep only a few
// waiting: one store sending many fittings neither fills the queue nor makes
// another store wait behind all of its jobs.
//
// Status: QUEUED → PROCESSING → COMPLETED (with a result picture) or FAILED
// (with an error text "CODE: explanation"). A failed job never carries a
// result. Phase, within PROCESSING: LOADING_PICTURES, COMPOSITING, SAVING.
// A job whose try-on takes longer than JOB_TIME_LIMIT_MS fails ("JOB_TIMEOUT")
// and the queue goes on; the late try-on is not heard.
// Jobs and their pictures are kept in the database and the file store; the
// queue lives in memory. On start, a job left PROCESSING by the previous run is
// marked FAILED ("INTERRUPTED"), and one left QUEUED is queued again when it
// is recent (RESUME_WITHIN_MS), else failed too: none stays running forever.
import crypto from 'node:crypto';
import type { Account } from '../accounts.ts';
import type { App } from '../app.ts';
import { aiDelay, pictureSource, PictureInputError, readPicture, type PictureSource } from '../ai/common.ts';
import { tryOn, type GarmentRole } from '../ai/tryOn.ts';
import { ModelUnavailableError } from '../ai/vision.ts';
import { FairQueue } from '../fairQueue.ts';
import { isTooManyPixels, PICTURE_TOO_LARGE } from '../pictureLimit.ts';
import type { Catalogue } from '../catalogue/store.ts';

export const ROLES = ['POSE', 'TOP', 'BOTTOM', 'ACCESSORY'] as const;
export type FittingRole = (typeof ROLES)[number];
export const STATUSES = ['QUEUED', 'PROCESSING', 'COMPLETED', 'FAILED'] as const;
export type JobStatus = (typeof STATUSES)[number];
export const OUTCOMES = ['SUCCESS', 'FAILED', 'TIMEOUT', 'ABORTED'] as const;

/** At most this many jobs wait in the queue; more are refused as busy. */
export const MAX_QUEUED = 20;
/** Waiting jobs one account may have; well below MAX_QUEUED, so one account cannot fill it. */
export const MAX_QUEUED_PER_ACCOUNT = 8;
/** Waiting jobs one kiosk may have (it follows one fitting at a time). */
export const MAX_QUEUED_PER_DEVICE = 3;
/**
 * A job still waiting when the server stopped is run after the restart if it
 * was accepted at most this long before: the kiosk follows a job for about 90 s.
 */
export const RESUME_WITHIN_MS = 90_000;
/** Longest the try-on of a job may take (the stand-ins' pause aside); well inside the kiosk's 90 s. */
export const JOB_TIME_LIMIT_MS = 60_000;
/** Timeline events kept per job; later ones are refused. */
export const MAX_EVENTS_PER_JOB = 200;
/** Events accepted in one request. */
export const MAX_EVENTS_PER_REQUEST = 50;
const MAX_ITEMS = 8;
const MAX_ACCESSORIES = 5;

export interface FittingItemInput {
  role: string;
  url?: string | null;
  closetPhotoId?: string | null;
  closetPhotoUrl?: string | null;
}

export interface TimelineEventInput {
  eventId: string;
  name: string;
  clientElapsedMs: number;
  durationMs?: number | null;
  count?: number | null;
  width?: number | null;
  height?: number | null;
  encodedBytes?: number | null;
  outcome?: string | null;
}

export interface SubmitInput {
  items: FittingItemInput[];
  topStyle?: string | null;
  deviceId: string;
  measurements?: Record<string, unknown> | null;
  analysisTime?: number | null;
  highQuality?: boolean | null;
  topMeasurements?: Record<string, unknown> | null;
  bottomMeasurements?: Record<string, unknown> | null;
  garmentSize?: string | null;
  fit?: string | null;
  sizeGuide?: string | null;
  jobFittingId?: string | null;
  trace?: { correlationId: string; events: TimelineEventInput[] } | null;
}

export type Refusal = { ok: false; code: string; message: string };

export interface JobRow {
  id: number;
  job_code: string;
  account_id: number;
  device_id: string;
  status: JobStatus;
  phase: string | null;
  error: string | null;
  result_key: string | null;
  style_suggestion_key: string | null;
  video_key: string | null;
  personal_color_card_key: string | null;
  job_fitting_id: string | null;
  correlation_id: string | null;
  metadata: string;
  created_at: number;
  started_at: number | null;
  finished_at: number | null;
  processing_ms: number | null;
}

export interface ItemRow {
  id: number;
  job_id: number;
  position: number;
  role: FittingRole;
  file_key: string;
  closet_photo_id: string | null;
  recommended_size: string | null;
}

/** Catalogue details of a garment, when the catalogue knows its product code. */
export interface GarmentDetails {
  closetName: string | null;
  subcategory: string | null;
  detail: Record<string, unknown> | null;
  price: number | null;
  metadata: Record<string, unknown> | null;
}

export interface ListFilter {
  offset: number;
  limit: number;
  search?: string | null;
  deviceId?: string | null;
  status?: JobStatus | null;
  newestFirst: boolean;
}

class InvalidInput extends Error {}

class JobTimeout extends Error {
  constructor(ms: number) {
    super(`the fitting took longer than ${ms / 1000} s`);
  }
}

/** The work's outcome, or a JobTimeout once it has taken `ms`; the work is left to end on its own, unheard. */
function withinLimit<T>(ms: number, work: Promise<T>): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new JobTimeout(ms)), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

const check = (ok: boolean, message: string) => {
  if (!ok) throw new InvalidInput(message);
};
const isText = (v: unknown, max: number): v is string => typeof v === 'string' && v.length > 0 && v.length <= max;
const inRange = (v: unknown, min: number, max: number) => typeof v === 'number' && Number.isFinite(v) && v >= min && v <= max;

/** Checks one timeline event; throws InvalidInput with the reason. */
function checkEvent(e: TimelineEventInput, i: number): void {
  const at = `events[${i}]`;
  check(isText(e.eventId, 64) && /^[A-Za-z0-9._:-]+$/.test(e.eventId), `${at}.eventId must be 1-64 letters, digits or ._:-`);
  check(isText(e.name, 64) && /^[A-Z][A-Z0-9_]*$/.test(e.name), `${at}.name must be an upper-case event name`);
  check(inRange(e.clientElapsedMs, 0, 86_400_000), `${at}.clientElapsedMs must lie between 0 and one day`);
  check(e.durationMs == null || inRange(e.durationMs, 0, 86_400_000), `${at}.durationMs must lie between 0 and one day`);
  for (const field of ['count', 'width', 'height', 'encodedBytes'] as const) {
    const v = e[field];
    check(v == null || (Number.isInteger(v) && (v as number) >= 0), `${at}.${field} must be a whole number, not negative`);
  }
  check(e.outcome == null || (OUTCOMES as readonly string[]).includes(e.outcome), `${at}.outcome must be one of ${OUTCOMES.join(', ')}`);
}

function checkNumbers(record: Record<string, unknown> | null | undefined, name: string, max: number): void {
  if (!record) return;
  for (const [key, value] of Object.entries(record)) {
    if (key === 'sizeLabel') check(isText(value, 16), `${name}.sizeLabel must be 1-16 characters`);
    else if (key === 'annotatedImageUrl') check(value == null || isText(value, 2048), `${name}.annotatedImageUrl is too long`);
    else check(value == null || inRange(value, 0, max), `${name}.${key} must be a number between 0 and ${max}`);
  }
}

export class FittingJobs {
  private readonly queue = new FairQueue<number>();
  private running = 0;
  private readonly idleWaiters: (() => void)[] = [];
  private readonly catalogue: Catalogue;
  /** A try-on taking longer than this fails its job (JOB_TIMEOUT), so a stuck one cannot hold the queue. */
  timeLimitMs = JOB_TIME_LIMIT_MS;

  constructor(
    private readonly app: App,
    /** Jobs run at once. */
    private readonly concurrency = 1,
  ) {
    this.catalogue = app.catalogue;
    this.recover();
  }

  /** Catalogue details of a garment by its product code (closetId). */
  garmentDetails(closetId: string): GarmentDetails | undefined {
    const item = this.catalogue.page({ search: closetId }, 0, 1).items[0];
    if (!item) return undefined;
    const object = (v: unknown) => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
    return { closetName: item.closetName, subcategory: item.subcategory, detail: object(item.detail), price: item.price, metadata: object(item.metadata) };
  }

  private get db() {
    return this.app.db;
  }

  /**
   * Jobs left unfinished by the previous run. One that was running may be what
   * stopped the server, so it is failed rather than run again; one still waiting
   * runs now if its kiosk may still be following it, else it is failed.
   */
  private recover(): void {
    const now = Date.now();
    const fail = (where: string, error: string, ...params: unknown[]) =>
      this.db.prepare(`UPDATE fitting_jobs SET status = 'FAILED', phase = NULL, finished_at = ?, error = ? WHERE ${where}`).run(now, error, ...params).changes;
    const failed =
      fail(`status = 'PROCESSING'`, 'INTERRUPTED: the server restarted while the job was running') +
      fail(`status = 'QUEUED' AND created_at < ?`, 'INTERRUPTED: the server restarted before the job started', now - RESUME_WITHIN_MS);
    if (failed) this.app.config.log(`[fitting] marked ${failed} interrupted job(s) as failed`);
    const waiting = this.db
      .prepare(`SELECT id, account_id, device_id FROM fitting_jobs WHERE status = 'QUEUED' ORDER BY id`)
      .all() as Pick<JobRow, 'id' | 'account_id' | 'device_id'>[];
    for (const job of waiting) this.queue.push([String(job.account_id), job.device_id], job.id);
    if (waiting.length) {
      this.app.config.log(`[fitting] resuming ${waiting.length} waiting job(s)`);
      // Once the app is whole: the jobs read the catalogue.
      setImmediate(() => this.pump());
    }
  }

  /** Validates, stores the pictures and accepts the job; the work goes on in the background. */
  submit(account: Account, input: SubmitInput): { ok: true; jobCode: string } | Refusal {
    const refuse = (code: string, message: string): Refusal => ({ ok: false, code, message });
    if (!input.deviceId || !input.deviceId.trim()) return refuse('DEVICE_ID_REQUIRED', 'a device id is required');
    const device = input.deviceId.length <= 128 ? this.app.devices.byDeviceId(input.deviceId) : undefined;
    if (!device || device.accountId !== account.id || !device.linked) {
      return refuse('DEVICE_NOT_FOUND', 'the device is not linked to this account');
    }
    const sources: PictureSource[] = [];
    try {
      const items = input.items;
      check(items.length >= 2 && items.length <= MAX_ITEMS, `items: the model picture and 1-${MAX_ITEMS - 1} garments are needed`);
      items.forEach((item, i) => check((ROLES as readonly string[]).includes(item.role), `items[${i}].role must be one of ${ROLES.join(', ')}`));
      check(items[0]!.role === 'POSE' && items.filter((i) => i.role === 'POSE').length === 1, 'items: the model picture (POSE) must come first, once');
      check(items.filter((i) => i.role === 'TOP').length <= 1, 'items: at most one TOP');
      check(items.filter((i) => i.role === 'BOTTOM').length <= 1, 'items: at most one BOTTOM');
      check(items.filter((i) => i.role === 'ACCESSORY').length <= MAX_ACCESSORIES, `items: at most ${MAX_ACCESSORIES} ACCESSORY`);
      items.forEach((item, i) => {
        check(item.closetPhotoId == null || isText(item.closetPhotoId, 64), `items[${i}].closetPhotoId must be 1-64 characters`);
      });
      check(input.topStyle == null || input.topStyle === 'tucked' || input.topStyle === 'untucked', 'topStyle must be "tucked" or "untucked"');
      check(input.analysisTime == null || inRange(input.analysisTime, 0, 86_400_000), 'analysisTime must not be negative');
      check(input.garmentSize == null || isText(input.garmentSize, 16), 'garmentSize must be 1-16 characters');
      check(input.fit == null || isText(input.fit, 64), 'fit must be 1-64 characters');
      check(input.sizeGuide == null || isText(input.sizeGuide, 64), 'sizeGuide must be 1-64 characters');
      check(input.jobFittingId == null || isText(input.jobFittingId, 128), 'jobFittingId must be 1-128 characters');
      checkNumbers(input.measurements, 'measurements', 400);
      checkNumbers(input.topMeasurements, 'topMeasurements', 500);
      checkNumbers(input.bottomMeasurements, 'bottomMeasurements', 500);
      if (input.trace) {
        check(isText(input.trace.correlationId, 128), 'trace.correlationId must be 1-128 characters');
        check(input.trace.events.length <= MAX_EVENTS_PER_REQUEST, `trace: at most ${MAX_EVENTS_PER_REQUEST} events`);
        input.trace.events.forEach(checkEvent);
      }
      // Every picture is located and checked before anything is stored.
      items.forEach((item, i) => {
        const address = item.closetPhotoId ? (item.closetPhotoUrl ?? item.url) : (item.url ?? item.closetPhotoUrl);
        sources.push(pictureSource(this.app.files, address ?? '', `items[${i}] (${item.role})`));
      });
    } catch (error) {
      if (error instanceof InvalidInput) return refuse('INVALID_INPUT', error.message);
      if (error instanceof PictureInputError) return refuse(error.code, error.message);
      throw error;
    }
    const waitingAs = [String(account.id), input.deviceId];
    if (this.queue.size >= MAX_QUEUED) return refuse('SERVER_BUSY', 'too many fittings are waiting; try again shortly');
    if (this.queue.count(waitingAs.slice(0, 1)) >= MAX_QUEUED_PER_ACCOUNT) {
      return refuse('SERVER_BUSY', 'too many fittings of this account are waiting; try again shortly');
    }
    if (this.queue.count(waitingAs) >= MAX_QUEUED_PER_DEVICE) {
      return refuse('SERVER_BUSY', 'too many fittings of this kiosk are waiting; try again shortly');
    }

    const keys = sources.map((s) =>
      s.kind === 'stored' ? s.key : this.app.files.save('fitting-input', s.type === 'jpeg' ? 'jpg' : s.type, s.bytes),
    );
    const metadata = {
      topStyle: input.topStyle ?? null,
      measurements: input.measurements ?? null,
      analysisTime: input.analysisTime ?? null,
      highQuality: input.highQuality ?? false,
      topMeasurements: input.topMeasurements ?? null,
      bottomMeasurements: input.bottomMeasurements ?? null,
      garmentSize: input.garmentSize ?? null,
      fit: input.fit ?? null,
      sizeGuide: input.sizeGuide ?? null,
    };
    const sizeFor = (role: string): string | null => {
      if (role === 'TOP') return (input.topMeasurements?.sizeLabel as string | undefined) ?? input.garmentSize ?? null;
      if (role === 'BOTTOM') return (input.bottomMeasurements?.sizeLabel as string | undefined) ?? input.garmentSize ?? null;
      return null;
    };
    // A card saved before the job was sent belongs to it as well.
    const cardKey = input.jobFittingId ? (this.app.personalColor.cardKeyFor(account.id, input.jobFittingId) ?? null) : null;
    const jobCode = `FJ${crypto.randomBytes(12).toString('base64url')}`;
    const now = Date.now();
    const jobId = this.db.transaction(() => {
      const id = Number(
        this.db
          .prepare(
            `INSERT INTO fitting_jobs
               (job_code, account_id, device_id, status, phase, job_fitting_id, personal_color_card_key, correlation_id, metadata, created_at)
             VALUES (?, ?, ?, 'QUEUED', 'QUEUED', ?, ?, ?, ?, ?)`,
          )
          .run(jobCode, account.id, input.deviceId, input.jobFittingId ?? null, cardKey, input.trace?.correlationId ?? null,
            JSON.stringify(metadata), now)
          .lastInsertRowid,
      );
      const insertItem = this.db.prepare(
        `INSERT INTO fitting_job_items (job_id, position, role, file_key, closet_photo_id, recommended_size) VALUES (?, ?, ?, ?, ?, ?)`,
      );
      input.items.forEach((item, i) => insertItem.run(id, i, item.role, keys[i], item.closetPhotoId ?? null, sizeFor(item.role)));
      if (input.trace) this.insertEvents(id, input.trace.events, now);
      return id;
    })();
    this.queue.push(waitingAs, jobId);
    this.pump();
    return { ok: true, jobCode };
  }

  private insertEvents(jobId: number, events: TimelineEventInput[], now: number): void {
    const insert = this.db.prepare(
      `INSERT OR IGNORE INTO fitting_timeline_events
         (job_id, event_id, name, client_elapsed_ms, duration_ms, count, width, height, encoded_bytes, outcome, received_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    for (const e of events) {
      insert.run(jobId, e.eventId, e.name, e.clientElapsedMs, e.durationMs ?? null, e.count ?? null, e.width ?? null,
        e.height ?? null, e.encodedBytes ?? null, e.outcome ?? null, now);
    }
  }

  /** The account's job with this code. */
  job(accountId: number, jobCode: string): JobRow | undefined {
    if (typeof jobCode !== 'string' || jobCode.length > 64) return undefined;
    return this.db.prepare('SELECT * FROM fitting_jobs WHERE job_code = ? AND account_id = ?').get(jobCode, accountId) as
      | JobRow
      | undefined;
  }

  items(jobId: number): ItemRow[] {
    return this.db.prepare('SELECT * FROM fitting_job_items WHERE job_id = ? ORDER BY position').all(jobId) as ItemRow[];
  }

  events(jobId: number): Record<string, unknown>[] {
    return this.db.prepare('SELECT * FROM fitting_timeline_events WHERE job_id = ? ORDER BY id').all(jobId) as Record<string, unknown>[];
  }

  list(accountId: number, filter: ListFilter): { rows: JobRow[]; total: number } {
    const where = ['account_id = ?'];
    const params: unknown[] = [accountId];
    if (filter.search) {
      where.push('job_code = ?');
      params.push(filter.search);
    }
    if (filter.deviceId) {
      where.push('device_id = ?');
      params.push(filter.deviceId);
    }
    if (filter.status) {
      where.push('status = ?');
      params.push(filter.status);
    }
    const clause = where.join(' AND ');
    const total = (this.db.prepare(`SELECT COUNT(*) AS n FROM fitting_jobs WHERE ${clause}`).get(...params) as { n: number }).n;
    const rows = this.db
      .prepare(`SELECT * FROM fitting_jobs WHERE ${clause} ORDER BY created_at ${filter.newestFirst ? 'DESC' : 'ASC'}, id ${filter.newestFirst ? 'DESC' : 'ASC'} LIMIT ? OFFSET ?`)
      .all(...params, filter.limit, filter.offset) as JobRow[];
    return { rows, total };
  }

  /** Stores timeline events of the account's job; repeated event ids are kept once. */
  appendEvents(accountId: number, jobCode: string, events: TimelineEventInput[]): { ok: true } | Refusal {
    const job = this.job(accountId, jobCode);
    if (!job) return { ok: false, code: 'JOB_NOT_FOUND', message: 'no such job for this account' };
    try {
      check(events.length >= 1 && events.length <= MAX_EVENTS_PER_REQUEST, `events: 1-${MAX_EVENTS_PER_REQUEST} per request`);
      events.forEach(checkEvent);
    } catch (error) {
      if (error instanceof InvalidInput) return { ok: false, code: 'INVALID_INPUT', message: error.message };
      throw error;
    }
    return this.db.transaction((): { ok: true } | Refusal => {
      const stored = (this.db.prepare('SELECT COUNT(*) AS n FROM fitting_timeline_events WHERE job_id = ?').get(job.id) as { n: number }).n;
      if (stored + events.length > MAX_EVENTS_PER_JOB) {
        return { ok: false, code: 'TIMELINE_FULL', message: `a job keeps at most ${MAX_EVENTS_PER_JOB} timeline events` };
      }
      this.insertEvents(job.id, events, Date.now());
      return { ok: true };
    })();
  }

  /** The result picture of a completed job; undefined for a job without one. */
  resultPicture(job: JobRow): Buffer | undefined {
    return job.status === 'COMPLETED' && job.result_key ? this.app.files.read(job.result_key) : undefined;
  }

  /** Records an extra made from the job's result (style suggestion or video). */
  attach(jobId: number, what: 'style_suggestion_key' | 'video_key', key: string, replace = true): void {
    this.db
      .prepare(`UPDATE fitting_jobs SET ${what} = ${replace ? '?' : `COALESCE(${what}, ?)`} WHERE id = ?`)
      .run(key, jobId);
  }

  /** Records a saved personal colour card on the account's jobs whose code or jobFittingId is this jobFittingId. */
  linkPersonalColorCard(accountId: number, jobFittingId: string, cardKey: string): void {
    this.db
      .prepare('UPDATE fitting_jobs SET personal_color_card_key = ? WHERE account_id = ? AND (job_code = ? OR job_fitting_id = ?)')
      .run(cardKey, accountId, jobFittingId, jobFittingId);
  }

  /** Resolves once no job is queued or running (tests, shutdown). */
  idle(): Promise<void> {
    if (this.running === 0 && this.queue.size === 0) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  private pump(): void {
    while (this.running < this.concurrency && this.queue.size > 0) {
      const jobId = this.queue.shift()!;
      this.running++;
      void this.process(jobId).finally(() => {
        this.running--;
        this.pump();
        if (this.running === 0 && this.queue.size === 0) for (const resolve of this.idleWaiters.splice(0)) resolve();
      });
    }
  }

  /** Changes a job that has not ended; one that has (completed, failed or timed out) stays as it is. */
  private update(jobId: number, fields: Partial<Pick<JobRow, 'status' | 'phase' | 'error' | 'result_key' | 'started_at' | 'finished_at' | 'processing_ms'>>): void {
    const names = Object.keys(fields);
    this.db
      .prepare(`UPDATE fitting_jobs SET ${names.map((n) => `${n} = ?`).join(', ')} WHERE id = ? AND status IN ('QUEUED', 'PROCESSING')`)
      .run(...names.map((n) => (fields as Record<string, unknown>)[n]), jobId);
  }

  private async process(jobId: number): Promise<void> {
    // The server may close while a job runs: then the job is left for the next start to mark.
    const open = () => this.db.open;
    try {
      if (!open()) return;
      const job = this.db.prepare('SELECT * FROM fitting_jobs WHERE id = ?').get(jobId) as JobRow | undefined;
      if (!job || job.status !== 'QUEUED') return;
      this.update(jobId, { status: 'PROCESSING', phase: 'LOADING_PICTURES', started_at: Date.now() });
      const metadata = JSON.parse(job.metadata) as Record<string, any>;
      const items = this.items(jobId);
      const pictures = items.map((item) =>
        readPicture(this.app.files, { kind: 'stored', key: item.file_key }, `items[${item.position}] (${item.role})`),
      );
      await aiDelay(this.app);
      if (!open()) return;
      this.update(jobId, { phase: 'COMPOSITING' });
      let result: Buffer;
      try {
        result = await withinLimit(this.timeLimitMs, tryOn({
          model: pictures[0]!,
          garments: items.slice(1).map((item, i) => ({
            role: item.role as GarmentRole,
            picture: pictures[i + 1]!,
            kind: item.closet_photo_id ? (this.garmentDetails(item.closet_photo_id)?.subcategory ?? null) : null,
          })),
          topStyle: metadata.topStyle,
          highQuality: metadata.highQuality,
          chestCm: metadata.measurements?.chest_circumference ?? null,
          topChestFlatCm: metadata.topMeasurements?.chestFlatCm ?? null,
          hipCm: metadata.measurements?.hip_circumference ?? null,
          bottomHipFlatCm: metadata.bottomMeasurements?.hipFlatCm ?? null,
        }));
      } catch (error) {
        // Taking too long, or the pose model not loading, is this server's fault, not the picture's.
        if (error instanceof JobTimeout || error instanceof ModelUnavailableError) throw error;
        if (isTooManyPixels(error)) throw new PictureInputError('PICTURE_TOO_LARGE', PICTURE_TOO_LARGE);
        throw new PictureInputError('INVALID_PICTURE', `a picture could not be read (${error instanceof Error ? error.message : 'unknown'})`);
      }
      if (!open()) return;
      this.update(jobId, { phase: 'SAVING' });
      const key = this.app.files.save('fitting', 'jpg', result);
      const now = Date.now();
      this.update(jobId, { status: 'COMPLETED', phase: 'DONE', result_key: key, finished_at: now, processing_ms: now - job.created_at });
    } catch (error) {
      if (!open()) return;
      const text = error instanceof PictureInputError
        ? `${error.code}: ${error.message}`
        : error instanceof JobTimeout
          ? `JOB_TIMEOUT: ${error.message}`
          : `FITTING_FAILED: ${error instanceof Error ? error.message : String(error)}`;
      if (!(error instanceof PictureInputError)) this.app.config.log(`[fitting] job ${jobId} failed: ${text}`);
      try {
        this.update(jobId, { status: 'FAILED', error: text.slice(0, 500), result_key: null, finished_at: Date.now() });
      } catch (inner) {
        this.app.config.log(`[fitting] could not mark job ${jobId} failed: ${inner instanceof Error ? inner.message : String(inner)}`);
      }
    }
  }
}

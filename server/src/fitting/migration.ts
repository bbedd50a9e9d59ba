// Tables of the virtual fitting jobs. Times are milliseconds since 1970.
// A job's duration (processing_ms: acceptance to completion, as the kiosk
// waits for it) is kept on the job row once it has completed. Pictures are
// kept as file-store keys, turned into addresses when a job is read (the
// personal colour card's column became personal_color_card_key in version 12,
// src/migrations.ts).
import type { Migration } from '../migrations.ts';

export const fittingMigration: Migration = {
  version: 10,
  name: 'virtual fitting jobs, their items and timeline events',
  sql: `
    CREATE TABLE fitting_jobs (
      id INTEGER PRIMARY KEY,
      job_code TEXT NOT NULL UNIQUE,
      account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
      device_id TEXT NOT NULL,
      status TEXT NOT NULL,
      phase TEXT,
      error TEXT,
      result_key TEXT,
      style_suggestion_key TEXT,
      video_key TEXT,
      personal_color_card_url TEXT,
      job_fitting_id TEXT,
      correlation_id TEXT,
      metadata TEXT NOT NULL,
      created_at INTEGER NOT NULL,
      started_at INTEGER,
      finished_at INTEGER,
      processing_ms INTEGER
    );
    CREATE INDEX fitting_jobs_device ON fitting_jobs(account_id, device_id, status, created_at);
    CREATE INDEX fitting_jobs_status ON fitting_jobs(status);
    CREATE TABLE fitting_job_items (
      id INTEGER PRIMARY KEY,
      job_id INTEGER NOT NULL REFERENCES fitting_jobs(id) ON DELETE CASCADE,
      position INTEGER NOT NULL,
      role TEXT NOT NULL,
      file_key TEXT NOT NULL,
      closet_photo_id TEXT,
      recommended_size TEXT
    );
    CREATE INDEX fitting_job_items_job ON fitting_job_items(job_id, position);
    CREATE TABLE fitting_timeline_events (
      id INTEGER PRIMARY KEY,
      job_id INTEGER NOT NULL REFERENCES fitting_jobs(id) ON DELETE CASCADE,
      event_id TEXT NOT NULL,
      name TEXT NOT NULL,
      client_elapsed_ms REAL NOT NULL,
      duration_ms REAL,
      count INTEGER,
      width INTEGER,
      height INTEGER,
      encoded_bytes INTEGER,
      outcome TEXT,
      received_at INTEGER NOT NULL,
      UNIQUE (job_id, event_id)
    );
  `,
};

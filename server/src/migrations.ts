// Numbered schema migrations, applied in order on start inside one
// transaction each. Append new entries at the end (never edit an applied one):
//   { version: 2, name: 'catalogue', sql: `CREATE TABLE …` },

import { fittingMigration } from './fitting/migration.ts';

export interface Migration {
  version: number;
  name: string;
  sql: string;
}

export const migrations: Migration[] = [
  {
    version: 1,
    name: 'accounts, tokens, devices, presets, QR sign-in, releases, admin sessions',
    sql: `
      CREATE TABLE accounts (
        id INTEGER PRIMARY KEY,
        email TEXT NOT NULL UNIQUE,
        name TEXT,
        password_hash TEXT NOT NULL,
        is_admin INTEGER NOT NULL DEFAULT 0,
        is_super_admin INTEGER NOT NULL DEFAULT 0,
        is_suspended INTEGER NOT NULL DEFAULT 0,
        max_devices INTEGER,
        created_at TEXT NOT NULL
      );
      CREATE TABLE tokens (
        id INTEGER PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        token_hash TEXT NOT NULL UNIQUE,
        created_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        revoked_at INTEGER
      );
      CREATE TABLE presets (
        id INTEGER PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        created_at TEXT NOT NULL
      );
      CREATE INDEX presets_account ON presets(account_id);
      CREATE TABLE devices (
        id INTEGER PRIMARY KEY,
        device_id TEXT NOT NULL UNIQUE,
        account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
        linked INTEGER NOT NULL DEFAULT 1,
        device_name TEXT,
        platform TEXT NOT NULL,
        install_id TEXT NOT NULL,
        hwid_hash TEXT NOT NULL,
        mac_hash TEXT NOT NULL,
        hardware_id TEXT,
        local_ip TEXT,
        public_ip TEXT,
        latitude REAL,
        longitude REAL,
        active_preset_id INTEGER REFERENCES presets(id) ON DELETE SET NULL,
        created_at TEXT NOT NULL,
        last_seen_at TEXT NOT NULL,
        released_at TEXT
      );
      CREATE INDEX devices_hardware ON devices(hardware_id);
      CREATE INDEX devices_install ON devices(install_id);
      CREATE INDEX devices_account ON devices(account_id, linked);
      CREATE TABLE auth_sessions (
        id TEXT PRIMARY KEY,
        poll_secret_hash TEXT NOT NULL,
        status TEXT NOT NULL,
        created_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        approved_account_id INTEGER REFERENCES accounts(id) ON DELETE CASCADE,
        token_issued_at INTEGER
      );
      CREATE TABLE releases (
        id INTEGER PRIMARY KEY,
        platform TEXT NOT NULL,
        version TEXT NOT NULL,
        url TEXT NOT NULL,
        notes TEXT,
        pub_date TEXT,
        is_active INTEGER NOT NULL DEFAULT 1,
        created_at TEXT NOT NULL
      );
      CREATE TABLE admin_sessions (
        id_hash TEXT PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        csrf_token TEXT NOT NULL,
        expires_at INTEGER NOT NULL
      );
      CREATE TABLE settings (
        key TEXT PRIMARY KEY,
        value TEXT NOT NULL
      );
    `,
  },
  {
    version: 2,
    name: 'catalogue: garments and poses, and the presets that show them',
    sql: `
      CREATE TABLE catalogue_items (
        id TEXT PRIMARY KEY,
        position INTEGER NOT NULL,
        category TEXT NOT NULL,
        subcategory TEXT,
        closet_id TEXT NOT NULL UNIQUE,
        closet_name TEXT NOT NULL,
        genders TEXT NOT NULL,
        occasions TEXT NOT NULL,
        price INTEGER,
        detail TEXT NOT NULL,
        metadata TEXT NOT NULL,
        image_key TEXT NOT NULL,
        created_at TEXT NOT NULL
      );
      CREATE INDEX catalogue_items_order ON catalogue_items(category, position);
      CREATE TABLE preset_catalogue_items (
        preset_id INTEGER NOT NULL REFERENCES presets(id) ON DELETE CASCADE,
        item_id TEXT NOT NULL REFERENCES catalogue_items(id) ON DELETE CASCADE,
        position INTEGER NOT NULL,
        PRIMARY KEY (preset_id, item_id)
      );
    `,
  },
  {
    version: 3,
    name: 'personal colour analyses',
    sql: `
      CREATE TABLE personal_color_analyses (
        id TEXT PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        device_id TEXT,
        job_fitting_id TEXT,
        closet_photo_id TEXT,
        image_key TEXT NOT NULL,
        skin TEXT NOT NULL,
        result TEXT NOT NULL,
        measurements TEXT,
        analysis_time REAL,
        card_key TEXT,
        created_at TEXT NOT NULL
      );
      CREATE INDEX personal_color_analyses_account ON personal_color_analyses(account_id, created_at);
    `,
  },
  // Virtual fitting jobs (src/fitting/migration.ts).
  fittingMigration,
  {
    version: 11,
    name: 'QR sign-in: the address and browser of the kiosk that asked',
    sql: `
      ALTER TABLE auth_sessions ADD COLUMN requester_address TEXT;
      ALTER TABLE auth_sessions ADD COLUMN requester_agent TEXT;
    `,
  },
  {
    version: 12,
    name: 'personal colour cards linked to fitting jobs by jobFittingId',
    sql: `
      UPDATE personal_color_analyses SET job_fitting_id = id WHERE job_fitting_id IS NULL;
      CREATE INDEX personal_color_analyses_job ON personal_color_analyses(account_id, job_fitting_id);
      ALTER TABLE fitting_jobs RENAME COLUMN personal_color_card_url TO personal_color_card_key;
      CREATE INDEX fitting_jobs_job_fitting_id ON fitting_jobs(account_id, job_fitting_id);
    `,
  },
];

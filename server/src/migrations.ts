// Numbered schema migrations, applied in order on start inside one
// transaction each. Append new entries at the end (never edit an applied one):
//   { version: 2, name: 'catalogue', sql: `CREATE TABLE …` },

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
];

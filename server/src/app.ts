import { Accounts, seedDemo } from './accounts.ts';
import { AuthSessions } from './authSessions.ts';
import { Catalogue, seedCatalogue } from './catalogue/store.ts';
import type { Config } from './config.ts';
import { openDatabase, type Db } from './db.ts';
import { Devices } from './devices.ts';
import { FileStore } from './files.ts';
import { FittingJobs } from './fitting/jobs.ts';
import { Analyses } from './personalColor/store.ts';
import { Releases } from './releases.ts';
import { AttemptLimiter, LoginLimiter } from './security.ts';

/** Everything a request handler needs: configuration, storage and the services over it. */
export interface App {
  config: Config;
  db: Db;
  accounts: Accounts;
  devices: Devices;
  authSessions: AuthSessions;
  releases: Releases;
  files: FileStore;
  catalogue: Catalogue;
  /** Personal colour analyses and their saved cards (src/personalColor). */
  personalColor: Analyses;
  /** Sign-in attempts per account and address, and per address (GraphQL Login and the admin sign-in). */
  loginLimiter: LoginLimiter;
  /** QR sign-in sessions created per address (anyone may create one, so their number is bounded). */
  qrCreateLimiter: AttemptLimiter;
  /** Virtual fitting jobs and their background queue (src/fitting). */
  fitting: FittingJobs;
}

export async function createApp(config: Config): Promise<App> {
  const db = openDatabase(config.dataDir);
  const accounts = new Accounts(db, config.tokenTtlMs);
  const app = {
    config,
    db,
    accounts,
    devices: new Devices(db),
    authSessions: new AuthSessions(db, config.qrSessionTtlMs),
    releases: new Releases(db),
    files: new FileStore(config.dataDir),
    catalogue: new Catalogue(db),
    personalColor: new Analyses(db),
    loginLimiter: new LoginLimiter(config.loginMaxAttempts, config.loginWindowMs),
    qrCreateLimiter: new AttemptLimiter(30, 60_000),
  } satisfies Omit<App, 'fitting'> as App;
  app.fitting = new FittingJobs(app);
  const demo = await seedDemo(accounts, config.demoEmail, config.demoPassword, config.log);
  seedCatalogue(db, app.catalogue, app.files, accounts.presets(demo.id), config.log);
  return app;
}

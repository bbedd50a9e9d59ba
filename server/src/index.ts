// Vestora reference back end: GraphQL on /graphql (plus the probe
// `query { __typename }`) and the administration pages on /admin, one port.
//
// Run:   cd server && npm ci && npm start
// Test:  cd server && npm test
//
// Settings (environment, with defaults):
//   HOST=127.0.0.1  PORT=4000  DATA_DIR=<repo>/var/server (SQLite: vestora.sqlite)
//   DEMO_EMAIL=demo@vestora.local  DEMO_PASSWORD=<unset: a random one is generated
//     on the first start and printed once; only its hash is stored>
//   ADMIN_SITE_URL=http://127.0.0.1:4000/admin   (the kiosk's QR codes point here)
//   TOKEN_TTL=30d (sliding)  QR_SESSION_TTL=5m  ADMIN_SESSION_TTL=12h
//   LOGIN_MAX_ATTEMPTS=5 per LOGIN_WINDOW=15m (per account and address; 4x that per address)
//   GRAPHQL_INTROSPECTION=<unset> (1: schema introspection and field suggestions, for development)
//   BODY_LIMIT_BYTES=25165824 (a request carries photos as data URLs; each picture is checked again)  AI_DELAY_MS=2500 (each AI stand-in pauses this long, like a real service; 0 in tests)
//   CORS_ORIGINS=vestora://app,http://127.0.0.1:*,http://localhost:*
//   Release host for the kiosk's updater, HTTPS only, off unless RELEASES_HTTPS_PORT
//   is set (0: any free port; development kiosk builds ask https://127.0.0.1:4443):
//     RELEASES_HTTPS_PORT=<unset>
//     RELEASES_TLS_CERT=<repo>/var/release/tls/cert.pem  RELEASES_TLS_KEY=<repo>/var/release/tls/key.pem
//       (made by scripts/release/make-dev-key.sh)
//     RELEASES_DIR=<repo>/var/release/releases: serves GET /releases/latest.json and
//       GET /releases/<file> for the plain files of this folder only (no sub-folders,
//       no hidden files); scripts/release/sign-release.sh writes both
import { loadConfig } from './config.ts';
import { dataFolderCheck, watchDataFolder } from './dataFolderWatch.ts';
import { startServer } from './http.ts';

async function main(): Promise<void> {
  const config = loadConfig();
  const running = await startServer(config);
  config.log(`[server] listening on ${running.url} (GraphQL ${running.url}/graphql, admin ${running.url}/admin)`);
  config.log(`[server] data in ${config.dataDir}`);
  if (running.releases && config.releases) {
    config.log(`[server] releases on ${running.releases.url}/releases/latest.json from ${config.releases.dir}`);
  }
  let stopping = false;
  const stop = (reason: string, code: number) => {
    if (stopping) return;
    stopping = true;
    config.log(`[server] ${reason}: stopping`);
    running.close().then(
      () => process.exit(code),
      () => process.exit(1),
    );
  };
  process.on('SIGINT', () => stop('SIGINT', 0));
  process.on('SIGTERM', () => stop('SIGTERM', 0));
  // A failure exit, so that a supervisor starts it again on a new folder.
  watchDataFolder(dataFolderCheck(config.dataDir), 2000, (reason) =>
    stop(`${reason}; what it takes could no longer be kept`, 1),
  );
}

main().catch((error: unknown) => {
  console.error(`[server] failed to start: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
});

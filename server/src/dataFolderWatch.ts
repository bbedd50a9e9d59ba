// Notices the data folder or its database being removed while the server
// runs. SQLite would go on writing into the deleted file and the file store
// would make a new, empty folder beside it: every change from then on would
// vanish at the next start. The server stops instead, saying why, and its
// supervisor starts it again on a fresh data folder.
import fs from 'node:fs';
import path from 'node:path';

interface Identity {
  dev: number;
  ino: number;
}

function identity(file: string): Identity | undefined {
  try {
    const stat = fs.statSync(file);
    return { dev: stat.dev, ino: stat.ino };
  } catch {
    return undefined;
  }
}

/** The reason the data folder can no longer be used, or undefined while it is the one the server opened. */
export type DataFolderCheck = () => string | undefined;

export function dataFolderCheck(dataDir: string): DataFolderCheck {
  const watched = [dataDir, path.join(dataDir, 'vestora.sqlite')].map((file) => ({ file, was: identity(file) }));
  return () => {
    for (const { file, was } of watched) {
      if (!was) continue;
      const now = identity(file);
      if (!now) return `${file} was removed while the server ran`;
      if (now.dev !== was.dev || now.ino !== was.ino) return `${file} was replaced while the server ran`;
    }
    return undefined;
  };
}

/** Runs `check` every `intervalMs` and calls `onLost` once with its reason; returns the stop function. */
export function watchDataFolder(check: DataFolderCheck, intervalMs: number, onLost: (reason: string) => void): () => void {
  const timer = setInterval(() => {
    const reason = check();
    if (reason === undefined) return;
    clearInterval(timer);
    onLost(reason);
  }, intervalMs);
  timer.unref();
  return () => clearInterval(timer);
}

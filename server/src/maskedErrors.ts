// What the client and the log get of a failure that no resolver meant to
// show. The client sees "Unexpected error." without details; the log gets
// the cause, so that the one who runs the server can find it. A full disk is
// named to the client too: nothing it asked to save was kept, and it passes
// once there is room again.
import { GraphQLError } from 'graphql';
import { maskError, type YogaMaskedErrorOpts } from 'graphql-yoga';

const DISK_FULL_CODES = new Set(['SQLITE_FULL', 'ENOSPC', 'EDQUOT']);
export const DISK_FULL_MESSAGE =
  "DISK_FULL: the server's disk is full, so nothing was saved; free some room on it and try again";

export function maskedErrors(log: (line: string) => void): YogaMaskedErrorOpts {
  return {
    errorMessage: 'Unexpected error.',
    isDev: false,
    maskError: (error, message, isDev) => {
      const masked = maskError(error, message, isDev);
      if (masked === error) return masked; // meant for the client
      const cause = error instanceof GraphQLError && error.originalError ? error.originalError : error;
      const where = error instanceof GraphQLError && error.path ? ` in ${error.path.join('.')}` : '';
      const code = (cause as { code?: unknown } | null)?.code;
      const text = cause instanceof Error ? `${typeof code === 'string' ? code : cause.name}: ${cause.message}` : String(cause);
      log(`[server] unexpected error${where}: ${text}`);
      if (typeof code !== 'string' || !DISK_FULL_CODES.has(code)) return masked;
      const { nodes, source, positions, path } = masked as GraphQLError;
      return new GraphQLError(DISK_FULL_MESSAGE, {
        nodes,
        source,
        positions,
        path,
        extensions: { code: 'DISK_FULL' },
      });
    },
  };
}

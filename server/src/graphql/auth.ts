// The operator's token on a call, and the failures every GraphQL operation
// reports the same way.
import { createGraphQLError } from 'graphql-yoga';
import type { Account } from '../accounts.ts';
import type { App } from '../app.ts';

/** A failure reported in the answer's `errors`: the code is the message; a detail goes into the extensions. */
export const fail = (code: string, detail?: string) =>
  createGraphQLError(code, { extensions: detail ? { code, detail } : { code } });

/** The token of an "Authorization: Bearer …" header, or null. */
export function bearerToken(header: string | null | undefined): string | null {
  const match = header ? /^Bearer\s+(\S+)\s*$/i.exec(header) : null;
  return match ? match[1]! : null;
}

/** The signed-in, active account of a call that needs the operator's token: a suspended account is refused. */
export function requireActiveAccount(ctx: { app: App; request: Request }): Account {
  const { account } = requireAuth(ctx);
  if (account.isSuspended) throw fail('ACCOUNT_DISABLED');
  return account;
}

/** The signed-in account of a call that needs the operator's token. */
export function requireAuth(ctx: { app: App; request: Request }): { account: Account; tokenId: number } {
  const token = bearerToken(ctx.request.headers.get('authorization'));
  if (!token) throw fail('AUTH_REQUIRED');
  const result = ctx.app.accounts.authenticate(token);
  if (result === 'INVALID_TOKEN') throw fail('INVALID_TOKEN', 'the access token is unknown, expired or revoked');
  return result;
}

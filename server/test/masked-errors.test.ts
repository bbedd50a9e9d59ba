import { GraphQLError } from 'graphql';
import { createGraphQLError } from 'graphql-yoga';
import { describe, expect, it } from 'vitest';
import { DISK_FULL_MESSAGE, maskedErrors } from '../src/maskedErrors.ts';

const failure = (message: string, code?: string) => Object.assign(new Error(message), code ? { code } : {});
const fromResolver = (cause: Error) => new GraphQLError(cause.message, { path: ['login'], originalError: cause });

describe('masked errors', () => {
  const cases: Array<[string, unknown, string, string | undefined]> = [
    ['a full database', fromResolver(failure('database or disk is full', 'SQLITE_FULL')), DISK_FULL_MESSAGE,
      '[server] unexpected error in login: SQLITE_FULL: database or disk is full'],
    ['a full disk under a stored file', fromResolver(failure('no space left on device', 'ENOSPC')), DISK_FULL_MESSAGE,
      '[server] unexpected error in login: ENOSPC: no space left on device'],
    ['any other failure', fromResolver(failure('secret detail')), 'Unexpected error.',
      '[server] unexpected error in login: Error: secret detail'],
    ['an error meant for the client', createGraphQLError('INVALID_INPUT: bad e-mail'), 'INVALID_INPUT: bad e-mail', undefined],
  ];
  it.each(cases)('%s', (_name, error, shown, logged) => {
    const log: string[] = [];
    const options = maskedErrors((line) => log.push(line));
    const result = options.maskError(error, options.errorMessage, false) as GraphQLError;
    expect(result.message).toBe(shown);
    expect(log).toEqual(logged ? [logged] : []);
    if (shown === DISK_FULL_MESSAGE) expect(result.extensions.code).toBe('DISK_FULL');
    expect(JSON.stringify(result.toJSON())).not.toContain('secret detail');
  });
});

// GraphQL transport to the back end: one endpoint, one request shape, one way
// of turning an answer into data or a failure. Stateless: no retry, no cache,
// and no time-out unless the caller gives one; callers that poll or retry do
// so themselves.
//
// Failures are texts (the Error's message): the status text, the no-data
// text, the back end's first error message, or the web engine's own network,
// parse and abort failures, passed through unchanged.

import { operations, type OperationName, type OperationResults, type OperationVariables } from './documents';

export type GraphQLKind = 'query' | 'mutation';

export type GraphQLVariables = Record<string, unknown>;

/** One entry of an answer's `errors` list, as the back end sends it. */
export interface GraphQLErrorRecord {
  message?: string;
  [key: string]: unknown;
}

/** The back end answered with errors; `message` is the first error's message. */
export class GraphQLTransportError extends Error {
  readonly errors: GraphQLErrorRecord[];

  constructor(message: string, errors: GraphQLErrorRecord[]) {
    super(message);
    this.name = 'GraphQLTransportError';
    this.errors = errors;
  }
}

export const AUTH_REQUIRED = 'AUTH_REQUIRED';

/** The GraphQL endpoint of the build, without surrounding white space. */
export function graphqlEndpoint(): string {
  return String(import.meta.env.API_GRAPHQL_URL ?? '').trim();
}

/** Base address of the plain JSON calls: the endpoint with its first "/graphql" removed. */
export function apiBaseUrl(): string {
  return graphqlEndpoint().replace('/graphql', '');
}

/** Headers of a GraphQL call: exactly these, plus the bearer token when one is passed. */
export function graphqlHeaders(token?: string | null): Record<string, string> {
  const headers: Record<string, string> = {
    'Content-Type': 'application/json',
    Accept: 'application/json',
  };
  if (token) headers.Authorization = `Bearer ${token}`;
  return headers;
}

function abortFailure(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

function timeoutFailure(): DOMException {
  return new DOMException('The operation timed out.', 'TimeoutError');
}

export function isAbortError(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

async function send<T>(
  kind: GraphQLKind,
  document: string,
  variables: GraphQLVariables,
  token: string | null | undefined,
  signal: AbortSignal | undefined,
): Promise<T> {
  try {
    // JSON text drops members whose value is undefined and keeps nulls.
    const response = await fetch(graphqlEndpoint(), {
      method: 'POST',
      headers: graphqlHeaders(token),
      body: JSON.stringify({ query: document, variables }),
      signal,
    });
    if (response.status < 200 || response.status > 299) {
      throw new Error(`GraphQL ${kind} failed with status ${response.status}`);
    }
    const answer = (await response.json()) as { data?: T | null; errors?: unknown } | null;
    const errors = answer?.errors;
    if (Array.isArray(errors) && errors.length > 0) {
      const first = errors[0] as GraphQLErrorRecord | null;
      const message = typeof first?.message === 'string' && first.message !== '' ? first.message : `GraphQL ${kind} error`;
      throw new GraphQLTransportError(message, errors as GraphQLErrorRecord[]);
    }
    if (answer?.data === undefined || answer.data === null) {
      throw new Error(`No data returned from GraphQL ${kind}`);
    }
    return answer.data;
  } catch (error) {
    // A caller's abort always surfaces as "AbortError", whatever reason it gave.
    if (signal?.aborted && !isAbortError(error)) throw abortFailure();
    throw error;
  }
}

export function query<T = unknown>(
  document: string,
  variables: GraphQLVariables = {},
  token?: string | null,
  signal?: AbortSignal,
): Promise<T> {
  return send<T>('query', document, variables, token, signal);
}

export function mutation<T = unknown>(
  document: string,
  variables: GraphQLVariables = {},
  token?: string | null,
  signal?: AbortSignal,
): Promise<T> {
  return send<T>('mutation', document, variables, token, signal);
}

export interface OperationOptions {
  /** The operator's access token, read from the auth store when the call is made. */
  token?: string | null;
  /** Cancels the request; the call then fails with "AbortError". */
  signal?: AbortSignal;
  /** Gives up after this many milliseconds: the request is cancelled and the call fails with "TimeoutError". */
  timeoutMs?: number;
}

/** `call` with the signal it should send with; bounded to `timeoutMs` when given. */
function bounded<T>(
  timeoutMs: number | undefined,
  signal: AbortSignal | undefined,
  call: (signal: AbortSignal | undefined) => Promise<T>,
): Promise<T> {
  if (timeoutMs === undefined) return call(signal);
  const controller = new AbortController();
  const forward = () => controller.abort();
  if (signal?.aborted) controller.abort();
  else signal?.addEventListener('abort', forward, { once: true });
  let timer: ReturnType<typeof setTimeout> | undefined;
  // The failure comes from the timer itself, so a request the engine does not cancel cannot hold the caller.
  const expiry = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => {
      reject(timeoutFailure());
      controller.abort();
    }, timeoutMs);
  });
  return Promise.race([call(controller.signal), expiry]).finally(() => {
    clearTimeout(timer);
    signal?.removeEventListener('abort', forward);
  });
}

/**
 * Sends one operation of the operation table. One that needs the operator's
 * token fails with "AUTH_REQUIRED" before sending when there is none; one that
 * does not is sent without it.
 */
export function sendOperation<N extends OperationName>(
  name: N,
  variables: OperationVariables[N],
  options: OperationOptions = {},
): Promise<OperationResults[N]> {
  const operation = operations[name];
  if (operation.needsToken && !options.token) return Promise.reject(new Error(AUTH_REQUIRED));
  const token = operation.needsToken ? options.token : undefined;
  return bounded(options.timeoutMs, options.signal, (signal) =>
    send<OperationResults[N]>(operation.kind, operation.document, variables as unknown as GraphQLVariables, token, signal),
  );
}

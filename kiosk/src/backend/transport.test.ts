import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOGIN, operations } from './documents';
import { apiBaseUrl, GraphQLTransportError, graphqlEndpoint, mutation, query, sendOperation } from './transport';

const ENDPOINT = 'https://api.example.test/graphql';

type FetchArgs = [input: RequestInfo | URL, init?: RequestInit];

function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

/** A fetch that answers every request with `respond`, honouring the request's abort signal. */
function fakeFetch(respond: () => Response | Promise<Response>) {
  const fetchMock = vi.fn((_input: FetchArgs[0], init?: FetchArgs[1]) => {
    const signal = init?.signal;
    if (signal?.aborted) return Promise.reject(signal.reason);
    return new Promise<Response>((resolve, reject) => {
      signal?.addEventListener('abort', () => reject(signal.reason));
      Promise.resolve(respond()).then(resolve, reject);
    });
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

function sentRequest(fetchMock: ReturnType<typeof fakeFetch>, index = 0) {
  const [input, init] = fetchMock.mock.calls[index];
  return {
    url: String(input),
    method: init?.method,
    headers: init?.headers as Record<string, string>,
    body: JSON.parse(String(init?.body)) as { query: string; variables: Record<string, unknown> },
  };
}

const never = () => new Promise<Response>(() => {});

beforeEach(() => {
  vi.stubEnv('API_GRAPHQL_URL', ENDPOINT);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe('endpoint', () => {
  it('is the build setting without surrounding white space', () => {
    vi.stubEnv('API_GRAPHQL_URL', `  ${ENDPOINT}\n`);
    expect(graphqlEndpoint()).toBe(ENDPOINT);
  });

  it.each([
    ['https://api.example.test/graphql', 'https://api.example.test'],
    ['https://api.example.test/v1/graphql', 'https://api.example.test/v1'],
  ])('plain calls of %s go to %s', (endpoint, base) => {
    vi.stubEnv('API_GRAPHQL_URL', endpoint);
    expect(apiBaseUrl()).toBe(base);
  });
});

describe('request', () => {
  it.each([
    ['with a token', 'tok-123', { 'Content-Type': 'application/json', Accept: 'application/json', Authorization: 'Bearer tok-123' }],
    ['without a token', undefined, { 'Content-Type': 'application/json', Accept: 'application/json' }],
    ['with an empty token', '', { 'Content-Type': 'application/json', Accept: 'application/json' }],
  ])('%s sends exactly these headers', async (_case, token, headers) => {
    const fetchMock = fakeFetch(() => jsonResponse({ data: { ok: true } }));
    await query('query { ok }', {}, token);
    expect(sentRequest(fetchMock).headers).toEqual(headers);
  });

  it('posts the document and variables to the endpoint', async () => {
    const fetchMock = fakeFetch(() => jsonResponse({ data: { login: null } }));
    await mutation(LOGIN, { email: 'store@example.com', password: 'pw' });
    expect(sentRequest(fetchMock)).toMatchObject({
      url: ENDPOINT,
      method: 'POST',
      body: { query: LOGIN, variables: { email: 'store@example.com', password: 'pw' } },
    });
  });

  it('sends {} for an operation without variables', async () => {
    const fetchMock = fakeFetch(() => jsonResponse({ data: { ok: true } }));
    await query('query { ok }');
    expect(sentRequest(fetchMock).body).toEqual({ query: 'query { ok }', variables: {} });
  });

  it('leaves out absent variables and keeps nulls', async () => {
    const fetchMock = fakeFetch(() => jsonResponse({ data: { ok: true } }));
    await query('query Q($a: ID, $b: ID) { ok }', { a: undefined, b: null });
    expect(sentRequest(fetchMock).body.variables).toEqual({ b: null });
    expect('a' in sentRequest(fetchMock).body.variables).toBe(false);
  });
});

describe('outcome', () => {
  it('returns the answer data', async () => {
    fakeFetch(() => jsonResponse({ data: { getMyInfo: { email: 'a@b.c' } } }));
    await expect(query('query { getMyInfo { email } }', {}, 't')).resolves.toEqual({ getMyInfo: { email: 'a@b.c' } });
  });

  it.each([
    ['query', 500, { errors: [{ message: 'Internal' }] }, 'GraphQL query failed with status 500'],
    ['mutation', 502, { data: { ok: true } }, 'GraphQL mutation failed with status 502'],
    ['query', 504, null, 'GraphQL query failed with status 504'],
    ['mutation', 401, { errors: [{ message: 'UNAUTHENTICATED' }] }, 'GraphQL mutation failed with status 401'],
  ] as const)('a %s answered with %i fails with the status text', async (kind, status, body, text) => {
    fakeFetch(() => jsonResponse(body, status));
    const call = kind === 'query' ? query : mutation;
    await expect(call('{ ok }')).rejects.toThrow(new Error(text));
  });

  it('does not read the body of a refused answer', async () => {
    const response = jsonResponse({ errors: [{ message: 'boom' }] }, 500);
    const json = vi.spyOn(response, 'json');
    fakeFetch(() => response);
    await expect(query('{ ok }')).rejects.toThrow('GraphQL query failed with status 500');
    expect(json).not.toHaveBeenCalled();
  });

  it.each([
    ['query', { data: null }],
    ['query', {}],
    ['mutation', { data: null, errors: [] }],
  ] as const)('a %s answered with %j fails with the no-data text', async (kind, body) => {
    fakeFetch(() => jsonResponse(body));
    const call = kind === 'query' ? query : mutation;
    await expect(call('{ ok }')).rejects.toThrow(new Error(`No data returned from GraphQL ${kind}`));
  });

  it.each([
    ['query', [{ message: 'DEVICE_UNLINKED' }], 'DEVICE_UNLINKED'],
    ['mutation', [{ message: 'ACCOUNT_DISABLED' }, { message: 'second' }], 'ACCOUNT_DISABLED'],
    ['query', [{ message: '' }], 'GraphQL query error'],
    ['mutation', [{ extensions: { code: 'X' } }], 'GraphQL mutation error'],
  ] as const)('a %s answered with errors %j fails with %s', async (kind, errors, message) => {
    // Errors win over data that came with them.
    fakeFetch(() => jsonResponse({ data: { ok: true }, errors }));
    const call = kind === 'query' ? query : mutation;
    const failure = await call('{ ok }').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(GraphQLTransportError);
    expect(failure).toMatchObject({ message, errors });
  });

  it('passes the web engine network failure through', async () => {
    const networkFailure = new TypeError('Failed to fetch');
    fakeFetch(() => Promise.reject(networkFailure));
    await expect(query('{ ok }')).rejects.toBe(networkFailure);
  });

  it('passes the parse failure of a non-JSON body through', async () => {
    fakeFetch(() => new Response('<html>gateway</html>', { status: 200 }));
    await expect(mutation('{ ok }')).rejects.toBeInstanceOf(SyntaxError);
  });
});

describe('abort', () => {
  it.each([
    ['before the answer', undefined],
    ['with a reason of its own', 'screen left'],
  ])('aborting %s fails the call with AbortError', async (_case, reason) => {
    fakeFetch(never);
    const controller = new AbortController();
    const call = query('{ ok }', {}, 't', controller.signal);
    controller.abort(reason);
    await expect(call).rejects.toMatchObject({ name: 'AbortError' });
  });

  it('an already aborted signal fails the call without an answer', async () => {
    fakeFetch(() => jsonResponse({ data: { ok: true } }));
    const controller = new AbortController();
    controller.abort();
    await expect(mutation('{ ok }', {}, undefined, controller.signal)).rejects.toMatchObject({ name: 'AbortError' });
  });
});

describe('sendOperation', () => {
  it('fails with AUTH_REQUIRED before sending when a token-bound operation has no token', async () => {
    const fetchMock = fakeFetch(() => jsonResponse({ data: {} }));
    await expect(sendOperation('GetMyInfo', {}, { token: null })).rejects.toThrow(new Error('AUTH_REQUIRED'));
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['GetMyInfo', {}, 'Bearer tok'],
    ['CreateAuthSession', {}, undefined],
  ] as const)('%s is sent with its kind, document and token use', async (name, variables, authorization) => {
    const fetchMock = fakeFetch(() => jsonResponse({ errors: [{ message: 'nope' }] }, 503));
    await expect(sendOperation(name, variables, { token: 'tok' })).rejects.toThrow(
      `GraphQL ${operations[name].kind} failed with status 503`,
    );
    const request = sentRequest(fetchMock);
    expect(request.body.query).toBe(operations[name].document);
    expect(request.headers.Authorization).toBe(authorization);
  });

  describe('with a time limit', () => {
    afterEach(() => vi.useRealTimers());

    it('gives up on a request that never answers: cancelled, failing with TimeoutError', async () => {
      vi.useFakeTimers();
      const fetchMock = fakeFetch(never);
      const call = sendOperation('CreateAuthSession', {}, { timeoutMs: 10_000 });
      const failure = expect(call).rejects.toMatchObject({ name: 'TimeoutError' });
      await vi.advanceTimersByTimeAsync(9_999);
      expect(fetchMock.mock.calls[0][1]?.signal?.aborted).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await failure;
      expect(fetchMock.mock.calls[0][1]?.signal?.aborted).toBe(true);
    });

    it('gives up even where the engine does not cancel the request', async () => {
      vi.useFakeTimers();
      vi.stubGlobal('fetch', vi.fn(never));
      const call = sendOperation('GetMyInfo', {}, { token: 'tok', timeoutMs: 500 });
      const failure = expect(call).rejects.toMatchObject({ name: 'TimeoutError' });
      await vi.advanceTimersByTimeAsync(500);
      await failure;
    });

    it.each([
      ['an answer in time', () => jsonResponse({ data: { getMyInfo: null } }), { resolves: { getMyInfo: null } }],
      ['a failure in time', () => jsonResponse({ errors: [{ message: 'INVALID_TOKEN' }] }), { rejects: 'INVALID_TOKEN' }],
    ])('passes %s through unchanged', async (_case, respond, outcome) => {
      fakeFetch(respond);
      const call = sendOperation('GetMyInfo', {}, { token: 'tok', timeoutMs: 10_000 });
      if ('resolves' in outcome) await expect(call).resolves.toEqual(outcome.resolves);
      else await expect(call).rejects.toThrow(outcome.rejects);
    });

    it('still fails with AbortError when the caller cancels first', async () => {
      fakeFetch(never);
      const controller = new AbortController();
      const call = sendOperation('GetMyInfo', {}, { token: 'tok', signal: controller.signal, timeoutMs: 10_000 });
      controller.abort();
      await expect(call).rejects.toMatchObject({ name: 'AbortError' });
    });
  });
});

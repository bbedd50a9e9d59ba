import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createNetworkStatusStore, probeServer, startNetworkMonitor } from './networkStatus';

const ENDPOINT = 'https://api.example.test/graphql';

function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

/** A fetch that answers with `respond`, or never when it returns undefined; honours abort signals. */
function fakeFetch(respond: () => Response | Promise<Response> | undefined) {
  const fetchMock = vi.fn((_input: RequestInfo | URL, init?: RequestInit) => {
    const signal = init?.signal;
    return new Promise<Response>((resolve, reject) => {
      signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
      const answer = respond();
      if (answer) Promise.resolve(answer).then(resolve, reject);
    });
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

function setOnline(online: boolean) {
  Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => online });
}

/** A probe whose outcomes the test settles one by one. */
function manualProbe() {
  const pending: Array<(up: boolean) => void> = [];
  const probe = vi.fn(() => new Promise<boolean>((resolve) => pending.push(resolve)));
  return { probe, settle: (index: number, up: boolean) => pending[index](up) };
}

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.stubEnv('API_GRAPHQL_URL', ENDPOINT);
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  setOnline(true);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
  delete (navigator as { onLine?: boolean }).onLine;
});

describe('probeServer', () => {
  it('posts the type-name query without variables or token', async () => {
    const fetchMock = fakeFetch(() => jsonResponse({ data: { __typename: 'Query' } }));
    await probeServer();
    const [input, init] = fetchMock.mock.calls[0];
    expect(String(input)).toBe(ENDPOINT);
    expect(init?.method).toBe('POST');
    expect(init?.headers).toEqual({ 'Content-Type': 'application/json', Accept: 'application/json' });
    expect(init?.body).toBe('{"query":"query { __typename }"}');
  });

  it.each([
    ['2xx with data', () => jsonResponse({ data: { __typename: 'Query' } }), true, null],
    ['2xx with data and errors', () => jsonResponse({ data: {}, errors: [{ message: 'x' }] }), true, null],
    ['2xx with null data', () => jsonResponse({ data: null }), false, null],
    ['2xx without data', () => jsonResponse({ errors: [{ message: 'x' }] }), false, null],
    ['a refused answer', () => jsonResponse({ data: { __typename: 'Query' } }, 503), false, 'failed'],
    ['an unreadable answer', () => new Response('<html>', { status: 200 }), false, 'failed'],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), false, 'failed'],
  ] as const)('%s gives %s', async (_case, respond, up, logged) => {
    fakeFetch(respond);
    await expect(probeServer()).resolves.toBe(up);
    if (logged) expect(warn).toHaveBeenCalledWith('[NetworkCheck] Server connection failed:', expect.anything());
  });

  it('gives false at once and sends nothing while the machine is offline', async () => {
    setOnline(false);
    const fetchMock = fakeFetch(() => jsonResponse({ data: {} }));
    await expect(probeServer()).resolves.toBe(false);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('gives up on a back end that never answers after 10 s', async () => {
    vi.useFakeTimers();
    fakeFetch(() => undefined);
    let outcome: boolean | undefined;
    void probeServer().then((up) => (outcome = up));

    await vi.advanceTimersByTimeAsync(9_999);
    expect(outcome).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toBe(false);
    expect(warn).toHaveBeenCalledWith('[NetworkCheck] Server connection timed out (>10s)');
  });
});

describe('ensureServerAvailable', () => {
  it.each([
    ['answers', () => jsonResponse({ data: { __typename: 'Query' } }), true],
    ['refuses', () => jsonResponse({}, 500), false],
  ] as const)('when the back end %s', async (_case, respond, up) => {
    fakeFetch(respond);
    const store = createNetworkStatusStore();
    await expect(store.getState().ensureServerAvailable()).resolves.toBe(up);
    expect(store.getState()).toMatchObject({ isServerUp: up, isChecking: false, isOverlayShown: !up });
  });

  it('shows the overlay at once while the machine is offline', async () => {
    vi.useFakeTimers();
    setOnline(false);
    const fetchMock = fakeFetch(() => undefined);
    const store = createNetworkStatusStore();
    await expect(store.getState().ensureServerAvailable()).resolves.toBe(false);
    expect(store.getState().isOverlayShown).toBe(true);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('is checking until a silent back end is given up on after 10 s, then shows the overlay', async () => {
    vi.useFakeTimers();
    fakeFetch(() => undefined);
    const store = createNetworkStatusStore();
    void store.getState().ensureServerAvailable();

    await vi.advanceTimersByTimeAsync(9_999);
    expect(store.getState()).toMatchObject({ isChecking: true, isOverlayShown: false });
    await vi.advanceTimersByTimeAsync(1);
    expect(store.getState()).toMatchObject({ isChecking: false, isOverlayShown: true, isServerUp: false });
  });

  it('keeps checking while an overlapping check is still running', async () => {
    const { probe, settle } = manualProbe();
    const store = createNetworkStatusStore(probe);
    const first = store.getState().ensureServerAvailable();
    const second = store.getState().ensureServerAvailable();

    settle(0, true);
    await first;
    expect(store.getState().isChecking).toBe(true);
    settle(1, true);
    await second;
    expect(store.getState().isChecking).toBe(false);
  });

  it('records the outcome of the probe that ends last', async () => {
    const { probe, settle } = manualProbe();
    const store = createNetworkStatusStore(probe);
    const older = store.getState().refresh();
    const newer = store.getState().ensureServerAvailable();

    settle(1, true);
    await newer;
    settle(0, false);
    await older;
    expect(store.getState().isServerUp).toBe(false);
  });
});

describe('retryConnection', () => {
  async function storeWithOverlay() {
    const { probe, settle } = manualProbe();
    const store = createNetworkStatusStore(probe);
    const failed = store.getState().ensureServerAvailable();
    settle(0, false);
    await failed;
    return { store, probe, settle };
  }

  it.each([
    [true, false],
    [false, true],
  ])('a retry where the back end answers %s leaves the overlay shown: %s', async (up, shown) => {
    const { store, settle } = await storeWithOverlay();
    const retry = store.getState().retryConnection();
    settle(1, up);
    await expect(retry).resolves.toBe(up);
    expect(store.getState().isOverlayShown).toBe(shown);
  });

  it('runs one check when pressed twice quickly', async () => {
    const { store, probe, settle } = await storeWithOverlay();
    const first = store.getState().retryConnection();
    const second = store.getState().retryConnection();
    settle(1, true);
    await Promise.all([first, second]);
    expect(probe).toHaveBeenCalledTimes(2);
    expect(store.getState().isOverlayShown).toBe(false);
  });
});

describe('startNetworkMonitor', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it.each([
    [499, 0],
    [500, 1],
    [30_499, 1],
    [30_500, 2],
    [60_500, 3],
  ])('after %i ms has probed %i times', async (elapsed, probes) => {
    const probe = vi.fn(async () => true);
    const stop = startNetworkMonitor(createNetworkStatusStore(probe));
    await vi.advanceTimersByTimeAsync(elapsed);
    expect(probe).toHaveBeenCalledTimes(probes);
    stop();
  });

  it('records each background outcome without raising the overlay', async () => {
    const outcomes = [true, false];
    const store = createNetworkStatusStore(async () => outcomes.shift() ?? true);
    const stop = startNetworkMonitor(store);
    await vi.advanceTimersByTimeAsync(500);
    expect(store.getState().isServerUp).toBe(true);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(store.getState()).toMatchObject({ isServerUp: false, isOverlayShown: false });
    stop();
  });

  it('probes when the machine comes online and marks the back end down when it goes offline', async () => {
    const probe = vi.fn(async () => true);
    const store = createNetworkStatusStore(probe);
    const stop = startNetworkMonitor(store);

    window.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(probe).toHaveBeenCalledTimes(1);
    expect(store.getState().isServerUp).toBe(true);

    window.dispatchEvent(new Event('offline'));
    expect(probe).toHaveBeenCalledTimes(1);
    expect(store.getState().isServerUp).toBe(false);
    stop();
  });

  it('stops probing and listening once stopped', async () => {
    const probe = vi.fn(async () => true);
    const store = createNetworkStatusStore(probe);
    const stop = startNetworkMonitor(store);
    await vi.advanceTimersByTimeAsync(500);
    stop();

    window.dispatchEvent(new Event('online'));
    window.dispatchEvent(new Event('offline'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).toHaveBeenCalledTimes(1);
    expect(store.getState().isServerUp).toBe(true);
  });
});

import { describe, expect, it, vi } from 'vitest';
import { runStartAction, type StartActionDeps, type StartFrom } from './startAction';

function deps(overrides: Partial<StartActionDeps> & { path: string }) {
  const resetVisit = vi.fn<() => void>();
  const visitBegan = vi.fn<() => void>();
  return {
    ensureServerAvailable: async () => true,
    authReady: async () => {},
    isLoggedIn: () => true,
    isSkipStartEnabled: () => false,
    currentPath: () => overrides.path,
    ...overrides,
    resetVisit,
    visitBegan,
  } satisfies StartActionDeps;
}

describe('runStartAction', () => {
  it.each<[StartFrom, string, boolean, boolean, string | null, boolean]>([
    // from, path, signed in, skip start, goes to, visit reset
    ['standby', '/', false, false, '/login', false],
    ['standby', '/', false, true, '/login', false],
    ['home', '/home', false, true, '/login', false],
    ['standby', '/', true, false, '/home', false],
    ['standby', '/', true, true, '/camera?target=user', true],
    ['home', '/home', true, false, '/camera?target=user', false],
    ['home', '/home', true, true, '/camera?target=user', false],
  ])('from %s (%s), signed in %s, skip %s → %s', async (from, path, signedIn, skip, to, reset) => {
    const navigate = vi.fn();
    const d = deps({ path, isLoggedIn: () => signedIn, isSkipStartEnabled: () => skip });
    await runStartAction(from, navigate, d);
    expect(navigate.mock.calls).toEqual([[to]]);
    expect(d.resetVisit).toHaveBeenCalledTimes(reset ? 1 : 0);
    expect(d.visitBegan).toHaveBeenCalledTimes(to === '/login' ? 0 : 1);
  });

  it('stays put when the back end cannot be reached', async () => {
    const navigate = vi.fn();
    await runStartAction('standby', navigate, deps({ path: '/', ensureServerAvailable: async () => false }));
    expect(navigate).not.toHaveBeenCalled();
  });

  it('decides only after the stored sign-in has loaded', async () => {
    let signedIn = false;
    let loaded!: () => void;
    const navigate = vi.fn();
    const run = runStartAction('standby', navigate, deps({
      path: '/',
      isLoggedIn: () => signedIn,
      authReady: () => new Promise<void>((resolve) => (loaded = resolve)),
    }));
    await Promise.resolve();
    signedIn = true; // the stored token has just been unsealed
    loaded();
    await run;
    expect(navigate).toHaveBeenCalledWith('/home');
  });

  it('lets only one of overlapping runs navigate', async () => {
    let path = '/';
    const navigate = vi.fn((to: string) => (path = to));
    const d = deps({ path: '/', currentPath: () => path });
    await Promise.all([runStartAction('standby', navigate, d), runStartAction('standby', navigate, d)]);
    expect(navigate.mock.calls).toEqual([['/home']]);
  });

  it('lets only the newest run act: a slow earlier run neither navigates nor raises the overlay', async () => {
    // Motion wake starts a run every second; the first one's probe hangs, the second's answers.
    let path = '/';
    const navigate = vi.fn((to: string) => (path = to));
    let answerSlow!: (up: boolean) => void;
    const overlayRaised = vi.fn();
    const probes = [
      (wanted: () => boolean) => new Promise<boolean>((resolve) => (answerSlow = (up) => {
        if (!up && wanted()) overlayRaised();
        resolve(up);
      })),
      async () => true,
    ];
    const d = deps({ path: '/', currentPath: () => path, ensureServerAvailable: (wanted) => probes.shift()!(wanted) });
    const slow = runStartAction('standby', navigate, d);
    await runStartAction('standby', navigate, d);
    expect(navigate.mock.calls).toEqual([['/home']]);
    path = '/'; // back on standby before the slow answer comes
    answerSlow(false);
    await slow;
    expect(overlayRaised).not.toHaveBeenCalled();
    expect(navigate).toHaveBeenCalledTimes(1);
  });
});

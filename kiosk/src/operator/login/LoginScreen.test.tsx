import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import type { AuthDevice, AuthState, AuthStore } from '../../frame/stores/authStore';
import { useAuthStore } from '../../frame/stores/authStore';
import { useLanguageStore } from '../../frame/stores/languageStore';
import { LoginScreen } from './LoginScreen';
import { REMEMBER_LOGIN_KEY } from './CredentialsTab';

// A plain in-memory auth store with the same record and operations, so each
// case sets exactly the state the screen reacts to.
vi.mock('../../frame/stores/authStore', async () => {
  const { create } = await import('zustand');
  return {
    useAuthStore: create<Record<string, unknown>>()(() => ({})),
    authReady: () => Promise.resolve(),
  };
});

// The picture itself is the QR view's business; here only what it is asked to encode matters.
vi.mock('../../frame/qr/QRCodeView', () => ({
  QRCodeView: ({ text, size }: { text: string; size?: number }) => <div data-testid="qr-view" data-text={text} data-size={size} />,
}));

const SIGNED_OUT: AuthState = {
  isLoggedIn: false, token: null, user: null, device: null, hwidHash: null, macHash: null,
  qrSessionId: null, qrSessionSecret: null, qrSessionStatus: null, qrSessionExpiresAt: null, passwordVerifier: null,
  isLoading: false, errorCode: null, availablePresets: null, qrSessionError: null,
};
const DEVICE: AuthDevice = { deviceId: 'dev-1', deviceName: 'Kiosk', platform: 'WEB', presetId: null, presetName: null };
const PRESETS = [
  { id: 'p1', name: 'Spring', createdAt: '2025-01-01T00:00:00Z' },
  { id: 'p2', name: 'Summer', createdAt: '2025-06-01T00:00:00Z' },
];

function stubStore(state: Partial<AuthState> = {}) {
  const set = (partial: Partial<AuthState>) => useAuthStore.setState(partial);
  const ops = {
    setAuth: vi.fn(set),
    clearAuth: vi.fn(),
    setErrorCode: vi.fn((errorCode: string | null) => set({ errorCode })),
    setIsLoading: vi.fn((isLoading: boolean) => set({ isLoading })),
    login: vi.fn(async () => true),
    createQrSession: vi.fn(async () => undefined as string | undefined),
    checkQrSessionStatus: vi.fn(async () => false),
    cancelQrSession: vi.fn(async () => {}),
    selectPreset: vi.fn(async () => true),
    fetchAvailablePresets: vi.fn(async () => true),
    logout: vi.fn(async () => {}),
  } satisfies Omit<AuthStore, keyof AuthState>;
  useAuthStore.setState({ ...SIGNED_OUT, ...state, ...ops } as AuthStore, true);
  return ops;
}

async function renderLogin() {
  const location = memoryLocation({ path: '/login', record: true });
  render(
    <Router hook={location.hook}>
      <LoginScreen />
    </Router>,
  );
  await act(async () => {}); // the stored sign-in is loaded
  return location;
}

const typeInto = (testId: string, value: string) => fireEvent.change(screen.getByTestId(testId), { target: { value } });

beforeEach(() => {
  localStorage.clear();
  useLanguageStore.setState({ language: 'en' });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('LoginScreen views', () => {
  it('shows the sign-in card while not signed in', async () => {
    stubStore();
    await renderLogin();
    expect(screen.getByRole('tab', { name: 'Login', selected: true })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'QR Code', selected: false })).toBeTruthy();
  });

  it('loads the presets on the bare backdrop when signed in without them', async () => {
    const ops = stubStore({ token: 't', device: DEVICE, isLoggedIn: true });
    await renderLogin();
    expect(ops.fetchAvailablePresets).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('tab')).toBeNull();
    expect(screen.queryByTestId('preset-picker')).toBeNull();
  });

  it('is no dead end when the presets cannot be loaded: retry, or sign out', async () => {
    const ops = stubStore({ token: 't', device: DEVICE, isLoggedIn: true });
    ops.fetchAvailablePresets.mockResolvedValue(false);
    await renderLogin();
    expect(screen.getByTestId('login-presets-failed').textContent).toContain('Server connection failed.');
    await act(async () => fireEvent.click(screen.getByTestId('login-presets-retry')));
    expect(ops.fetchAvailablePresets).toHaveBeenCalledTimes(2);
    expect(screen.getByTestId('login-presets-failed')).toBeTruthy();
    fireEvent.click(screen.getByTestId('login-presets-sign-out'));
    expect(ops.logout).toHaveBeenCalledTimes(1);
  });

  it('offers the presets when the device has none, choosing one and going back through the store', async () => {
    const ops = stubStore({ token: 't', device: DEVICE, isLoggedIn: true, availablePresets: PRESETS });
    await renderLogin();
    fireEvent.click(screen.getByText('Spring'));
    expect(ops.selectPreset).toHaveBeenCalledWith('p1', 'Spring');
    fireEvent.click(screen.getByTestId('preset-back'));
    expect(ops.logout).toHaveBeenCalledTimes(1);
  });

  it.each([
    { case: 'the device has a preset', device: { ...DEVICE, presetId: 'p1', presetName: 'Spring' }, presets: PRESETS },
    { case: 'the account has no presets', device: DEVICE, presets: [] },
  ])('goes on to the standby screen, replacing itself, when $case', async ({ device, presets }) => {
    stubStore({ token: 't', device, isLoggedIn: true, availablePresets: presets });
    const location = await renderLogin();
    expect(location.history).toEqual(['/']);
  });

  it('goes on once a preset is chosen', async () => {
    stubStore({ token: 't', device: DEVICE, isLoggedIn: true, availablePresets: PRESETS });
    const location = await renderLogin();
    act(() => useAuthStore.setState({ device: { ...DEVICE, presetId: 'p2', presetName: 'Summer' } }));
    expect(location.history).toEqual(['/']);
  });

  it('closes to the home screen', async () => {
    stubStore();
    const location = await renderLogin();
    fireEvent.click(screen.getByTestId('login-close'));
    expect(location.history).toEqual(['/login', '/home']);
  });
});

describe('LoginScreen credentials', () => {
  it('keeps the ID in lower case and signs in with it trimmed, storing the remember box on success', async () => {
    const ops = stubStore();
    await renderLogin();
    typeInto('login-id', 'Owner@Store.TEST ');
    expect((screen.getByTestId('login-id') as HTMLInputElement).value).toBe('owner@store.test ');
    typeInto('login-password', 'Pa55 Word');
    fireEvent.click(screen.getByTestId('login-remember'));
    await act(async () => {
      fireEvent.click(screen.getByTestId('login-submit'));
    });
    expect(ops.login).toHaveBeenCalledWith('owner@store.test', 'Pa55 Word');
    expect(localStorage.getItem(REMEMBER_LOGIN_KEY)).toBe('true');
  });

  it('leaves the remember choice alone when the sign-in fails, and presets the box from it', async () => {
    localStorage.setItem(REMEMBER_LOGIN_KEY, 'true');
    const ops = stubStore();
    ops.login.mockResolvedValue(false);
    await renderLogin();
    const box = screen.getByTestId('login-remember') as HTMLInputElement;
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    typeInto('login-id', 'a@b.c');
    typeInto('login-password', 'x');
    await act(async () => {
      fireEvent.submit(screen.getByTestId('login-submit').closest('form')!);
    });
    expect(ops.login).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(REMEMBER_LOGIN_KEY)).toBe('true');
  });

  it.each([
    { id: '', password: 'secret' },
    { id: '   ', password: 'secret' },
    { id: 'a@b.c', password: '' },
  ])('asks for both fields (id "$id", password "$password") without signing in', async ({ id, password }) => {
    const ops = stubStore();
    await renderLogin();
    typeInto('login-id', id);
    typeInto('login-password', password);
    await act(async () => {
      fireEvent.click(screen.getByTestId('login-submit'));
    });
    expect(ops.login).not.toHaveBeenCalled();
    expect(screen.getByTestId('login-error').textContent).toBe('Please fill in all fields.');
  });

  it('shows the button as busy and disabled while signing in', async () => {
    stubStore({ isLoading: true });
    await renderLogin();
    const button = screen.getByTestId('login-submit') as HTMLButtonElement;
    expect(button.textContent).toBe('Logging in...');
    expect(button.disabled).toBe(true);
  });

  it.each([
    { code: 'AUTH_FAILED', shown: 'Invalid email or password.' },
    { code: 'NETWORK_ERROR', shown: 'Server connection failed. Please check your network.' },
    { code: 'ACCOUNT_DISABLED', shown: 'Account is disabled.' },
    { code: 'DEVICE_QUOTA_EXCEEDED', shown: '등록 가능한 kiosk 수를 초과했습니다. 관리자 페이지에서 기존 기기를 먼저 해제해주세요.' },
    { code: 'DEVICE_OWNED_BY_ANOTHER_USER', shown: '이미 다른 계정에 연결된 kiosk입니다.' },
    { code: 'DEVICE_RESOLVE_FAILED', shown: 'kiosk 식별에 실패했습니다.' },
    { code: 'Failed to fetch', shown: 'Failed to fetch' },
    { code: 'constructor', shown: 'constructor' },
  ])('shows error code $code as "$shown"', async ({ code, shown }) => {
    stubStore({ errorCode: code });
    await renderLogin();
    expect(screen.getByTestId('login-error').textContent).toBe(shown);
  });

  it('types with the on-screen keyboard into the focused field, lower-casing the ID', async () => {
    stubStore();
    await renderLogin();
    const id = screen.getByTestId('login-id') as HTMLInputElement;
    fireEvent.focus(id);
    const key = (name: string) => fireEvent.click(screen.getByTestId('on-screen-keyboard').querySelector(`[data-key="${name}"]`)!);
    for (const name of ['Caps', 'a', 'c']) key(name);
    id.setSelectionRange(1, 1);
    for (const name of ['b', 'Enter']) key(name);
    expect(id.value).toBe('abc');
    expect(id.selectionStart).toBe(2);
    const password = screen.getByTestId('login-password') as HTMLInputElement;
    fireEvent.focus(password); // Enter moved on to the password field
    for (const name of ['x', 'y']) key(name);
    expect(password.value).toBe('XY');
    fireEvent.click(screen.getByTestId('login-hide-keyboard'));
    expect(screen.queryByTestId('on-screen-keyboard')).toBeNull();
    expect(screen.getByTestId('login-close')).toBeTruthy();
  });
});

describe('LoginScreen QR tab', () => {
  it('asks for a session when shown and lets it go when left', async () => {
    const ops = stubStore();
    await renderLogin();
    await act(async () => fireEvent.click(screen.getByTestId('login-tab-qr')));
    expect(ops.createQrSession).toHaveBeenCalledTimes(1);
    await act(async () => fireEvent.click(screen.getByTestId('login-tab-credentials')));
    expect(ops.cancelQrSession).toHaveBeenCalledTimes(1);
  });

  it.each([
    { case: 'loading', state: { isLoading: true, qrSessionId: 'old' }, shown: 'qr-waiting', text: 'Please wait...' },
    { case: 'a session error', state: { qrSessionError: 'QR_INIT_FAILED', qrSessionId: 'old' }, shown: 'qr-error', text: 'QR_INIT_FAILED' },
    { case: 'a session that can no longer sign in', state: { qrSessionError: 'QR_SESSION_LOST' }, shown: 'qr-error', text: 'This QR code can no longer be used. Please refresh it.' },
    { case: 'a session refused for its secret', state: { qrSessionError: 'INVALID_POLL_SECRET' }, shown: 'qr-error', text: 'This QR code can no longer be used.' },
    { case: 'an expired session', state: { qrSessionStatus: 'EXPIRED' }, shown: 'qr-expired', text: 'Authentication session expired' },
    { case: 'a pending session', state: { qrSessionId: 'abc', qrSessionStatus: 'PENDING' }, shown: 'qr-code', text: 'Please scan the QR code' },
  ])('shows $case', async ({ state, shown, text }) => {
    const ops = stubStore(state);
    await renderLogin();
    await act(async () => fireEvent.click(screen.getByTestId('login-tab-qr')));
    expect(screen.getByTestId(shown).textContent).toContain(text);
    const refresh = screen.queryByRole('button', { name: 'Refresh QR Code' });
    if (refresh) {
      await act(async () => fireEvent.click(refresh));
      expect(ops.createQrSession).toHaveBeenCalledTimes(2);
    }
  });

  it('encodes the approval page of the administration site at 280 px', async () => {
    vi.stubEnv('ADMIN_SITE_URL', 'https://admin.vestora.test/console//');
    stubStore({ qrSessionId: 'a1 b2', qrSessionStatus: 'PENDING' });
    await renderLogin();
    await act(async () => fireEvent.click(screen.getByTestId('login-tab-qr')));
    const view = screen.getByTestId('qr-view');
    expect(view.dataset.text).toBe('https://admin.vestora.test/console/qr-login?id=a1%20b2');
    expect(view.dataset.size).toBe('280');
  });

  it('polls 2 s after the session, 2 s apart for 15 polls, then 8 s apart, counted from the end of each poll', async () => {
    vi.useFakeTimers();
    const ops = stubStore({ qrSessionId: 'abc', qrSessionStatus: 'PENDING' });
    const POLL_TAKES = 500;
    const started: number[] = [];
    ops.checkQrSessionStatus.mockImplementation(async () => {
      started.push(Date.now());
      await new Promise((resolve) => setTimeout(resolve, POLL_TAKES));
      return false;
    });
    const start = Date.now();
    await renderLogin();
    await act(async () => fireEvent.click(screen.getByTestId('login-tab-qr')));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(70_000);
    });
    const gaps = started.map((time, i) => time - (i === 0 ? start : started[i - 1] + POLL_TAKES));
    expect(gaps.slice(0, 17)).toEqual([...Array(15).fill(2000), 8000, 8000]);

    // A status other than pending stops the polling.
    const made = started.length;
    act(() => useAuthStore.setState({ qrSessionStatus: 'EXPIRED' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(30_000);
    });
    expect(started.length).toBe(made);
  });

  it('stops polling once a poll signs in, and when the tab is left', async () => {
    vi.useFakeTimers();
    const ops = stubStore({ qrSessionId: 'abc', qrSessionStatus: 'PENDING' });
    ops.checkQrSessionStatus.mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    await renderLogin();
    await act(async () => fireEvent.click(screen.getByTestId('login-tab-qr')));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    expect(ops.checkQrSessionStatus).toHaveBeenCalledTimes(2);

    ops.checkQrSessionStatus.mockReset().mockResolvedValue(false);
    act(() => useAuthStore.setState({ qrSessionId: 'def' })); // a new session polls afresh
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(ops.checkQrSessionStatus).toHaveBeenCalledTimes(1);
    await act(async () => fireEvent.click(screen.getByTestId('login-tab-credentials')));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    expect(ops.checkQrSessionStatus).toHaveBeenCalledTimes(1);
  });
});

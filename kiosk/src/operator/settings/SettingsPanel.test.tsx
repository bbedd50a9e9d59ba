import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { getGlobalCameraStream, releaseGlobalCameraStream, setCameraMedia, useCameraSettings } from '../../capture/camera';
import { fakeMedia, liveStreams, type FakeMedia } from '../../capture/camera/fakeCamera';
import { useSoundStore } from '../../frame/sound/soundStore';
import { AUTH_CALL_TIMEOUT_MS, authSaved, useAuthStore, type AuthState } from '../../frame/stores/authStore';
import { useLanguageStore } from '../../frame/stores/languageStore';
import { DEFAULT_SETTINGS, useSettingsStore, type KioskSettings } from '../../frame/stores/settingsStore';
import { checkPasswordVerifier, makePasswordVerifier } from '../../frame/stores/passwordVerifier';
import { useGateAttempts } from './operatorGate';
import { useScreenRecording } from './screenRecording';
import { SettingsPanel } from './SettingsPanel';
import { TIMEOUT_ROW_PX } from './controls';

const backend = vi.hoisted(() => ({ send: vi.fn() }));
vi.mock('../../backend/transport', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../backend/transport')>()),
  sendOperation: backend.send,
}));

const shell = vi.hoisted(() => ({ exit: vi.fn(async () => {}) }));
vi.mock('../../backend/deviceIdentity', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../backend/deviceIdentity')>()),
  exitApplication: shell.exit,
  getAppVersion: async () => '2.6.3',
}));

const EMAIL = 'owner@store.example';
const PASSWORD = 'Pink-Kiosk 7!';
const TOKEN = 'stored-operator-token';
const SIGNED_IN: Partial<AuthState> = {
  isLoggedIn: true,
  token: TOKEN,
  user: { email: EMAIL, name: 'owner' },
  device: { deviceId: 'dev-1', deviceName: 'Kiosk', platform: 'WEB', presetId: 'p1', presetName: 'Spring' },
};
const SIGNED_OUT: Partial<AuthState> = { isLoggedIn: false, token: null, user: null, device: null, availablePresets: null };

/** The back end's answers by operation name. */
function answer(byName: Record<string, unknown>) {
  backend.send.mockImplementation(async (name: string) => {
    const value = byName[name];
    if (value instanceof Error) throw value;
    if (value === undefined) throw new Error(`unexpected ${name}`);
    return value;
  });
}

const loginAnswer = (right: boolean) => ({
  login: right ? { success: true, token: 'fresh-token', message: null } : { success: false, token: null, message: 'AUTH_FAILED' },
});

async function openPanel(path = '/home') {
  const location = memoryLocation({ path, record: true });
  const onClose = vi.fn();
  render(
    <Router hook={location.hook}>
      <SettingsPanel onClose={onClose} />
    </Router>,
  );
  await act(async () => {});
  return { location, onClose };
}

const byId = (id: string) => screen.getByTestId(id);

let camera: FakeMedia;

beforeEach(() => {
  localStorage.clear();
  useLanguageStore.setState({ language: 'en' });
  useSettingsStore.getState().resetSettings();
  useSoundStore.setState({ isMuted: false, volume: 50 });
  useAuthStore.setState(SIGNED_OUT);
  useGateAttempts.setState({ failures: 0, retryAt: 0 });
  useScreenRecording.setState({ isRecording: false, startTime: null });
  backend.send.mockReset();
  shell.exit.mockClear();
  camera = fakeMedia();
  setCameraMedia(camera);
});
afterEach(() => {
  cleanup();
  releaseGlobalCameraStream();
  setCameraMedia(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('options card', () => {
  it('lists the rows in order, without an account card while nobody is signed in', async () => {
    await openPanel();
    const card = byId('options-card');
    const rows = within(card).getAllByTestId(/^row-/).map((row) => row.dataset.testid);
    expect(rows).toEqual([
      'row-language', 'row-sound', 'row-voice-guide', 'row-auto-wake', 'row-auto-idle',
      'row-skip-start', 'row-high-quality', 'row-face-filter', 'row-camera', 'row-update',
    ]);
    expect(screen.queryByTestId('account-card')).toBeNull();
    expect(screen.queryByTestId('password-gate')).toBeNull();
  });

  it.each<[string, keyof KioskSettings]>([
    ['switch-voice-guide', 'isVoiceGuideEnabled'],
    ['switch-auto-wake', 'isAutoWakeEnabled'],
    ['switch-auto-idle', 'autoIdleEnabled'],
    ['switch-skip-start', 'isSkipStartEnabled'],
    ['switch-high-quality', 'highQualityImages'],
    ['switch-face-filter', 'faceFilterEnabled'],
  ])('%s flips %s and nothing else', async (testId, field) => {
    await openPanel();
    const before = { ...useSettingsStore.getState() };
    fireEvent.click(byId(testId));
    const after = useSettingsStore.getState();
    expect(after[field]).toBe(!before[field]);
    expect(byId(testId).getAttribute('aria-checked')).toBe(String(after[field]));
    for (const key of Object.keys(DEFAULT_SETTINGS) as (keyof KioskSettings)[]) {
      if (key !== field) expect(after[key]).toBe(before[key]);
    }
  });

  it('sound switch is on while not muted and toggles mute; voice guide off stops the prompt now playing', async () => {
    await openPanel();
    expect(byId('switch-sound').getAttribute('aria-checked')).toBe('true');
    fireEvent.click(byId('switch-sound'));
    expect(useSoundStore.getState().isMuted).toBe(true);
    expect(byId('volume-slider').className).toMatch(/dimmed/);

    const stopVoice = vi.spyOn(useSoundStore.getState(), 'stopVoice');
    fireEvent.click(byId('switch-voice-guide'));
    expect(stopVoice).toHaveBeenCalledWith();
  });

  it('chooses the language from the drop-down, which marks the current one', async () => {
    await openPanel();
    fireEvent.click(byId('language-select'));
    expect(screen.getByRole('menuitemradio', { checked: true }).textContent).toBe('English');
    fireEvent.click(screen.getByRole('menuitemradio', { name: '日本語' }));
    expect(useLanguageStore.getState().language).toBe('ja');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['pointer lifted', (el: HTMLElement) => fireEvent.pointerUp(el)],
    ['touch ended', (el: HTMLElement) => fireEvent.touchEnd(el)],
    ['native change at release', (el: HTMLElement) => el.dispatchEvent(new Event('change'))],
  ])('volume follows the drag and reaches the store only on release (%s)', async (_name, release) => {
    await openPanel();
    const slider = byId('volume-slider') as HTMLInputElement;
    fireEvent.input(slider, { target: { value: '65' } });
    fireEvent.input(slider, { target: { value: '80' } });
    expect(slider.value).toBe('80');
    expect(useSoundStore.getState().volume).toBe(50);
    act(() => release(slider));
    expect(useSoundStore.getState().volume).toBe(80);
    // The slider follows the store again afterwards.
    act(() => useSoundStore.getState().setVolume(30));
    expect(slider.value).toBe('30');
  });

  it.each([150, 240])('timeout list opened with %is current centres and highlights it', async (current) => {
    useSettingsStore.getState().setAutoIdleTimeout(current);
    await openPanel();
    expect(byId('timeout-button').textContent).toBe(`${current}s`);
    fireEvent.click(byId('timeout-button'));
    const list = byId('timeout-list');
    const options = within(list).getAllByRole('option');
    const index = options.findIndex((o) => o.getAttribute('aria-selected') === 'true');
    expect(options[index].textContent).toBe(`${current}s`);
    // The middle of the visible part falls on the current row.
    const middle = list.scrollTop + parseFloat(list.style.height) / 2;
    expect(middle).toBeGreaterThanOrEqual(index * TIMEOUT_ROW_PX);
    expect(middle).toBeLessThan((index + 1) * TIMEOUT_ROW_PX);
  });

  it('choosing a timeout stores it and closes the list; auto idle off dims the button and closes an open list', async () => {
    await openPanel();
    fireEvent.click(byId('timeout-button'));
    fireEvent.click(screen.getByRole('option', { name: '150s' }));
    expect(useSettingsStore.getState().autoIdleTimeout).toBe(150);
    expect(screen.queryByTestId('timeout-list')).toBeNull();

    fireEvent.click(byId('timeout-button'));
    fireEvent.click(byId('switch-auto-idle'));
    expect(screen.queryByTestId('timeout-list')).toBeNull();
    expect((byId('timeout-button') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(byId('timeout-button'));
    expect(screen.queryByTestId('timeout-list')).toBeNull();
  });

  it('reset restores every setting and volume 50, but keeps mute and language', async () => {
    useLanguageStore.setState({ language: 'vi' });
    useSoundStore.setState({ volume: 80, isMuted: true });
    const settings = useSettingsStore.getState();
    settings.setIsVoiceGuideEnabled(false);
    settings.setSelectedCameraId('cam-2');
    settings.setSelectedCameraLabel('USB Camera');
    settings.setAutoIdleTimeout(300);
    await openPanel();

    fireEvent.click(byId('reset-button'));
    const dialog = screen.getByRole('dialog');
    fireEvent.click(within(dialog).getByText('Hủy'));
    expect(useSettingsStore.getState().isVoiceGuideEnabled).toBe(false);

    fireEvent.click(byId('reset-button'));
    fireEvent.click(within(screen.getByRole('dialog')).getByText('Đặt lại'));
    const { resetSettings: _r, ...after } = useSettingsStore.getState();
    expect(Object.fromEntries(Object.keys(DEFAULT_SETTINGS).map((k) => [k, after[k as keyof KioskSettings]]))).toEqual(DEFAULT_SETTINGS);
    expect(useSoundStore.getState()).toMatchObject({ volume: 50, isMuted: true });
    expect(useLanguageStore.getState().language).toBe('vi');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('exit asks first and leaves the application on confirm', async () => {
    await openPanel();
    fireEvent.click(byId('exit-button'));
    expect(screen.getByRole('dialog').textContent).toContain('Are you sure you want to close the kiosk?');
    expect(shell.exit).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Exit' }));
    expect(shell.exit).toHaveBeenCalledTimes(1);
  });

  it('shows the not-desktop message for an update check in a browser', async () => {
    await openPanel();
    expect(byId('update-version').textContent).toBe('v2.6.3');
    await act(async () => fireEvent.click(byId('update-button')));
    expect(screen.getByRole('dialog').textContent).toContain('Desktop app only feature.');
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('camera', () => {
  const device = (deviceId: string, label: string) => ({ kind: 'videoinput' as const, deviceId, label });

  it('lists the default camera and the real cameras; choosing another one stores it and gives the stream back', async () => {
    camera.devices = [device('usb-1', 'USB Camera'), device('virt', 'OBS Virtual Camera'), device('usb-2', 'Side Cam')];
    camera.answers = [{ width: 1920, height: 1080, deviceId: 'usb-1', label: 'USB Camera' }];
    useSettingsStore.setState({ selectedCameraId: 'usb-1', selectedCameraLabel: 'USB Camera' });
    const stream = await getGlobalCameraStream('[Test]');
    await openPanel();

    expect(byId('camera-select').textContent).toBe('USB Camera');
    fireEvent.click(byId('camera-select'));
    const entries = within(byId('camera-list')).getAllByRole('menuitemradio');
    expect(entries.map((e) => [e.textContent, e.getAttribute('aria-checked')])).toEqual([
      ['Default Camera', 'false'], ['USB Camera', 'true'], ['Side Cam', 'false'],
    ]);

    fireEvent.click(screen.getByRole('menuitemradio', { name: 'USB Camera' }));
    expect(liveStreams(camera)).toEqual([stream]); // the same camera: kept

    fireEvent.click(byId('camera-select'));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Side Cam' }));
    expect(useSettingsStore.getState()).toMatchObject({ selectedCameraId: 'usb-2', selectedCameraLabel: 'Side Cam' });
    expect(liveStreams(camera)).toEqual([]);
    expect(byId('camera-select').textContent).toBe('Side Cam');
    expect(screen.queryByTestId('camera-list')).toBeNull();

    fireEvent.click(byId('camera-select'));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Default Camera' }));
    expect(useSettingsStore.getState()).toMatchObject({ selectedCameraId: null, selectedCameraLabel: 'Default Camera' });
  });

  it('a failed listing leaves only the default camera', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    setCameraMedia({ ...camera, enumerateDevices: async () => Promise.reject(new Error('no devices')) });
    await openPanel();
    fireEvent.click(byId('camera-select'));
    expect(within(byId('camera-list')).getAllByRole('menuitemradio').map((e) => e.textContent)).toEqual(['Default Camera']);
    expect(error).toHaveBeenCalledWith('[CameraList] Failed to list camera devices:', expect.any(Error));
  });

  it('"View Live Camera" shows the alignment view, whose buttons mirror and turn the picture, and closes back to the panel', async () => {
    useCameraSettings.setState({ rotation: 270, isMirrored: true });
    await openPanel();
    fireEvent.click(screen.getByRole('button', { name: 'View Live Camera' }));
    const view = byId('camera-alignment');
    expect(within(view).getByTestId('open-camera-video')).toBeTruthy();

    fireEvent.click(within(view).getByRole('button', { name: 'Mirror' }));
    fireEvent.click(within(view).getByRole('button', { name: 'Rotate 90°' }));
    expect(useCameraSettings.getState()).toMatchObject({ rotation: 0, isMirrored: false });
    expect(JSON.parse(localStorage.getItem('camera-settings-v2')!).state).toMatchObject({ rotation: 0, isMirrored: false });

    fireEvent.click(within(view).getByRole('button', { name: 'Close' }));
    expect(screen.queryByTestId('camera-alignment')).toBeNull();
    expect(byId('options-card')).toBeTruthy();
  });
});

describe('screen recording', () => {
  it('counts mm:ss from the start, survives closing the panel, and stops', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false, toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date'] });
    vi.setSystemTime(new Date('2030-01-01T10:00:00Z'));
    await openPanel();
    await act(async () => fireEvent.click(byId('record-button')));
    expect(byId('record-button').textContent).toBe('■ Recording • 00:00');
    act(() => vi.advanceTimersByTime(3000));
    expect(byId('record-button').textContent).toBe('■ Recording • 00:03');

    cleanup(); // panel closed
    vi.setSystemTime(new Date('2030-01-01T10:01:05Z'));
    await openPanel();
    expect(byId('record-button').textContent).toBe('■ Recording • 01:05');
    act(() => vi.advanceTimersByTime(1000));
    expect(byId('record-button').textContent).toBe('■ Recording • 01:06');

    await act(async () => fireEvent.click(byId('record-button')));
    expect(useScreenRecording.getState()).toEqual({ isRecording: false, startTime: null });
    expect(byId('record-button').textContent).toBe('Start Recording');
  });
});

describe('account card', () => {
  async function openUnlocked() {
    useAuthStore.setState(SIGNED_IN);
    answer({ Login: loginAnswer(true) });
    const opened = await openPanel();
    typePassword(PASSWORD);
    await act(async () => fireEvent.click(byId('gate-confirm')));
    return opened;
  }

  it('shows the account and preset; choosing a preset closes the picker and shows its name', async () => {
    await openUnlocked();
    expect(byId('account-email').textContent).toBe(EMAIL);
    expect(byId('account-preset').textContent).toBe('Spring');
    expect((byId('test-payment') as HTMLButtonElement).disabled).toBe(true);

    answer({
      GetMyInfo: { getMyInfo: { email: EMAIL, name: 'owner', isSuspended: false, presets: [
        { id: 'p1', name: 'Spring', createdAt: '2030-01-01T00:00:00Z' },
        { id: 'p2', name: 'Summer', createdAt: '2030-06-01T00:00:00Z' },
      ] } },
      AssignDevicePreset: { assignDevicePreset: { deviceId: 'dev-1', deviceName: 'Kiosk', platform: 'WEB', activePresetId: 'p2', activePreset: { id: 'p2', name: 'Summer' } } },
    });
    await act(async () => fireEvent.click(byId('manage-presets')));
    expect(screen.queryByTestId('settings-close')).toBeNull();
    await act(async () => fireEvent.click(screen.getByText('Summer')));
    expect(screen.queryByTestId('preset-picker')).toBeNull();
    expect(byId('account-preset').textContent).toBe('Summer');
  });

  it('logout signs out and goes to "/login", closing the panel', async () => {
    const { location, onClose } = await openUnlocked();
    answer({ UnregisterDevice: { unregisterDevice: { success: true, message: null } } });
    await act(async () => fireEvent.click(byId('logout')));
    expect(useAuthStore.getState().isLoggedIn).toBe(false);
    expect(location.history.at(-1)).toBe('/login');
    expect(onClose).toHaveBeenCalled();
  });
});

function typePassword(text: string) {
  fireEvent.change(byId('gate-password'), { target: { value: text } });
}

describe('password gate', { timeout: 30_000 }, () => {
  it('opens the panel at once when nobody is signed in', async () => {
    await openPanel();
    expect(screen.queryByTestId('password-gate')).toBeNull();
    expect(byId('options-card')).toBeTruthy();
    expect(backend.send).not.toHaveBeenCalled();
  });

  it('asks a signed-in operator for the password first, on the on-screen keyboard', async () => {
    useAuthStore.setState(SIGNED_IN);
    await openPanel();
    expect(byId('password-gate')).toBeTruthy();
    expect(byId('gate-email').textContent).toBe(EMAIL);
    expect(screen.queryByTestId('options-card')).toBeNull();
    expect(screen.getByTestId('on-screen-keyboard')).toBeTruthy();
    fireEvent.click(screen.getAllByText('a')[0]);
    expect((byId('gate-password') as HTMLInputElement).value).toBe('a');
  });

  it('opens on the right password, checked by the back end, leaving the sign-in as it was', async () => {
    useAuthStore.setState(SIGNED_IN);
    answer({ Login: loginAnswer(true) });
    await openPanel();
    typePassword(PASSWORD);
    await act(async () => fireEvent.click(byId('gate-confirm')));
    expect(backend.send).toHaveBeenCalledWith('Login', { email: EMAIL, password: PASSWORD }, { timeoutMs: AUTH_CALL_TIMEOUT_MS });
    expect(byId('options-card')).toBeTruthy();
    expect(byId('account-card')).toBeTruthy();
    expect(useAuthStore.getState()).toMatchObject(SIGNED_IN);
  });

  it('an empty password is not sent', async () => {
    useAuthStore.setState(SIGNED_IN);
    await openPanel();
    await act(async () => fireEvent.click(byId('gate-confirm')));
    expect(byId('gate-error').textContent).toBe('Please fill in all fields.');
    expect(backend.send).not.toHaveBeenCalled();
  });

  it('a wrong password shows the login error, and repeated ones make the next try wait', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date'] });
    vi.setSystemTime(new Date('2030-01-01T10:00:00Z'));
    useAuthStore.setState(SIGNED_IN);
    answer({ Login: loginAnswer(false) });
    await openPanel();
    const confirm = byId('gate-confirm') as HTMLButtonElement;

    for (let attempt = 1; attempt <= 2; attempt++) {
      typePassword(`wrong-${attempt}`);
      await act(async () => fireEvent.click(confirm));
      expect(byId('gate-error').textContent).toBe('Invalid ID or password.');
      expect(confirm.disabled).toBe(false); // the first two misses cost nothing
    }
    typePassword('wrong-3');
    await act(async () => fireEvent.click(confirm));
    expect(confirm.disabled).toBe(true);
    expect(confirm.textContent).toBe('Confirm (2s)');
    expect(screen.queryByTestId('options-card')).toBeNull();

    act(() => vi.advanceTimersByTime(1000));
    expect(confirm.textContent).toBe('Confirm (1s)');
    act(() => vi.advanceTimersByTime(1000));
    expect(confirm.disabled).toBe(false);

    typePassword('wrong-4');
    await act(async () => fireEvent.click(confirm));
    expect(confirm.textContent).toBe('Confirm (5s)');

    // Closing and reopening the panel does not lift the wait.
    cleanup();
    await openPanel();
    expect((byId('gate-confirm') as HTMLButtonElement).disabled).toBe(true);
    expect(backend.send).toHaveBeenCalledTimes(4);
  });

  // The verifier's hash is slow on purpose; on a busy machine it takes a while.
  const SLOW_HASH = { timeout: 20_000 };

  describe('while the back end cannot be reached', () => {
    const unreachable = [
      ['no network', () => new TypeError('Failed to fetch')],
      ['no answer in time', () => new DOMException('The operation timed out.', 'TimeoutError')],
    ] as const;

    async function signedInWithVerifier() {
      useAuthStore.setState({ ...SIGNED_IN, passwordVerifier: await makePasswordVerifier(PASSWORD) });
    }

    it.each(unreachable)('with %s, opens on the right password checked against the kept verifier', async (_case, failure) => {
      await signedInWithVerifier();
      answer({ Login: failure() });
      await openPanel();
      typePassword(PASSWORD);
      await act(async () => fireEvent.click(byId('gate-confirm')));
      await vi.waitFor(() => expect(byId('options-card')).toBeTruthy(), SLOW_HASH);
      expect(byId('row-language')).toBeTruthy();
      expect(byId('account-card')).toBeTruthy();
      expect(useAuthStore.getState()).toMatchObject(SIGNED_IN);
    });

    it.each(unreachable)('with %s, refuses a wrong password, and repeated ones make the next try wait', async (_case, failure) => {
      await signedInWithVerifier();
      answer({ Login: failure() });
      await openPanel();
      const confirm = byId('gate-confirm') as HTMLButtonElement;
      for (let attempt = 1; attempt <= 3; attempt++) {
        typePassword(`${PASSWORD}-${attempt}`);
        await act(async () => fireEvent.click(confirm));
        await vi.waitFor(() => expect(byId('gate-error').textContent).toBe('Invalid ID or password.'), SLOW_HASH);
      }
      expect(useGateAttempts.getState().failures).toBe(3);
      expect(confirm.disabled).toBe(true);
      expect(screen.queryByTestId('options-card')).toBeNull();
    });

    it.each(unreachable)('with %s and no verifier kept, says the server is needed and costs no wait', async (_case, failure) => {
      useAuthStore.setState({ ...SIGNED_IN, passwordVerifier: null });
      answer({ Login: failure() });
      await openPanel();
      for (let attempt = 0; attempt < 4; attempt++) {
        typePassword(PASSWORD);
        await act(async () => fireEvent.click(byId('gate-confirm')));
      }
      expect(byId('gate-error').textContent).toBe('The server cannot be reached to check the password. Please check the network and try again.');
      expect((byId('gate-confirm') as HTMLButtonElement).disabled).toBe(false);
      expect(screen.queryByTestId('options-card')).toBeNull();
    });
  });

  it('a back end that answers with a failure is not second-guessed by the verifier', async () => {
    useAuthStore.setState({ ...SIGNED_IN, passwordVerifier: await makePasswordVerifier(PASSWORD) });
    answer({ Login: new Error('GraphQL mutation failed with status 502') });
    await openPanel();
    typePassword(PASSWORD);
    await act(async () => fireEvent.click(byId('gate-confirm')));
    expect(byId('gate-error').textContent).toBe('GraphQL mutation failed with status 502');
    expect(screen.queryByTestId('options-card')).toBeNull();
    expect((byId('gate-confirm') as HTMLButtonElement).disabled).toBe(false);
  });

  it("the back end's answer wins: a right password renews the verifier, a refused one it still accepts removes it", async () => {
    const old = await makePasswordVerifier('the old password');
    useAuthStore.setState({ ...SIGNED_IN, passwordVerifier: old });
    answer({ Login: loginAnswer(true) });
    await openPanel();
    typePassword(PASSWORD);
    await act(async () => fireEvent.click(byId('gate-confirm')));
    expect(byId('options-card')).toBeTruthy();
    await vi.waitFor(() => expect(useAuthStore.getState().passwordVerifier).not.toBe(old), SLOW_HASH);
    await expect(checkPasswordVerifier(useAuthStore.getState().passwordVerifier, PASSWORD)).resolves.toBe('match');

    // The password was changed on the administration site: the kiosk's verifier of the old one goes.
    cleanup();
    useAuthStore.setState({ passwordVerifier: old });
    answer({ Login: loginAnswer(false) });
    await openPanel();
    typePassword('the old password');
    await act(async () => fireEvent.click(byId('gate-confirm')));
    expect(byId('gate-error').textContent).toBe('Invalid ID or password.');
    await vi.waitFor(() => expect(useAuthStore.getState().passwordVerifier).toBeNull(), SLOW_HASH);
  });

  it('a refused password the verifier does not accept leaves the verifier', async () => {
    const kept = await makePasswordVerifier(PASSWORD);
    useAuthStore.setState({ ...SIGNED_IN, passwordVerifier: kept });
    answer({ Login: loginAnswer(false) });
    await openPanel();
    typePassword('a typo');
    await act(async () => fireEvent.click(byId('gate-confirm')));
    await new Promise((resolve) => setTimeout(resolve, 400)); // room for a (wrong) removal to land
    expect(useAuthStore.getState().passwordVerifier).toBe(kept);
  });

  it.each([
    ['right', true],
    ['wrong', false],
  ])('the %s password reaches neither the console nor storage', async (_name, right) => {
    const logged: unknown[] = [];
    for (const method of ['log', 'info', 'warn', 'error', 'debug'] as const) {
      vi.spyOn(console, method).mockImplementation((...args: unknown[]) => void logged.push(...args));
    }
    useAuthStore.setState(SIGNED_IN);
    answer({ Login: loginAnswer(right) });
    await openPanel();
    typePassword(PASSWORD);
    await act(async () => fireEvent.click(byId('gate-confirm')));
    await authSaved();

    const stored = [localStorage, sessionStorage].flatMap((s) => Object.keys(s).map((k) => `${k}=${s.getItem(k)}`));
    expect(stored.join('\n')).not.toContain(PASSWORD);
    expect(logged.map((v) => (typeof v === 'string' ? v : JSON.stringify(v) ?? String(v))).join('\n')).not.toContain(PASSWORD);
    expect(JSON.stringify(useAuthStore.getState())).not.toContain(PASSWORD);
    expect(useAuthStore.getState().token).toBe(TOKEN);
    if (!right) expect((byId('gate-password') as HTMLInputElement).value).toBe('');
  });
});

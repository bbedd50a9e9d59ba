import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Each case loads the stores afresh over the storage it prepared.
async function loadSettings() {
  vi.resetModules();
  return (await import('./settingsStore')).useSettingsStore;
}
async function loadLanguage() {
  vi.resetModules();
  return (await import('./languageStore')).useLanguageStore;
}
const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('kiosk settings store', () => {
  it('starts from the defaults on empty storage and writes the whole record on a change', async () => {
    const store = await loadSettings();
    expect(store.getState()).toMatchObject({
      isAutoWakeEnabled: true, isSkipStartEnabled: false, autoIdleEnabled: true, autoIdleTimeout: 60,
      highQualityImages: true, faceFilterEnabled: true, isVoiceGuideEnabled: true,
      selectedCameraId: null, selectedCameraLabel: null,
    });
    expect(localStorage.getItem('vestora-settings-storage')).toBeNull();
    store.getState().setAutoIdleTimeout(90);
    expect(stored('vestora-settings-storage')).toEqual({
      state: {
        isAutoWakeEnabled: true, isSkipStartEnabled: false, autoIdleEnabled: true, autoIdleTimeout: 90,
        highQualityImages: true, faceFilterEnabled: true, isVoiceGuideEnabled: true,
        selectedCameraId: null, selectedCameraLabel: null,
      },
      version: 0,
    });
  });

  it('loads a record from an older build with the new field defaulted and the rest kept', async () => {
    localStorage.setItem('vestora-settings-storage', JSON.stringify({
      state: { isAutoWakeEnabled: false, autoIdleTimeout: 240, selectedCameraId: 'cam-2' }, version: 0,
    }));
    const s = (await loadSettings()).getState();
    expect(s).toMatchObject({ isAutoWakeEnabled: false, autoIdleTimeout: 240, selectedCameraId: 'cam-2', faceFilterEnabled: true });
  });

  it('resetSettings puts every field back, camera choice included, and stores it at once', async () => {
    const store = await loadSettings();
    store.getState().setSelectedCameraId('x');
    store.getState().setSelectedCameraLabel('USB Cam');
    store.getState().setAutoIdleTimeout(300);
    store.getState().resetSettings();
    expect(stored('vestora-settings-storage').state).toMatchObject({ selectedCameraId: null, selectedCameraLabel: null, autoIdleTimeout: 60 });
  });

  it.each([
    ['unreadable text', '{"state":', {}],
    ['another version without a migration', JSON.stringify({ state: { autoIdleTimeout: 30 }, version: 1 }), {}],
    ['a state that is not a record', JSON.stringify({ state: 'garbage', version: 0 }), {}],
    ['fields of the wrong kind', JSON.stringify({ state: { autoIdleTimeout: '30', isAutoWakeEnabled: 1, evil: true }, version: 0 }), {}],
    ['a camera choice of the wrong kind', JSON.stringify({ state: { selectedCameraId: 42, selectedCameraLabel: { a: 1 } }, version: 0 }), { selectedCameraId: null, selectedCameraLabel: null }],
    ['a version that is not a number', JSON.stringify({ state: { autoIdleTimeout: 30 }, version: 'x' }), { autoIdleTimeout: 30 }],
  ])('loads defaults from %s and keeps the stored text until the next write', async (_name, text, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem('vestora-settings-storage', text);
    const store = await loadSettings();
    expect(store.getState()).toMatchObject({ autoIdleTimeout: 60, isAutoWakeEnabled: true, ...expected });
    expect(store.getState()).not.toHaveProperty('evil');
    expect(localStorage.getItem('vestora-settings-storage')).toBe(text);
  });

  it('keeps working in memory when the storage refuses writes', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = await loadSettings();
    const refuse = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => store.getState().setIsSkipStartEnabled(true)).not.toThrow();
    refuse.mockRestore();
    expect(store.getState().isSkipStartEnabled).toBe(true);
    expect(warn).toHaveBeenCalled();
  });

  it('works in memory with a warning per change when local storage is unavailable', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const real = window.localStorage;
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get: () => {
        throw new DOMException('denied', 'SecurityError');
      },
    });
    try {
      const store = await loadSettings();
      store.getState().setAutoIdleEnabled(false);
      store.getState().setAutoIdleEnabled(true);
      expect(store.getState().autoIdleEnabled).toBe(true);
    } finally {
      Object.defineProperty(window, 'localStorage', { configurable: true, value: real });
    }
    expect(warn).toHaveBeenCalledTimes(2);
  });
});

describe('language store', () => {
  it('defaults to Korean, stores any code, and writes the exact envelope', async () => {
    const store = await loadLanguage();
    expect(store.getState().language).toBe('ko');
    store.getState().setLanguage('xx');
    expect(store.getState().language).toBe('xx');
    store.getState().setLanguage('ko');
    expect(localStorage.getItem('vestora-language')).toBe('{"state":{"language":"ko"},"version":0}');
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { drawCard, NO_CARD_DATA, ONE_PIXEL, saveCardFor } from './cardSaving';
import { PersonalColorAutoSaveCard } from './PersonalColorAutoSaveCard';
import { PersonalColorScreen } from './PersonalColorScreen';
import { usePersonalColorStore } from './personalColorStore';
import { ANALYSIS, fakeServiceFetch, jsonAnswer, pictureAnswer } from './testing';

const drawing = vi.hoisted(() => ({ toPng: vi.fn<(node: HTMLElement, options: object) => Promise<string>>() }));
vi.mock('html-to-image', () => ({ toPng: drawing.toPng }));

const PNG = 'data:image/png;base64,CARD';
const CARD_URL = 'https://api.example.test/files/card.png';
const store = () => usePersonalColorStore.getState();

/** The service: pictures fetched for the card, and card saves answered by `save`. */
function service(save: () => Response = () => jsonAnswer({ success: true, imageUrl: CARD_URL })) {
  return fakeServiceFetch((url) => (url.endsWith('/save-card-image') ? save() : pictureAnswer()));
}
/** Lets `ms` pass in steps, so that work React schedules on the way gets its turn. */
async function elapse(ms: number) {
  for (let passed = 0; passed < ms; passed += 100) await act(() => vi.advanceTimersByTimeAsync(100));
}

const saves = (fetchMock: ReturnType<typeof service>) =>
  fetchMock.mock.calls.filter(([url]) => String(url).endsWith('/save-card-image'));

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubEnv('API_GRAPHQL_URL', 'https://api.example.test/graphql');
  useSettingsStore.setState({ isVoiceGuideEnabled: false });
  store().reset();
  usePersonalColorStore.setState({ originalImage: 'data:image/jpeg;base64,PHOTO', analysisResult: ANALYSIS, analysisId: 'a1', jobFittingId: 'job-1' });
  drawing.toPng.mockReset().mockResolvedValue(PNG);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('saving a card', () => {
  it('draws at twice the size on white, without web fonts, with a one-pixel placeholder, after 500 ms', async () => {
    const node = document.createElement('div');
    const drawn = drawCard(node);
    await vi.advanceTimersByTimeAsync(499);
    expect(drawing.toPng).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(drawn).resolves.toBe(PNG);
    expect(drawing.toPng).toHaveBeenCalledWith(node, { pixelRatio: 2, backgroundColor: '#ffffff', skipFonts: true, imagePlaceholder: ONE_PIXEL });
    expect(drawing.toPng).toHaveBeenCalledTimes(2);

    drawing.toPng.mockResolvedValue('data:,');
    const empty = drawCard(node);
    const failed = expect(empty).rejects.toThrow(NO_CARD_DATA);
    await vi.advanceTimersByTimeAsync(500);
    await failed;
  });

  it.each([
    ['the pictures come in on the second drawing', ['no-pictures', 'whole', 'whole'], 'whole', 3],
    ['they come in late', ['none', 'logo', 'logo and photo', 'logo and photo'], 'logo and photo', 4],
    ['the drawings never agree', ['1', '2', '3', '4', '5'], '4', 4],
  ])('draws the card again until two drawings agree: %s', async (_, drawings, kept, calls) => {
    for (const text of drawings) drawing.toPng.mockResolvedValueOnce(`data:image/png;base64,${text}`);
    const drawn = drawCard(document.createElement('div'));
    await vi.advanceTimersByTimeAsync(500);
    await expect(drawn).resolves.toBe(`data:image/png;base64,${kept}`);
    expect(drawing.toPng).toHaveBeenCalledTimes(calls);
  });

  it('shares one save per analysis, records the address, and does not save a saved card again', async () => {
    const fetchMock = service();
    const draw = vi.fn(async () => PNG);
    const [first, second] = [saveCardFor('a1', draw), saveCardFor('a1', draw)];
    expect(await first).toBe(CARD_URL);
    expect(await second).toBe(CARD_URL);
    expect(draw).toHaveBeenCalledTimes(1);
    expect(saves(fetchMock)).toHaveLength(1);
    expect(JSON.parse(String(saves(fetchMock)[0][1]!.body))).toEqual({ image: PNG, analysisId: 'a1', jobFittingId: 'job-1' });
    expect(store().personalColorCardUrl).toBe(CARD_URL);

    expect(await saveCardFor('a1', draw)).toBe(CARD_URL);
    expect(saves(fetchMock)).toHaveLength(1);
  });

  it('a drawing without picture data is not uploaded', async () => {
    const fetchMock = service();
    await expect(saveCardFor('a1', () => Promise.reject(new Error(NO_CARD_DATA)))).rejects.toThrow(NO_CARD_DATA);
    expect(saves(fetchMock)).toHaveLength(0);
    expect(store().personalColorCardUrl).toBeNull();
  });
});

function mountResult() {
  const location = memoryLocation({ path: '/personal-color?analysisId=a1', record: true });
  render(
    <Router hook={location.hook} searchHook={location.searchHook}>
      <PersonalColorScreen />
    </Router>,
  );
}

describe('the result page', () => {
  it('saves the card once, 1,200 ms after it shows; then the button shows its QR code at once', async () => {
    const fetchMock = service();
    mountResult();
    await act(() => vi.advanceTimersByTimeAsync(1199));
    expect(drawing.toPng).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(saves(fetchMock)).toHaveLength(1);
    expect(store().personalColorCardUrl).toBe(CARD_URL);
    expect(drawing.toPng.mock.calls[0][0].dataset.testid).toBe('pc-card');

    fireEvent.click(screen.getByTestId('pc-save'));
    expect(screen.getByTestId('pc-qr').dataset.text).toBe(CARD_URL);
    expect(saves(fetchMock)).toHaveLength(1);
  });

  it('the button saves with a spinner, and falls back to the screen’s own address when saving fails', async () => {
    service(() => jsonAnswer({ success: false, message: 'full' }, 500));
    mountResult();
    fireEvent.click(screen.getByTestId('pc-save'));
    expect(screen.getByTestId('pc-saving')).toBeTruthy();
    await elapse(700);
    expect(screen.getByTestId('pc-qr').dataset.text).toBe(`${window.location.origin}/personal-color?analysisId=a1`);
    expect(console.error).toHaveBeenCalledWith('[PersonalColorSummary] Card image capture/upload failed:', expect.any(Error));
  });
});

describe('background saving', () => {
  it('tries once and retries three times, 300 ms apart, then gives up', async () => {
    usePersonalColorStore.setState({ analysisId: 'a-retry' });
    const fetchMock = service(() => jsonAnswer({ success: false, message: 'down' }, 503));
    render(<PersonalColorAutoSaveCard />);
    await elapse(10_000);
    expect(saves(fetchMock)).toHaveLength(4);
    expect(console.error).toHaveBeenCalledWith('[PersonalColorAutoSaveCard] Card save failed:', expect.any(Error));
  });

  it('saves a held result without a card, and nothing once the card exists', async () => {
    usePersonalColorStore.setState({ analysisId: 'a-bg' });
    const fetchMock = service();
    render(<PersonalColorAutoSaveCard />);
    await elapse(5_000);
    expect(saves(fetchMock)).toHaveLength(1);
    expect(store().personalColorCardUrl).toBe(CARD_URL);
    expect(screen.queryByTestId('pc-card')).toBeNull();
  });
});

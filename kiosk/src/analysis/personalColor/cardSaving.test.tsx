import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { drawCard, fittedRect, NO_CARD_DATA, ONE_PIXEL } from './cardDrawing';
import { saveCardFor } from './cardSaving';
import { PersonalColorAutoSaveCard } from './PersonalColorAutoSaveCard';
import { PersonalColorScreen } from './PersonalColorScreen';
import { usePersonalColorStore } from './personalColorStore';
import { ANALYSIS, fakeServiceFetch, jsonAnswer, pictureAnswer } from './testing';

const drawing = vi.hoisted(() => ({ toCanvas: vi.fn<(node: HTMLElement, options: object) => Promise<HTMLCanvasElement>>() }));
vi.mock('html-to-image', () => ({ toCanvas: drawing.toCanvas }));

const PNG = 'data:image/png;base64,CARD';

/** A canvas as `toCanvas` gives it: its picture is `png`, its pen records what is painted on it. */
function fakeCanvas(png = PNG) {
  const pen = {
    setTransform: vi.fn(),
    save: vi.fn(),
    restore: vi.fn(),
    beginPath: vi.fn(),
    rect: vi.fn(),
    roundRect: vi.fn(),
    clip: vi.fn(),
    drawImage: vi.fn(),
    imageSmoothingQuality: 'low',
  };
  const canvas = { getContext: () => pen, toDataURL: () => png } as unknown as HTMLCanvasElement;
  return { canvas, pen };
}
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
  drawing.toCanvas.mockReset().mockImplementation(async () => fakeCanvas().canvas);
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
  it('draws once, after 500 ms, on white at twice the size without web fonts, from a stand-in without picture data', async () => {
    const card = document.createElement('div');
    card.dataset.testid = 'pc-card';
    card.innerHTML = '<img src="data:image/png;base64,LOGO"><p>가을 웜 딥</p>';
    document.body.append(card);
    let drawn: HTMLElement | undefined;
    drawing.toCanvas.mockImplementation(async (node) => {
      drawn = node.cloneNode(true) as HTMLElement;
      expect(node.isConnected).toBe(true);
      return fakeCanvas().canvas;
    });
    const png = drawCard(card);
    await vi.advanceTimersByTimeAsync(499);
    expect(drawing.toCanvas).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(png).resolves.toBe(PNG);
    expect(drawing.toCanvas).toHaveBeenCalledTimes(1);
    expect(drawing.toCanvas.mock.calls[0][1]).toEqual({ pixelRatio: 2, backgroundColor: '#ffffff', skipFonts: true, imagePlaceholder: ONE_PIXEL });
    // The stand-in holds the card's text; its picture keeps its place, hidden and empty; it is gone afterwards.
    expect(drawn!.textContent).toBe('가을 웜 딥');
    const standIn = drawn!.querySelector('img')!;
    expect([standIn.getAttribute('src'), standIn.style.visibility]).toEqual([ONE_PIXEL, 'hidden']);
    expect(document.querySelectorAll('img')).toHaveLength(1);
    expect(card.querySelector('img')!.getAttribute('src')).toBe('data:image/png;base64,LOGO');

    drawing.toCanvas.mockImplementation(async () => fakeCanvas('data:,').canvas);
    const empty = drawCard(card);
    const failed = expect(empty).rejects.toThrow(NO_CARD_DATA);
    await vi.advanceTimersByTimeAsync(500);
    await failed;
    card.remove();
  });

  it('paints each decoded picture at its place, cut to its frame; one that cannot be decoded is left out', async () => {
    const card = document.createElement('div');
    card.innerHTML =
      '<img class="logo" src="data:image/png;base64,LOGO">' +
      '<div class="frame" style="overflow: hidden; border-top-left-radius: 24px"><img class="photo" src="data:image/png;base64,PHOTO"></div>' +
      '<img class="broken" src="data:image/png;base64,BROKEN">';
    document.body.append(card);
    const at = (selector: string, x: number, y: number, width: number, height: number) =>
      vi.spyOn(selector ? card.querySelector(selector)! : card, 'getBoundingClientRect').mockReturnValue({ left: x, top: y, width, height } as DOMRect);
    at('', -20000, 10, 1080, 2000);
    at('.logo', -20000 + 400, 50, 280, 117);
    at('.frame', -20000 + 100, 300, 310, 317);
    at('.photo', -20000 + 100, 300, 310, 317);
    at('.broken', -20000 + 400, 1800, 200, 110);
    for (const picture of card.querySelectorAll('img')) {
      const works = !picture.classList.contains('broken');
      Object.defineProperties(picture, {
        decode: { value: () => (works ? Promise.resolve() : Promise.reject(new Error('EncodingError'))) },
        naturalWidth: { value: 560 },
        naturalHeight: { value: 234 },
      });
    }
    const { canvas, pen } = fakeCanvas();
    drawing.toCanvas.mockResolvedValue(canvas);
    const png = drawCard(card);
    await vi.advanceTimersByTimeAsync(500);
    await png;
    expect(pen.setTransform).toHaveBeenCalledWith(2, 0, 0, 2, 0, 0);
    expect(pen.drawImage.mock.calls.map(([picture, ...rect]) => [(picture as HTMLElement).className, ...rect])).toEqual([
      ['logo', 400, 40, 280, 117],
      ['photo', 100, 290, 310, 317],
    ]);
    expect(pen.rect).toHaveBeenCalledWith(400, 40, 280, 117);
    expect(pen.roundRect).toHaveBeenCalledWith(100, 290, 310, 317, 24);
    card.remove();
  });

  it.each([
    ['cover from the top: the sides are cut', 'cover', '50% 0%', { width: 600, height: 400 }, { x: -82.75, y: 0, width: 475.5, height: 317 }],
    ['cover, centred: top and bottom are cut', 'cover', '50% 50%', { width: 310, height: 634 }, { x: 0, y: -158.5, width: 310, height: 634 }],
    ['contain, centred', 'contain', '50% 50%', { width: 620, height: 317 }, { x: 0, y: 79.25, width: 310, height: 158.5 }],
    ['fill', 'fill', '50% 50%', { width: 10, height: 10 }, { x: 0, y: 0, width: 310, height: 317 }],
    ['none, placed in pixels', 'none', '5px 6px', { width: 100, height: 50 }, { x: 5, y: 6, width: 100, height: 50 }],
  ])('fits a picture as the page does: %s', (_, fit, position, natural, rect) => {
    expect(fittedRect(natural, { box: { x: 0, y: 0, width: 310, height: 317 }, fit, position })).toEqual(rect);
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
    expect(drawing.toCanvas).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(saves(fetchMock)).toHaveLength(1);
    expect(store().personalColorCardUrl).toBe(CARD_URL);
    expect(drawing.toCanvas.mock.calls[0][0].querySelector('[data-testid=pc-summary]')).not.toBeNull();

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

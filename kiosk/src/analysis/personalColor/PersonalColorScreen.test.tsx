import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { useLanguageStore } from '../../frame/stores/languageStore';
import { useSettingsStore } from '../../frame/stores/settingsStore';
import { stageMessage } from './analysisProgress';
import { backTarget, readParams, resultAddress } from './personalColorAddress';
import { PersonalColorScreen } from './PersonalColorScreen';
import { usePersonalColorStore } from './personalColorStore';
import { RETAKE_NEEDED_TEXT } from './ResultPage';
import { ANALYSIS, fakeServiceFetch, jsonAnswer, pictureAnswer, sent } from './testing';

const PHOTO = 'data:image/jpeg;base64,PHOTO';
const store = () => usePersonalColorStore.getState();

function mount(query: string) {
  const location = memoryLocation({ path: `/personal-color${query}`, record: true });
  const view = render(
    <Router hook={location.hook} searchHook={location.searchHook}>
      <PersonalColorScreen />
    </Router>,
  );
  return { location, view };
}

const address = (location: ReturnType<typeof memoryLocation>) => location.history!.at(-1);

/** A fetch whose analyse answers the test releases. */
function heldAnalyze() {
  let release: (r: Response) => void = () => {};
  const fetchMock = fakeServiceFetch(() => new Promise<Response>((resolve) => (release = resolve)));
  return { fetchMock, answer: (r: Response) => release(r) };
}

/** Requests to the personal-colour service (the card's pictures are fetched too). */
const serviceCalls = (fetchMock: ReturnType<typeof fakeServiceFetch>) =>
  fetchMock.mock.calls.filter(([url]) => String(url).includes('/api/v2/personal-color-styling/'));

const analysed = () => jsonAnswer({ success: true, result: ANALYSIS, analysisId: 'a1', jobFittingId: 'job-1' });
const percent = () => screen.getByTestId('pc-progress').querySelector('p:nth-of-type(2)')!.textContent;

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubEnv('API_GRAPHQL_URL', 'https://api.example.test/graphql');
  useSettingsStore.setState({ isVoiceGuideEnabled: false });
  useLanguageStore.setState({ language: 'ko' });
  store().reset();
  fakeServiceFetch(() => pictureAnswer());
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('analysing a picture', () => {
  it('sends one request linked to the result id, climbs to 92 %, runs up and shows the result 400 ms after it arrives', async () => {
    store().setOriginalImage(PHOTO);
    const { fetchMock, answer } = heldAnalyze();
    const { view } = mount('?from=result&resultId=job-1');
    expect(sent(fetchMock).body).toMatchObject({ image: PHOTO, jobFittingId: 'job-1' });
    expect(screen.getByTestId('pc-waiting').dataset.visual).toBe('dots');

    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(percent()).toBe('92%');
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(percent()).toBe('92%');
    expect(screen.getByTestId('pc-waiting').dataset.visual).toBe('video');

    // Entering again while it runs starts no second request.
    view.unmount();
    const { location } = mount('?from=result&resultId=job-1');
    expect(fetchMock).toHaveBeenCalledTimes(1);

    await act(async () => answer(analysed()));
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(screen.queryByTestId('pc-result')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(screen.getByTestId('pc-result')).toBeTruthy();
    expect(address(location)).toBe('/personal-color?analysisId=a1&from=result&resultId=job-1');
  });

  it('shows the failure in the error dialog, keeps it for the same picture, and Retry goes back', async () => {
    store().setOriginalImage(PHOTO);
    const fetchMock = fakeServiceFetch(() => jsonAnswer({ success: false, message: 'No skin tone found' }, 422));
    const first = mount('?from=selection');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('dialog').textContent).toContain('분석 오류');
    expect(screen.getByRole('dialog').textContent).toContain('No skin tone found');
    expect(screen.queryByTestId('pc-progress')).toBeNull();
    first.view.unmount();

    const second = mount('?from=selection');
    expect(screen.getByRole('dialog').textContent).toContain('No skin tone found');
    expect(fetchMock).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('다시 시도'));
    expect(address(second.location)).toBe('/selection');
    expect(store().originalImage).toBe(PHOTO);
  });
});

describe('entering', () => {
  it('with a held result shows it at once, without a request, and gives it an address', () => {
    usePersonalColorStore.setState({ originalImage: PHOTO, analysisResult: ANALYSIS, analysisId: 'a1' });
    const fetchMock = fakeServiceFetch(analysed);
    const { location } = mount('');
    expect(screen.getByTestId('pc-result')).toBeTruthy();
    expect(serviceCalls(fetchMock)).toEqual([]);
    expect(address(location)).toBe('/personal-color?analysisId=a1');
  });

  it('with the held id in the address shows it at once', () => {
    usePersonalColorStore.setState({ originalImage: PHOTO, analysisResult: ANALYSIS, analysisId: 'a1' });
    const fetchMock = fakeServiceFetch(analysed);
    mount('?analysisId=a1');
    expect(screen.getByTestId('pc-result')).toBeTruthy();
    expect(serviceCalls(fetchMock)).toEqual([]);
  });

  it('with another id loads it, taking its picture before its result', async () => {
    usePersonalColorStore.setState({ originalImage: 'https://x/old.jpg', analysisResult: ANALYSIS, analysisId: 'old', personalColorCardUrl: 'c' });
    const fetchMock = fakeServiceFetch(() =>
      jsonAnswer({ success: true, result: { analysisId: 'a2', analysis: ANALYSIS, poseImageUrl: 'https://x/pose.jpg' } }),
    );
    mount('?analysisId=a2');
    expect(screen.getByTestId('pc-waiting')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(sent(fetchMock).url).toBe('https://api.example.test/api/v2/personal-color-styling/analysis/a2');
    expect(screen.getByTestId('pc-result')).toBeTruthy();
    expect(store()).toMatchObject({ originalImage: 'https://x/pose.jpg', analysisId: 'a2', personalColorCardUrl: null });
  });

  it('with an id that cannot be loaded shows the failure and stores nothing', async () => {
    fakeServiceFetch(() => jsonAnswer({ success: false, message: 'Analysis not found' }, 404));
    mount('?analysisId=missing');
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('dialog').textContent).toContain('Analysis not found');
    expect(store().analysisId).toBeNull();
  });

  it('with nothing at all goes home', () => {
    const { location } = mount('?from=selection');
    expect(address(location)).toBe('/home');
  });
});

describe('result page', () => {
  it('shows the translated summary, six of eight best colours, and the items, in English', () => {
    useLanguageStore.setState({ language: 'en' });
    usePersonalColorStore.setState({
      originalImage: PHOTO,
      analysisResult: { ...ANALYSIS, season: 'Deep FALL', fabric_textures: [] },
      analysisId: 'a1',
    });
    mount('?analysisId=a1&from=measure');
    expect(screen.getByTestId('pc-result-name').textContent).toBe('Autumn Warm Deep');
    expect([...screen.getByTestId('pc-tags').children].map((li) => li.textContent)).toEqual(['#Warm tone', '#Autumn Warm', '#Deep']);
    expect(screen.getByTestId('pc-best').querySelectorAll('li')).toHaveLength(6);
    expect(screen.getByTestId('pc-item-RECOMMEND_EYEWEAR').textContent).toContain('Brown Tortoise, Matte Gold');
    expect(screen.getByTestId('pc-item-RECOMMEND_MATERIAL').textContent).toContain('실크, 코튼, 울');
    expect(screen.getByTestId('pc-finish').textContent).toBe('Go Back');
  });

  it('without a picture disables the wide button, which then asks for a new photo', () => {
    usePersonalColorStore.setState({ analysisResult: ANALYSIS, analysisId: 'a1' });
    mount('');
    const button = screen.getByTestId<HTMLButtonElement>('pc-finish');
    expect(button.disabled).toBe(true);
    expect(button.textContent).toBe(RETAKE_NEEDED_TEXT);
  });

  it('home resets the record and goes home', () => {
    usePersonalColorStore.setState({ originalImage: PHOTO, analysisResult: ANALYSIS, analysisId: 'a1' });
    const { location } = mount('?analysisId=a1');
    fireEvent.click(screen.getByTestId('pc-home'));
    expect(address(location)).toBe('/home');
    expect(store().analysisId).toBeNull();
  });
});

describe('addresses', () => {
  it.each([
    ['?from=selection', '/selection', false],
    ['?from=measure&returnTo=%2Fresult%3FresultId%3Dr1', '/measure?returnTo=%2Fresult%3FresultId%3Dr1', false],
    ['?from=measure', '/measure', false],
    ['?from=result&resultId=r%201', '/result?resultId=r%201', false],
    ['?from=result', '/result', false],
    ['?from=result&resultId=r1&styleSuggestionUrl=https%3A%2F%2Fx%2Fs.png&previewMode=style', '/result?resultId=r1&styleSuggestionUrl=https%3A%2F%2Fx%2Fs.png&previewMode=style', false],
    ['?from=result&styleSuggestionUrl=s', '/result?styleSuggestionUrl=s', false],
    ['', '/camera?target=personal-color', true],
    ['?from=elsewhere', '/camera?target=personal-color', true],
  ])('back from %j leads to %s', (query, to, resetFirst) => {
    expect(backTarget(readParams(query))).toEqual({ to, resetFirst });
  });

  it('the result address keeps every entry parameter that is present, encoded', () => {
    const params = readParams('?from=result&resultId=r/1&styleSuggestionUrl=https%3A%2F%2Fx%2Fa%3Fb%3D1&previewMode=style');
    expect(resultAddress('a 1', params)).toBe(
      '/personal-color?analysisId=a%201&from=result&resultId=r%2F1&styleSuggestionUrl=https%3A%2F%2Fx%2Fa%3Fb%3D1&previewMode=style',
    );
  });

  it('back without "from" resets the record before the new photo', () => {
    usePersonalColorStore.setState({ originalImage: PHOTO, analysisResult: ANALYSIS, analysisId: 'a1' });
    const { location } = mount('?analysisId=a1');
    fireEvent.click(screen.getByTestId('pc-back'));
    expect(address(location)).toBe('/camera?target=personal-color');
    expect(store().originalImage).toBeNull();
  });
});

describe('waiting page texts', () => {
  it.each([
    [0, 'ko', '피부 톤 분석 중...'],
    [19.9, 'en', 'Analyzing skin tone...'],
    [20, 'ja', 'コントラストとアンダートーンを分析しています...'],
    [40, 'zh-CN', '正在进行 AI 色彩测试...'],
    [60, 'zh-TW', '正在確定個人色彩季節...'],
    [85, 'vi', 'Đang tạo đề xuất màu sắc...'],
    [92, 'th', 'กำลังสร้างคำแนะนำพาเลทสี...'],
    [50, 'fr', 'Running AI color draping...'],
  ])('at %d per cent in %s: %s', (progress, language, message) => {
    expect(stageMessage(progress, language)).toBe(message);
  });
});

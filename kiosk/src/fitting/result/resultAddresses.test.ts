import { describe, expect, it } from 'vitest';
import { measureAddress, personalColorTrip, readResultParams, resultAddressWith } from './resultAddresses';

const MODEL = 'https://cdn/pose.png';

describe('the personal-colour trip', () => {
  const trip = (over: Partial<Parameters<typeof personalColorTrip>[0]> = {}) =>
    personalColorTrip({
      modelPicture: MODEL,
      jobCode: 'JOB 1',
      styleSuggestionUrl: null,
      mode: 'result',
      held: { originalImage: null, analysisId: null, hasResult: false },
      ...over,
    });

  it.each([
    ['a new analysis of the model picture', {}, '/personal-color?from=result&resultId=JOB%201', MODEL],
    ['no job code', { jobCode: null }, '/personal-color?from=result', MODEL],
    [
      'a style suggestion on show, with the mode',
      { styleSuggestionUrl: 'https://cdn/l 1.png', mode: 'recommend' },
      '/personal-color?from=result&resultId=JOB%201&styleSuggestionUrl=https%3A%2F%2Fcdn%2Fl%201.png&previewMode=recommend',
      MODEL,
    ],
    [
      'the held analysis of this picture reopened',
      { held: { originalImage: MODEL, analysisId: 'a/7', hasResult: true } },
      '/personal-color?analysisId=a%2F7&from=result&resultId=JOB%201',
      null,
    ],
    [
      'this picture held without an analysis: analysed again, the picture kept',
      { held: { originalImage: MODEL, analysisId: null, hasResult: false } },
      '/personal-color?from=result&resultId=JOB%201',
      null,
    ],
    [
      'an analysis of another picture: this one replaces it',
      { held: { originalImage: 'https://cdn/other.png', analysisId: 'a7', hasResult: true } },
      '/personal-color?from=result&resultId=JOB%201',
      MODEL,
    ],
  ])('%s', (_case, over, address, newPicture) => {
    expect(trip(over)).toEqual({ address, newPicture });
  });
});

describe("the screen's own address", () => {
  it('goes to measurement with this address to come back to', () => {
    expect(measureAddress('resultId=J1&previewMode=top')).toBe('/measure?returnTo=%2Fresult%3FresultId%3DJ1%26previewMode%3Dtop');
    expect(measureAddress('')).toBe('/measure?returnTo=%2Fresult');
  });

  it('sets and removes parameters, keeping the others', () => {
    const search = 'resultId=J1&styleSuggestionUrl=https%3A%2F%2Fcdn%2Fl.png';
    expect(resultAddressWith(search, { previewMode: 'result' })).toBe(`/result?${search}&previewMode=result`);
    expect(resultAddressWith(search, { styleSuggestionUrl: null })).toBe('/result?resultId=J1');
    expect(resultAddressWith('', {})).toBe('/result');
    expect(readResultParams(search)).toEqual({ resultId: 'J1', styleSuggestionUrl: 'https://cdn/l.png', previewMode: null });
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../../frame/stores/authStore';
import { lookLayout, lookVariables, requestStyleLooks, STYLE_LOOKS } from './styleLooks';

const INPUTS = { garmentPicture: 'http://g/top.png', modelPicture: 'http://g/result.png', sessionId: 'J1' };
const look = (n: number) => ({ styleSuggestion: { success: true, resultImageUrl: `http://g/look${n}.jpg` } });

describe('the three looks', () => {
  beforeEach(() => useAuthStore.setState({ token: 'tok' }));
  afterEach(() => vi.restoreAllMocks());

  it('lays each look out as one full-body model panel, keys in order and without spaces', () => {
    expect(lookLayout(STYLE_LOOKS[1]!)).toBe(
      '{"feature":"STYLE_SUGGESTION","layout":{"rows":1,"columns":1,"gap":"small"},"panels":[{"id":"tryon-look-2","row":1,"column":1,"type":"MODEL_TRYON","settings":{"model":"auto","gender":"auto","styleMood":"streetwear","faceVisibility":"visible","framing":"full_body","background":"studio","pose":"natural","accessories":"moderate"}}]}',
    );
    expect(STYLE_LOOKS.map((l) => [l.panelId, l.styleMood, l.sessionSuffix])).toEqual([
      ['tryon-look-1', 'casual', '-look1'],
      ['tryon-look-2', 'streetwear', '-look2'],
      ['tryon-look-3', 'smart_casual', '-look3'],
    ]);
    expect(STYLE_LOOKS[2]!.instruction).toMatch(/^Look 3: Sophisticated, elegant smart-casual outfit styling\. .* no complex background scenery\.$/);
  });

  it('sends the garment, the model picture, the fixed settings and the look\'s session id; absent inputs are left out', () => {
    expect(lookVariables(STYLE_LOOKS[0]!, INPUTS)).toEqual({
      garmentImage: 'http://g/top.png',
      modelImage: 'http://g/result.png',
      layout: lookLayout(STYLE_LOOKS[0]!),
      customInstruction: STYLE_LOOKS[0]!.instruction,
      aspectRatio: '3:4',
      engine: 'v3.1',
      useWatermark: false,
      sessionId: 'J1-look1',
    });
    const bare = lookVariables(STYLE_LOOKS[2]!, { garmentPicture: 'http://g/top.png', modelPicture: '', sessionId: '' });
    expect(bare).not.toHaveProperty('modelImage');
    expect(bare).not.toHaveProperty('sessionId');
  });

  it.each([
    ['all three', [look(1), look(2), look(3)], ['http://g/look1.jpg', 'http://g/look2.jpg', 'http://g/look3.jpg']],
    ['only look 2', [new Error('Failed to fetch'), look(2), { styleSuggestion: { success: false, resultImageUrl: null } }], ['http://g/look2.jpg']],
    ['looks 1 and 3', [look(1), { styleSuggestion: { success: true, resultImageUrl: null } }, look(3)], ['http://g/look1.jpg', 'http://g/look3.jpg']],
    ['answers of nulls', [{ styleSuggestion: null }, null, { styleSuggestion: { success: null, resultImageUrl: 'http://g/x.jpg' } }], []],
  ])('%s: the pictures of the successful looks, in look order', async (_, answers, pictures) => {
    // Answers arrive in reverse order; the pictures keep the look order.
    const send = vi.fn((_name: string, variables: { sessionId?: string }, _options: { token: string }) => {
      const n = Number(variables.sessionId!.slice(-1)) - 1;
      const answer = answers[n];
      return new Promise((resolve, reject) => setTimeout(() => (answer instanceof Error ? reject(answer) : resolve(answer)), 30 - n * 10));
    });
    const outcome = await requestStyleLooks(INPUTS, undefined, send as never);
    expect(outcome.pictures).toEqual(pictures);
    expect(outcome.answers).toHaveLength(3);
    expect(send).toHaveBeenCalledTimes(3);
    expect(send.mock.calls.map((c) => c[2].token)).toEqual(['tok', 'tok', 'tok']);
  });
});

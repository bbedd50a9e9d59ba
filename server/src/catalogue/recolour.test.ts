import { describe, expect, it } from 'vitest';
import { recolourSvg } from './recolour.ts';

describe('recolourSvg', () => {
  it.each([
    ['the main colour itself', '#808080', '#204060'],
    ['the main colour in lower case', '#808080'.toLowerCase(), '#204060'],
    ['a darkening by 30 %', '#5A5A5A', '#172D44'],
    ['a lightening by 50 %', '#C0C0C0', '#90A0B0'],
  ])('redraws %s as the same shade of the new colour', (_name, found, expected) => {
    expect(recolourSvg(`<path fill="${found}"/>`, '#808080', '#204060')).toBe(`<path fill="${expected}"/>`);
  });

  it('leaves colours that are no shade of the main one, and short forms, as they are', () => {
    const svg = '<path fill="#C03020" stroke="#000"/><stop stop-color="#fff"/><rect fill="#10A040"/>';
    expect(recolourSvg(svg, '#808080', '#204060')).toBe(svg);
  });

  it('keeps the rest of the text byte for byte', () => {
    const svg = '<svg viewBox="0 0 600 800"><title>Tee #1</title><path d="M1 2" fill="#808080"/></svg>';
    expect(recolourSvg(svg, '#808080', '#204060')).toBe(svg.replace('#808080', '#204060'));
  });
});

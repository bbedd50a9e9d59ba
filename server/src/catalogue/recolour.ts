// Redrawing a garment picture in another colour. The pictures are flat SVG:
// the cloth is the garment's main colour, and its seams, folds and stitching
// are that colour darkened or lightened towards black or white. Each of
// those colours is mapped to the same darkening or lightening of the new
// colour; colours unrelated to the main one (outlines, shadows) stay.

type Rgb = [number, number, number];

const rgb = (hex: string): Rgb => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as Rgb;
const hex = (c: Rgb): string =>
  '#' + c.map((v) => Math.round(Math.min(255, Math.max(0, v))).toString(16).padStart(2, '0')).join('').toUpperCase();

/** `color` moved towards black (amount < 0) or white (amount > 0) by |amount|. */
function shade(color: Rgb, amount: number): Rgb {
  const target = amount < 0 ? 0 : 255;
  const t = Math.abs(amount);
  return color.map((v) => v + (target - v) * t) as Rgb;
}

/** The amount by which `color` is a shade of `base`, or undefined when it is not one (within rounding). */
function shadeAmount(base: Rgb, color: Rgb): number | undefined {
  for (const toward of [0, 255]) {
    // the channel furthest from the target gives the most precise amount
    const i = [0, 1, 2].reduce((a, b) => (Math.abs(toward - base[b]!) > Math.abs(toward - base[a]!) ? b : a));
    const span = toward - base[i]!;
    if (span === 0) continue;
    const t = (color[i]! - base[i]!) / span;
    if (t < 0 || t > 1) continue;
    const amount = toward === 0 ? -t : t;
    if (shade(base, amount).every((v, k) => Math.abs(v - color[k]!) <= 1.5)) return amount;
  }
  return undefined;
}

/** The SVG text with `from` and its shades redrawn as `to` and the same shades of it. */
export function recolourSvg(svg: string, from: string, to: string): string {
  const base = rgb(from);
  const target = rgb(to);
  return svg.replace(/#[0-9A-Fa-f]{6}\b/g, (found) => {
    const amount = shadeAmount(base, rgb(found));
    return amount === undefined ? found : hex(shade(target, amount));
  });
}

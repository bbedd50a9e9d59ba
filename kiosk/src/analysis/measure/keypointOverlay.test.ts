import { describe, expect, it } from 'vitest';
import { drawKeypointOverlay, keypointOverlay, OVERLAY_PINK } from './keypointOverlay';

// A person in a 1080 × 1920 photo, the way round the back end may give it:
// "left" and "right" swapped for the shoulders and the legs.
const KEYPOINTS = {
  shoulder: { left: [700, 400], right: [380, 400] },
  scapula: { left: [400, 450], right: [680, 450] },
  waist: { left: [420, 800], right: [660, 800] },
  hip: { left: [400, 960], right: [680, 960] },
  arm: { left: [[380, 400], [340, 650], [320, 900]], right: [[700, 400], [740, 650], [760, 900]] },
  leg: { left: [[600, 960], [610, 1350], [620, 1750]], right: [[480, 960], [470, 1350], [460, 1750]] },
};
const raw = (body: Record<string, unknown>, key = 'measure') =>
  JSON.stringify({ success: true, [key]: { image_size_px: { image_width_px: 1080, image_height_px: 1920 }, ...body } });
const RAW = raw({ keypoints_px: KEYPOINTS });

const round = (n: number) => Math.round(n * 1000) / 1000;
const pts = (line: { x: number; y: number }[]) => line.map(({ x, y }) => [round(x), round(y)]);

describe('keypoint overlay geometry', () => {
  it('1080 × 1920 over a 900 × 1150 box: the box is wider, scale 900/1080, no offset; sizes from the box width', () => {
    const g = keypointOverlay(RAW, { width: 900, height: 1150 })!;
    const s = 900 / 1080;
    expect(g).toMatchObject({ width: 900, height: 1150, lineWidth: 7.5 });
    expect(g.dotRadius).toBeCloseTo(900 / 65, 9);
    expect(g.innerRadius).toBeCloseTo((0.55 * 900) / 65, 9);
    const at = (x: number, y: number) => [round(x * s), round(y * s)];
    expect(g.lines.map(pts)).toEqual([
      [at(380, 400), at(700, 400)], // shoulders, smaller x first
      [at(380, 400), at(420, 800)], // left shoulder – left waist
      [at(420, 800), at(400, 960)], // left waist – left hip
      [at(700, 400), at(660, 800)],
      [at(660, 800), at(680, 960)],
      [at(400, 960), at(680, 960)], // hips
      [at(380, 400), at(340, 650), at(320, 900)], // left arm from the left shoulder
      [at(700, 400), at(740, 650), at(760, 900)],
      [at(400, 960), at(470, 1350), at(460, 1750)], // left leg (smaller mean x) from the left hip
      [at(680, 960), at(610, 1350), at(620, 1750)],
    ]);
    expect(pts(g.dots)).toEqual([
      at(340, 650), at(320, 900), at(740, 650), at(760, 900),
      at(470, 1350), at(460, 1750), at(610, 1350), at(620, 1750),
      at(380, 400), at(700, 400), at(420, 800), at(660, 800), at(400, 960), at(680, 960),
    ]);
  });

  it.each([
    // box, expected scale, expected horizontal offset, line width, dot radius
    ['a narrower box scales by height and centres', { width: 600, height: 1920 }, 1, -240, 5, 600 / 65],
    ['the same shape scales by height with no offset', { width: 540, height: 960 }, 0.5, 0, 4.5, 540 / 65],
    ['a small box keeps the least line width and dot size', { width: 270, height: 300 }, 0.25, 0, 3, 6],
  ])('%s', (_case, box, scale, offset, lineWidth, dotRadius) => {
    const g = keypointOverlay(RAW, box)!;
    expect(pts(g.lines[0])).toEqual([
      [round(380 * scale + offset), round(400 * scale)],
      [round(700 * scale + offset), round(400 * scale)],
    ]);
    expect(g.lineWidth).toBeCloseTo(lineWidth, 9);
    expect(g.dotRadius).toBeCloseTo(dotRadius, 9);
  });

  it('reads raw results stored under cm_result as well', () => {
    expect(keypointOverlay(raw({ keypoints_px: KEYPOINTS }, 'cm_result'), { width: 900, height: 1150 })?.lines).toHaveLength(10);
  });

  it.each([
    ['text that does not parse', '{"measure":'],
    ['no keypoints', raw({ keypoints_px: null })],
    ['no image size', JSON.stringify({ measure: { keypoints_px: KEYPOINTS } })],
    ['an image size of zero', JSON.stringify({ measure: { keypoints_px: KEYPOINTS, image_size_px: { image_width_px: 0, image_height_px: 1920 } } })],
    ['a JSON value that is not a record', '[1,2]'],
    ['nothing stored', null],
  ])('draws nothing for %s', (_case, text) => {
    expect(keypointOverlay(text, { width: 900, height: 1150 })).toBeNull();
  });

  it('leaves out the parts whose points are missing or unusable and draws the rest', () => {
    const partial = raw({
      keypoints_px: { ...KEYPOINTS, waist: { left: [420, 800], right: 'x' }, arm: { left: null, right: KEYPOINTS.arm.right }, leg: null },
    });
    const g = keypointOverlay(partial, { width: 1080, height: 1920 })!;
    expect(g.lines.map(pts)).toEqual([
      [[380, 400], [700, 400]],
      [[400, 960], [680, 960]],
      [[700, 400], [740, 650], [760, 900]],
    ]);
    expect(g.dots).toHaveLength(2 + 4);
  });
});

describe('drawing the overlay', () => {
  it('strokes each line in pink with round caps, then a white disc with a pink disc inside at each dot', () => {
    const calls: string[] = [];
    const state: Record<string, unknown> = {};
    const context = new Proxy(state, {
      get: (target, name: string) =>
        name in target ? target[name] : (...args: number[]) => calls.push(`${name}(${args.map((a) => Math.round(a)).join(',')})`),
      set: (target, name: string, value) => {
        target[name] = value;
        if (name === 'fillStyle') calls.push(`fill=${value}`);
        return true;
      },
    }) as unknown as CanvasRenderingContext2D;
    const g = keypointOverlay(RAW, { width: 1080, height: 1920 })!;
    drawKeypointOverlay(context, { ...g, lines: g.lines.slice(0, 1), dots: g.dots.slice(0, 1) });
    expect(state).toMatchObject({ strokeStyle: OVERLAY_PINK, lineWidth: 9, lineCap: 'round' });
    expect(calls).toEqual([
      'clearRect(0,0,1080,1920)',
      'beginPath()', 'moveTo(380,400)', 'lineTo(700,400)', 'stroke()',
      'fill=rgba(255, 255, 255, 0.95)', 'beginPath()', 'arc(340,650,17,0,6)', 'fill()',
      `fill=${OVERLAY_PINK}`, 'beginPath()', 'arc(340,650,9,0,6)', 'fill()',
    ]);
  });
});

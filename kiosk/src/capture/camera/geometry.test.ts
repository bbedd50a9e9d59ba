import { describe, expect, it } from 'vitest';
import { useCameraSettings } from './cameraSettings';
import { computeCaptureGeometry, previewStyle, type AspectRatio } from './geometry';

describe('computeCaptureGeometry', () => {
  it.each<[string, number, number, number, AspectRatio, { canvas: [number, number]; draw: [number, number] }]>([
    ['landscape frame turned upright: the whole frame', 1920, 1080, 270, '9:16', { canvas: [1080, 1920], draw: [1920, 1080] }],
    ['the other quarter turn', 1920, 1080, 90, '9:16', { canvas: [1080, 1920], draw: [1920, 1080] }],
    ['not turned: the middle 608 columns (607.5 rounded up)', 1920, 1080, 0, '9:16', { canvas: [608, 1080], draw: [1920, 1080] }],
    ['upside down, 3:4', 1920, 1080, 180, '3:4', { canvas: [810, 1080], draw: [1920, 1080] }],
    ['turned, 3:4: drawn at the photo width', 1920, 1080, 270, '3:4', { canvas: [1440, 1920], draw: [2560, 1440] }],
    ['no frame size yet, 9:16, turned', 0, 0, 270, '9:16', { canvas: [405, 720], draw: [227.8125, 405] }],
    ['no frame size yet, 3:4, not turned', 0, 0, 0, '3:4', { canvas: [720, 960], draw: [720, 960] }],
  ])('%s', (_name, width, height, rotation, aspect, { canvas, draw }) => {
    const g = computeCaptureGeometry(width, height, rotation, aspect);
    expect([g.canvasWidth, g.canvasHeight]).toEqual(canvas);
    expect([g.drawWidth, g.drawHeight]).toEqual(draw);
    expect([g.cropX, g.cropY, g.cropWidth, g.cropHeight]).toEqual([0, 0, width || 720, height || (aspect === '9:16' ? 1280 : 960)]);
  });

  it('takes 9:16 when no aspect is given', () => {
    expect(computeCaptureGeometry(1920, 1080, 0).canvasWidth).toBe(608);
  });
});

describe('the preview', () => {
  const container = { width: 1080, height: 1920 };
  it.each([
    ['fill, quarter turn: the turned container, covered', 270, true, { width: 1920, height: 1080, objectFit: 'cover' }],
    ['fill, not turned: the container, covered', 0, true, { width: 1080, height: 1920, objectFit: 'cover' }],
    ['fit, quarter turn: width is the container height', 90, false, { width: 1920, height: 'auto' }],
    ['fit, not turned: height is the container height', 180, false, { width: 'auto', height: 1920 }],
  ] as const)('%s', (_name, rotation, fill, box) => {
    expect(previewStyle(container, rotation, false, fill)).toMatchObject(box);
  });

  it('turns, then mirrors, as the still photo does', () => {
    expect(previewStyle(container, 270, true, true).transform).toBe('translate(-50%, -50%) scaleX(-1) rotate(270deg)');
    expect(previewStyle(container, 90, false, true).transform).toBe('translate(-50%, -50%) rotate(90deg)');
  });
});

describe('rotate', () => {
  it('steps 270 → 0 → 90 → 180 → 270', () => {
    useCameraSettings.setState({ rotation: 270 });
    const seen = [0, 1, 2, 3].map(() => {
      useCameraSettings.getState().rotate();
      return useCameraSettings.getState().rotation;
    });
    expect(seen).toEqual([0, 90, 180, 270]);
  });
});

import { describe, expect, it, vi } from 'vitest';
import { takeStillPhoto, type StillPhotoOptions } from './stillPhoto';

/** A canvas whose 2D context records the drawing calls. */
function recordingCanvas(
  withContext = true,
  blob: Blob | null = new Blob([new Uint8Array(1234)], { type: 'image/jpeg' }),
  blankDraws = 0,
) {
  const calls: unknown[][] = [];
  const record = (name: string) => (...args: unknown[]) => calls.push([name, ...args]);
  let draws = 0;
  const context = {
    translate: record('translate'),
    scale: record('scale'),
    rotate: record('rotate'),
    drawImage: (...args: unknown[]) => {
      draws++;
      calls.push(['drawImage', ...args]);
    },
    // The engine's occasional failed draw leaves every pixel transparent.
    getImageData: () => ({ data: new Uint8ClampedArray([0, 0, 0, draws <= blankDraws ? 0 : 255]) }),
  };
  // The canvas's size when it was encoded (it is given up afterwards).
  const encodedSize: number[] = [];
  const canvas = {
    width: 0,
    height: 0,
    getContext: () => (withContext ? context : null),
    toBlob: vi.fn((done: (b: Blob | null) => void, _type: string, _quality: number) => {
      encodedSize.push(canvas.width, canvas.height);
      done(blob);
    }),
  };
  return { canvas, calls, encodedSize };
}

const video = { videoWidth: 1920, videoHeight: 1080 } as HTMLVideoElement;
const options: StillPhotoOptions = { rotation: 270, isMirrored: true, aspectRatio: '9:16', highQuality: true };

function facilities(canvas: object, times = [100, 142.6]) {
  return {
    createCanvas: () => canvas as HTMLCanvasElement,
    now: () => times.shift() ?? 0,
    readAsDataUrl: async () => 'data:image/jpeg;base64,AAAA',
    nextFrame: async () => {},
  };
}

describe('takeStillPhoto', () => {
  it('draws the whole frame with the preview turn and mirror into a 1080 × 1920 JPEG', async () => {
    const { canvas, calls, encodedSize } = recordingCanvas();
    const photo = await takeStillPhoto(video, options, facilities(canvas));
    expect(photo).toEqual({ dataUrl: 'data:image/jpeg;base64,AAAA', width: 1080, height: 1920, encodedBytes: 1234, encodeDurationMs: 43 });
    expect(encodedSize).toEqual([1080, 1920]);
    // The canvas's pixels are given up once the photo is encoded.
    expect([canvas.width, canvas.height]).toEqual([0, 0]);
    expect(calls).toEqual([
      ['translate', 540, 960],
      ['scale', -1, 1],
      ['rotate', (3 * Math.PI) / 2],
      ['drawImage', video, 0, 0, 1920, 1080, -960, -540, 1920, 1080],
    ]);
  });

  it.each([
    [true, 1.0],
    [false, 0.95],
  ])('high quality %s encodes at %s', async (highQuality, quality) => {
    const { canvas } = recordingCanvas();
    await takeStillPhoto(video, { ...options, highQuality, isMirrored: false }, facilities(canvas));
    expect(canvas.toBlob).toHaveBeenCalledWith(expect.any(Function), 'image/jpeg', quality);
  });

  it('draws again on the next frame when a draw left the canvas empty, and gives up after four', async () => {
    const retried = recordingCanvas(true, undefined, 2);
    expect(await takeStillPhoto(video, options, facilities(retried.canvas))).not.toBeNull();
    expect(retried.calls.filter(([name]) => name === 'drawImage')).toHaveLength(3);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const hopeless = recordingCanvas(true, undefined, 99);
    expect(await takeStillPhoto(video, options, facilities(hopeless.canvas))).toBeNull();
    expect(hopeless.canvas.toBlob).not.toHaveBeenCalled();
    expect([hopeless.canvas.width, hopeless.canvas.height]).toEqual([0, 0]);
    warn.mockRestore();
  });

  it.each([
    ['no video', null, recordingCanvas().canvas],
    ['no 2D context', video, recordingCanvas(false).canvas],
    ['the encoder yields nothing', video, recordingCanvas(true, null).canvas],
  ])('gives nothing with %s', async (_name, source, canvas) => {
    expect(await takeStillPhoto(source, options, facilities(canvas))).toBeNull();
  });
});

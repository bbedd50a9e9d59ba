// WebKitGTK sometimes draws a camera video onto a canvas as nothing at all
// (every pixel transparent), about one draw in ten. A frame that was really
// drawn is opaque everywhere, even a black one, so a few sampled points tell
// the two apart without reading the whole picture back.

const SAMPLE_POINTS: readonly [number, number][] = [
  [0.5, 0.5], [0.25, 0.25], [0.75, 0.25], [0.25, 0.75], [0.75, 0.75],
];

/** Whether the last draw onto this `width` x `height` canvas left it fully transparent. */
export function drewNothing(context: CanvasRenderingContext2D, width: number, height: number): boolean {
  return SAMPLE_POINTS.every(([fx, fy]) => {
    const x = Math.min(width - 1, Math.floor(width * fx));
    const y = Math.min(height - 1, Math.floor(height * fy));
    return context.getImageData(x, y, 1, 1).data[3] === 0;
  });
}

/** Whether RGBA pixels read from a canvas are all transparent at the sampled points. */
export function pixelsBlank(pixels: ArrayLike<number>, width: number, height: number): boolean {
  return SAMPLE_POINTS.every(([fx, fy]) => {
    const x = Math.min(width - 1, Math.floor(width * fx));
    const y = Math.min(height - 1, Math.floor(height * fy));
    return pixels[(y * width + x) * 4 + 3] === 0;
  });
}

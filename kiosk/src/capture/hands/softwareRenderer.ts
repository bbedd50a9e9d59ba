// What draws WebGL here: a real graphics chip, or a software rasteriser that
// only imitates one. The landmarker's GPU delegate on a software rasteriser
// is many times slower than its CPU delegate (here about 1.5 s a frame
// against 60-80 ms), so it is not worth trying.

/** Renderer names of the software rasterisers (Chromium's, Mesa's two, Windows' fallback). */
const SOFTWARE_RENDERER = /swiftshader|llvmpipe|softpipe|software|microsoft basic render/i;
/**
 * Names that tell nothing of the hardware: WebKit gives "Apple GPU" on every
 * platform (a software rasteriser included), and "WebKit WebGL" is the plain
 * name engines give when they hide the real one.
 */
const UNIDENTIFIED_RENDERER = /^\s*(apple gpu|webkit webgl)?\s*$/i;

export function isSoftwareRenderer(renderer: string): boolean {
  return SOFTWARE_RENDERER.test(renderer);
}

/**
 * Why the GPU delegate is not tried on this renderer, or null when it is a
 * real graphics chip. A renderer that does not say what it is counts as
 * software: a wrong guess of GPU costs seconds a frame, of CPU some ten
 * milliseconds.
 */
export function gpuSkipReason(renderer: string): string | null {
  if (isSoftwareRenderer(renderer)) return `software rendering (${renderer})`;
  if (UNIDENTIFIED_RENDERER.test(renderer)) return `renderer not identified (${renderer || 'no name'}), taken for software rendering`;
  return null;
}

type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;
type GL = WebGLRenderingContext | WebGL2RenderingContext;

/**
 * The WebGL renderer of a canvas made by `newCanvas` (the unmasked name when
 * the engine gives it, else the plain one), or null when there is no WebGL at
 * all. The context is given back at once.
 */
export function webglRenderer(newCanvas: () => AnyCanvas): string | null {
  let gl: GL | null = null;
  try {
    const canvas = newCanvas();
    gl = (canvas.getContext('webgl2') ?? canvas.getContext('webgl')) as GL | null;
  } catch {
    return null;
  }
  if (!gl) return null;
  try {
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const unmasked = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : null;
    const renderer = typeof unmasked === 'string' && unmasked !== '' ? unmasked : gl.getParameter(gl.RENDERER);
    return typeof renderer === 'string' ? renderer : '';
  } catch {
    return '';
  } finally {
    loseContext(gl);
  }
}

/** Gives a WebGL context's drawing buffers and textures back at once. */
function loseContext(gl: GL | null): void {
  try {
    gl?.getExtension('WEBGL_lose_context')?.loseContext();
  } catch {
    // nothing held
  }
}

/**
 * Gives back the WebGL context a library made on `canvas`, and the canvas's
 * pixels: the engine otherwise keeps both until it collects the canvas, long
 * after the landmarker drawing through it is closed.
 */
export function releaseWebglCanvas(canvas: AnyCanvas): void {
  try {
    loseContext((canvas.getContext('webgl2') ?? canvas.getContext('webgl')) as GL | null);
  } catch {
    // no context to give back
  }
  canvas.width = 0;
  canvas.height = 0;
}

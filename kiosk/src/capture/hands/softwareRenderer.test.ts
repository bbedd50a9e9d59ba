import { describe, expect, it } from 'vitest';
import { gpuSkipReason, webglRenderer } from './softwareRenderer';

describe('gpuSkipReason', () => {
  const software = (name: string) => `software rendering (${name})`;
  const unknown = (name: string) => `renderer not identified (${name}), taken for software rendering`;
  it.each([
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', software],
    ['Google SwiftShader', software],
    ['llvmpipe (LLVM 15.0.6, 256 bits)', software],
    ['softpipe', software],
    ['Software Rasterizer', software],
    ['ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0)', software],
    ['Apple GPU', unknown],
    ['WebKit WebGL', unknown],
    ['', () => unknown('no name')],
    ['ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)', null],
    ['ANGLE (Intel, Intel(R) UHD Graphics 620 Direct3D11 vs_5_0 ps_5_0, D3D11)', null],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', null],
    ['AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)', null],
    ['ANGLE (Apple, ANGLE Metal Renderer: Apple M1, Unspecified Version)', null],
  ])('%j', (renderer, reason) => {
    expect(gpuSkipReason(renderer)).toBe(reason === null ? null : reason(renderer));
  });
});

describe('webglRenderer', () => {
  const UNMASKED = 0x9246;
  const RENDERER = 0x1f01;
  const canvas = (gl: object | null, { only = 'webgl2' } = {}) => () =>
    ({ getContext: (type: string) => (type === only ? gl : null) }) as unknown as OffscreenCanvas;
  const gl = (unmasked: string | null, plain: string) => {
    let lost = false;
    return {
      RENDERER,
      getExtension: (name: string) =>
        name === 'WEBGL_debug_renderer_info' && unmasked !== null
          ? { UNMASKED_RENDERER_WEBGL: UNMASKED }
          : name === 'WEBGL_lose_context'
            ? { loseContext: () => (lost = true) }
            : null,
      getParameter: (p: number) => (p === UNMASKED ? unmasked : p === RENDERER ? plain : null),
      lost: () => lost,
    };
  };

  it('gives the unmasked renderer, else the plain one, and gives the context back', () => {
    const withInfo = gl('llvmpipe (LLVM 15.0.6, 256 bits)', 'WebKit WebGL');
    expect(webglRenderer(canvas(withInfo))).toBe('llvmpipe (LLVM 15.0.6, 256 bits)');
    expect(withInfo.lost()).toBe(true);
    expect(webglRenderer(canvas(gl(null, 'Mesa Intel(R) UHD Graphics 620'), { only: 'webgl' }))).toBe('Mesa Intel(R) UHD Graphics 620');
  });

  it.each([
    ['the canvas has no WebGL', canvas(null)],
    ['the canvas cannot be made', () => { throw new Error('OffscreenCanvas is not defined'); }],
    ['asking for a context throws', () => ({ getContext: () => { throw new Error('lost'); } }) as unknown as OffscreenCanvas],
  ])('is null when %s', (_name, newCanvas) => {
    expect(webglRenderer(newCanvas)).toBeNull();
  });
});

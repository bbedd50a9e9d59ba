// The waiting animation's stages: three pulsing dots, then the first loader
// (at half opacity), the second loader, and at last the advertising loop.

/** Progress (per cent) from which each stage after the dots is shown. */
export const WAITING_LAYER_FROM = { loader1: 15, loader2: 40, video: 60 } as const;
/** The advertising loop is made ready a little before it shows, so that it fades in playing. */
export const AD_VIDEO_READY_FROM = 50;

export type WaitingLayer = 'dots' | 'loader1' | 'loader2' | 'video';

/** The stage of the waiting animation at `progress`. */
export function waitingLayer(progress: number): WaitingLayer {
  if (progress >= WAITING_LAYER_FROM.video) return 'video';
  if (progress >= WAITING_LAYER_FROM.loader2) return 'loader2';
  return progress >= WAITING_LAYER_FROM.loader1 ? 'loader1' : 'dots';
}

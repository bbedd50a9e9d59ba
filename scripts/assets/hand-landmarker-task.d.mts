// Types for the kiosk build, which runs the bundle builder.
export const defaultHandsDir: string;
export function buildHandLandmarkerTask(handsDir?: string): Uint8Array;
export function packedAssetRange(loaderSource: string, fileName: string): { start: number; end: number };
export function addModelMetadata(model: Uint8Array, metadata: Uint8Array): Uint8Array;

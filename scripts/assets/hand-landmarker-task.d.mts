// Types for the kiosk build, which runs the bundle builder.
export const defaultHandsDir: string;
export function buildHandLandmarkerTask(handsDir?: string): Uint8Array;

// Reference style suggestion: a deterministic stand-in for an AI stylist.
//
// How it decides:
//   - The look is the panel's `styleMood` in the `layout` JSON text when it is
//     one of "casual", "streetwear", "smart_casual"; else the "-look1/2/3" ending
//     of the session id; else "casual".
//   - Each look is a studio variant of the model picture: the result picture of
//     the fitting the session id names ("<job code>-lookN") when it has one, else
//     the model picture given, else the garment picture:
//       casual        warm beige background  #EFE6DA, slightly warmer tint
//       streetwear    cool grey background   #D5DAE1, more contrast, less colour
//       smart_casual  deep navy background   #27324A, cooler, a little darker
//     The picture (upright, fitted inside the canvas with a 6 % margin, tinted as
//     above) is centred on a 3:4 canvas (or the requested aspect ratio) of
//     768 px width (1080 px with highQuality) filled with the look's background.
//   - With a garment picture besides the model picture, the garment is shown as
//     a swatch of 22 % width at the lower right corner.
//   - The result is a JPEG (quality 88).
import sharp, { type OverlayOptions } from 'sharp';
import { openPicture } from '../pictureLimit.ts';

export const LOOKS = ['casual', 'streetwear', 'smart_casual'] as const;
export type Look = (typeof LOOKS)[number];

interface LookStyle {
  background: { r: number; g: number; b: number };
  tint: { brightness: number; saturation: number; hue: number };
  contrast: number;
}

const STYLES: Record<Look, LookStyle> = {
  casual: { background: { r: 0xef, g: 0xe6, b: 0xda }, tint: { brightness: 1.03, saturation: 1.08, hue: -6 }, contrast: 1 },
  streetwear: { background: { r: 0xd5, g: 0xda, b: 0xe1 }, tint: { brightness: 1, saturation: 0.8, hue: 0 }, contrast: 1.12 },
  smart_casual: { background: { r: 0x27, g: 0x32, b: 0x4a }, tint: { brightness: 0.96, saturation: 0.95, hue: 8 }, contrast: 1.04 },
};

/** The look asked for by the layout text or the session id. */
export function chooseLook(layout: string | null | undefined, sessionId: string | null | undefined): Look {
  if (layout) {
    try {
      const parsed = JSON.parse(layout) as { panels?: { settings?: { styleMood?: unknown } }[] };
      const mood = parsed?.panels?.[0]?.settings?.styleMood;
      if (typeof mood === 'string' && (LOOKS as readonly string[]).includes(mood)) return mood as Look;
    } catch {
      // An unreadable layout falls back to the session id.
    }
  }
  const n = sessionId ? /-look([123])$/.exec(sessionId)?.[1] : undefined;
  return n ? LOOKS[Number(n) - 1]! : 'casual';
}

/** "3:4" → 4/3 (height per width); anything unreadable or extreme gives 4/3. */
export function aspectOf(text: string | null | undefined): number {
  const match = text ? /^(\d{1,2}):(\d{1,2})$/.exec(text) : null;
  const ratio = match ? Number(match[2]) / Number(match[1]) : NaN;
  return Number.isFinite(ratio) && ratio >= 0.5 && ratio <= 2 ? ratio : 4 / 3;
}

export interface StyleInput {
  model: Buffer;
  garment?: Buffer | null;
  look: Look;
  aspect: number;
  highQuality?: boolean;
}

export async function styleVariant(input: StyleInput): Promise<{ picture: Buffer; width: number; height: number }> {
  const style = STYLES[input.look];
  const width = input.highQuality ? 1080 : 768;
  const height = Math.round(width * input.aspect);
  const inner = { width: Math.round(width * 0.88), height: Math.round(height * 0.88) };
  const person = await openPicture(input.model)
    .rotate()
    .resize({ ...inner, fit: 'inside' })
    .modulate(style.tint)
    .linear(style.contrast, 128 * (1 - style.contrast))
    .removeAlpha()
    .png()
    .toBuffer({ resolveWithObject: true });
  const layers: OverlayOptions[] = [
    {
      input: person.data,
      left: Math.round((width - person.info.width) / 2),
      top: Math.round((height - person.info.height) / 2),
    },
  ];
  if (input.garment) {
    const side = Math.round(width * 0.22);
    const swatch = await openPicture(input.garment)
      .rotate()
      .resize({ width: side, height: side, fit: 'contain', background: { r: 255, g: 255, b: 255, alpha: 1 } })
      .flatten({ background: '#ffffff' })
      .png()
      .toBuffer();
    layers.push({ input: swatch, left: width - side - Math.round(width * 0.04), top: height - side - Math.round(width * 0.04) });
  }
  const picture = await sharp({ create: { width, height, channels: 3, background: style.background } })
    .composite(layers)
    .jpeg({ quality: 88 })
    .toBuffer();
  return { picture, width, height };
}

// Reference try-on: a deterministic stand-in for an AI try-on model.
//
// How it decides:
//   - The model picture (role POSE) is the canvas, turned upright (EXIF) and
//     fitted inside 768 × 1024 pixels (1080 × 1440 with highQuality), never enlarged.
//   - Each garment picture is fitted inside a box of the canvas given by its
//     role, as fractions of the canvas (left, top, width, height):
//       TOP        0.27, 0.17, 0.46, 0.36  (tucked: height 0.30)
//       BOTTOM     0.31, 0.47, 0.38, 0.43
//       ACCESSORY  a 0.16 × 0.16 box in the corners, in list order:
//                  top right, top left, bottom right, bottom left
//     centred in its box, and laid on at 92 % opacity.
//   - With a body chest circumference and a top's flat chest width, the top's box
//     is widened or narrowed by (2 × chestFlatCm) / chest, held within 0.85-1.25,
//     so a larger size looks looser.
//   - Order: "tucked" lays the top first and the bottom over it; otherwise the
//     bottom goes first and the top over it; accessories last.
//   - The result is a JPEG (quality 88).
// The same inputs always give the same picture.
import sharp, { type OverlayOptions } from 'sharp';
import { openPicture } from '../pictureLimit.ts';

export type GarmentRole = 'TOP' | 'BOTTOM' | 'ACCESSORY';

export interface TryOnInput {
  model: Buffer;
  garments: { role: GarmentRole; picture: Buffer }[];
  topStyle?: 'tucked' | 'untucked' | null;
  highQuality?: boolean;
  /** Body chest circumference, cm. */
  chestCm?: number | null;
  /** The top's chest width laid flat, cm. */
  topChestFlatCm?: number | null;
}

type Box = { left: number; top: number; width: number; height: number };

const CORNERS: [number, number][] = [
  [0.8, 0.04],
  [0.04, 0.04],
  [0.8, 0.8],
  [0.04, 0.8],
];

function boxFor(role: GarmentRole, index: number, input: TryOnInput): Box {
  if (role === 'TOP') {
    let width = 0.46;
    if (input.chestCm && input.topChestFlatCm && input.chestCm > 0 && input.topChestFlatCm > 0) {
      width *= Math.min(1.25, Math.max(0.85, (2 * input.topChestFlatCm) / input.chestCm));
    }
    return { left: 0.5 - width / 2, top: 0.17, width, height: input.topStyle === 'tucked' ? 0.3 : 0.36 };
  }
  if (role === 'BOTTOM') return { left: 0.31, top: 0.47, width: 0.38, height: 0.43 };
  const [left, top] = CORNERS[index % CORNERS.length]!;
  return { left, top, width: 0.16, height: 0.16 };
}

export async function tryOn(input: TryOnInput): Promise<Buffer> {
  const [maxW, maxH] = input.highQuality ? [1080, 1440] : [768, 1024];
  const canvas = await openPicture(input.model)
    .rotate()
    .resize({ width: maxW, height: maxH, fit: 'inside', withoutEnlargement: true })
    .removeAlpha()
    .png()
    .toBuffer({ resolveWithObject: true });
  const W = canvas.info.width;
  const H = canvas.info.height;

  const tops = input.garments.filter((g) => g.role === 'TOP');
  const bottoms = input.garments.filter((g) => g.role === 'BOTTOM');
  const accessories = input.garments.filter((g) => g.role === 'ACCESSORY');
  const ordered = [
    ...(input.topStyle === 'tucked' ? [...tops, ...bottoms] : [...bottoms, ...tops]),
    ...accessories,
  ];

  const layers: OverlayOptions[] = [];
  let accessoryIndex = 0;
  for (const garment of ordered) {
    const box = boxFor(garment.role, garment.role === 'ACCESSORY' ? accessoryIndex++ : 0, input);
    const width = Math.max(1, Math.round(box.width * W));
    const height = Math.max(1, Math.round(box.height * H));
    const piece = await openPicture(garment.picture)
      .rotate()
      .resize({ width, height, fit: 'inside' })
      .ensureAlpha()
      .png()
      .toBuffer({ resolveWithObject: true });
    // 92 % opacity: scale the alpha channel.
    const faded = await sharp(piece.data)
      .composite([
        {
          input: Buffer.from([0, 0, 0, Math.round(0.92 * 255)]),
          raw: { width: 1, height: 1, channels: 4 },
          tile: true,
          blend: 'dest-in',
        },
      ])
      .png()
      .toBuffer();
    const left = Math.round(box.left * W + (width - piece.info.width) / 2);
    const top = Math.round(box.top * H + (height - piece.info.height) / 2);
    layers.push({ input: faded, left: Math.max(0, left), top: Math.max(0, top) });
  }
  return sharp(canvas.data).composite(layers).jpeg({ quality: 88 }).toBuffer();
}

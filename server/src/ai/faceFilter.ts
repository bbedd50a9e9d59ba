// Reference face filter ("photo smoothing"): a deterministic stand-in for an
// AI face retouching model.
//
// How it decides: the whole picture is smoothed, not only faces. A copy that is
// median-filtered (3 px, keeps edges) and then blurred (sigma 1.2) is laid over
// the original at 55 % opacity, and the blend is brightened by 3 %. The picture
// keeps its size (turned upright by its EXIF orientation) and is returned as a
// JPEG (quality 90).
import sharp from 'sharp';
import { openPicture } from '../pictureLimit.ts';

export async function smoothPicture(picture: Buffer): Promise<{ picture: Buffer; width: number; height: number }> {
  const base = await openPicture(picture).rotate().removeAlpha().png().toBuffer({ resolveWithObject: true });
  const smooth = await sharp(base.data).median(3).blur(1.2).ensureAlpha(0.55).png().toBuffer();
  const out = await sharp(base.data)
    .composite([{ input: smooth }])
    .modulate({ brightness: 1.03 })
    .jpeg({ quality: 90 })
    .toBuffer({ resolveWithObject: true });
  return { picture: out.data, width: out.info.width, height: out.info.height };
}

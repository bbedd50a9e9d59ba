// The catalogue's sample models are drawings, not photos: a face detector
// finds no face in most of them, yet the colour their skin is painted in is
// known exactly. A sample model's picture, named by its address in our file
// store, is analysed from that colour.
import { SEED_POSES } from '../catalogue/seed.ts';
import { seedImageKey } from '../catalogue/store.ts';

const PAINTED_SKIN = new Map(SEED_POSES.map((pose) => [seedImageKey(pose.id), pose.art.skin]));

/** The skin colour (hex) of the sample model whose picture is stored under `key`, else null. */
export function sampleModelSkin(key: string | undefined): string | null {
  return (key && PAINTED_SKIN.get(key)) || null;
}

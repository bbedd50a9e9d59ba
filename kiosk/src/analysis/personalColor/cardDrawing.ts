// Turning the printable card into a PNG, in one drawing.
//
// The card's text and shapes are drawn by `html-to-image` through an SVG
// picture; its pictures (logos, photo) are not. The kiosk window's web engine
// loads pictures inside such an SVG only after it has drawn the SVG once, so a
// first drawing comes out without them. The card is therefore drawn from a
// stand-in whose pictures keep their boxes but are hidden and empty, and the
// card's own pictures, decoded beforehand, are painted onto that drawing at
// their places, cropped as the page crops them.

import { toCanvas } from 'html-to-image';

/** Pause before drawing, so that the card's pictures have been laid out. */
export const DRAW_DELAY_MS = 500;
/** The card is drawn at twice its size: 2,160 pixels wide. */
export const CARD_PIXEL_RATIO = 2;
/** Stands in for any picture of the card that fails to load: one transparent pixel. */
export const ONE_PIXEL =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
export const NO_CARD_DATA = 'toPng returned invalid canvas data';

export const DRAW_OPTIONS = {
  pixelRatio: CARD_PIXEL_RATIO,
  backgroundColor: '#ffffff',
  skipFonts: true,
  imagePlaceholder: ONE_PIXEL,
} as const;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A picture of the card and where it goes, in design pixels from the card's corner. */
interface Placed {
  picture: HTMLImageElement;
  box: Box;
  fit: string;
  position: string;
  /** The box it is cut to (its own, or a smaller frame around it) and that box's corner radius. */
  clip: Box & { radius: number };
}

function boxIn(element: Element, origin: DOMRect): Box {
  const r = element.getBoundingClientRect();
  return { x: r.left - origin.left, y: r.top - origin.top, width: r.width, height: r.height };
}

/** The picture decoded, or false when it cannot be (it is then left out: the placeholder's one transparent pixel). */
async function decoded(picture: HTMLImageElement): Promise<boolean> {
  try {
    await picture.decode();
    return picture.naturalWidth > 0 && picture.naturalHeight > 0;
  } catch {
    return false;
  }
}

/** Where each of the card's decoded pictures goes. */
function placePictures(card: HTMLElement, pictures: HTMLImageElement[]): Placed[] {
  const origin = card.getBoundingClientRect();
  return pictures.map((picture) => {
    const style = getComputedStyle(picture);
    const box = boxIn(picture, origin);
    let clip = { ...box, radius: parseFloat(style.borderTopLeftRadius) || 0 };
    for (let up = picture.parentElement; up && up !== card; up = up.parentElement) {
      const around = getComputedStyle(up);
      if (around.overflow !== 'visible') {
        clip = { ...boxIn(up, origin), radius: parseFloat(around.borderTopLeftRadius) || 0 };
        break;
      }
    }
    return { picture, box, fit: style.objectFit, position: style.objectPosition, clip };
  });
}

/** Offset of a picture of `size` in a box of `room` along one axis, for one term of `object-position`. */
function offset(term: string | undefined, room: number, size: number): number {
  if (!term) return (room - size) / 2;
  if (term.endsWith('%')) return ((room - size) * parseFloat(term)) / 100;
  return parseFloat(term) || 0;
}

/** The rectangle the picture is drawn into, following `object-fit` and `object-position`. */
export function fittedRect(natural: { width: number; height: number }, placed: Pick<Placed, 'box' | 'fit' | 'position'>): Box {
  const { box } = placed;
  const contain = Math.min(box.width / natural.width, box.height / natural.height);
  const cover = Math.max(box.width / natural.width, box.height / natural.height);
  const scale =
    placed.fit === 'cover' ? cover
    : placed.fit === 'contain' ? contain
    : placed.fit === 'none' ? 1
    : placed.fit === 'scale-down' ? Math.min(1, contain)
    : null;
  if (scale === null) return box; // fill
  const width = natural.width * scale;
  const height = natural.height * scale;
  const [horizontal, vertical] = placed.position.split(/\s+/);
  return { x: box.x + offset(horizontal, box.width, width), y: box.y + offset(vertical, box.height, height), width, height };
}

function paint(context: CanvasRenderingContext2D, placed: Placed) {
  const { picture, clip } = placed;
  const rect = fittedRect({ width: picture.naturalWidth, height: picture.naturalHeight }, placed);
  context.save();
  context.beginPath();
  if (clip.radius > 0 && typeof context.roundRect === 'function') context.roundRect(clip.x, clip.y, clip.width, clip.height, clip.radius);
  else context.rect(clip.x, clip.y, clip.width, clip.height);
  context.clip();
  context.drawImage(picture, rect.x, rect.y, rect.width, rect.height);
  context.restore();
}

/**
 * A copy of the card beside it, laid out alike, whose pictures keep their
 * boxes but are hidden and hold no picture data.
 */
function standIn(card: HTMLElement): HTMLElement {
  const copy = card.cloneNode(true) as HTMLElement;
  copy.removeAttribute('data-testid');
  copy.setAttribute('aria-hidden', 'true');
  const originals = card.querySelectorAll('img');
  copy.querySelectorAll('img').forEach((picture, index) => {
    const { width, height } = originals[index]!.getBoundingClientRect();
    picture.removeAttribute('srcset');
    picture.src = ONE_PIXEL;
    picture.style.width = `${width}px`;
    picture.style.height = `${height}px`;
    picture.style.visibility = 'hidden';
  });
  card.after(copy);
  return copy;
}

/** The card element as a PNG data URL; fails with `NO_CARD_DATA` when the drawing holds no picture. */
export async function drawCard(card: HTMLElement): Promise<string> {
  const pictures = Array.from(card.querySelectorAll('img'));
  const [, , usable] = await Promise.all([wait(DRAW_DELAY_MS), document.fonts?.ready, Promise.all(pictures.map(decoded))]);
  const placed = placePictures(card, pictures).filter((_, index) => usable[index]);
  const copy = standIn(card);
  let canvas: HTMLCanvasElement;
  try {
    canvas = await toCanvas(copy, DRAW_OPTIONS);
  } finally {
    copy.remove();
  }
  const context = canvas.getContext('2d');
  if (context) {
    context.setTransform(CARD_PIXEL_RATIO, 0, 0, CARD_PIXEL_RATIO, 0, 0);
    context.imageSmoothingQuality = 'high';
    for (const picture of placed) paint(context, picture);
  }
  const png = canvas.toDataURL('image/png');
  if (!/^data:image\/png;base64,./.test(png)) throw new Error(NO_CARD_DATA);
  return png;
}

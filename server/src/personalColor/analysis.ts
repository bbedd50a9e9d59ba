// Rule-based personal colour analysis: a deterministic stand-in for a
// trained model. The same picture always gives the same answer.
//
// 1. Skin sampling. A face detector (BlazeFace, see ../ai/vision.ts) finds
//    the face; a picture without one has no analysis. The face box is cut
//    from the upright picture, flattened onto white and scaled to fit
//    FACE_SIZE × FACE_SIZE, and only its two cheeks are sampled: from 15 % to
//    38 % and from 62 % to 85 % of the box's width, 45 % to 72 % of its
//    height (below the eyes, beside the nose, above the mouth). A cheek pixel
//    counts as skin when its YCbCr chroma lies in the usual skin cluster
//    (Cb 77–127, Cr 133–173; independent of lightness, so light and dark skin
//    are found alike) and its luma is between 40 and 245 (no deep shadows, no
//    blown highlights), which leaves out hair, glasses and background caught
//    in the box. At least a quarter of the cheek pixels, and no fewer than
//    16, must be skin; otherwise there is no analysis.
// 2. Skin colour. Skin pixels are converted to CIELAB (sRGB, D65). The
//    darkest and lightest 10 % by L* are dropped (shadow and shine) and the
//    rest averaged: L* (value), a* (red–green), b* (yellow–blue).
// 3. Undertone from the hue angle h = atan2(b*, a*): h ≥ 55° leans yellow
//    (warm, 웜톤), below leans pink (cool, 쿨톤).
// 4. Season from undertone and value: warm and L* ≥ 70 spring, warm and
//    darker autumn; cool and L* ≥ 70 summer, cool and darker winter.
// 5. Sub-type from value and chroma C = √(a*² + b*²):
//      spring  C ≥ 27 bright (브라이트), else light (라이트)
//      summer  L* ≥ 80 light (라이트), else mute (뮤트)
//      autumn  L* < 55 deep (딥), else mute (뮤트)
//      winter  C ≥ 22 bright (브라이트), else deep (딥)
// A sample model of the catalogue is a drawing (see sampleModels.ts): its
// painted skin colour stands for steps 1 and 2.
// 6. Palettes and suggestions are fixed per season. Texts are Korean, made
//    of the colour and material terms the kiosk translates.
import { openPicture } from '../pictureLimit.ts';
import { detect } from '../ai/vision.ts';

export type Season = 'spring' | 'summer' | 'autumn' | 'winter';

export interface Swatch {
  hex: string;
  name: string;
}

export interface PersonalColorResult {
  result_name: string;
  season: Season;
  season_name: string;
  pccs_tone: string;
  base_tone: string;
  best_colors: Swatch[];
  basic_colors: Swatch[];
  worst_colors: Swatch[];
  glasses_frames: string[];
  jewelry_colors: string[];
  fabric_textures: string[];
  style_curation: { shoes: { name: string } };
  skin_tone: { hex: string; L: number; a: number; b: number; hue: number; chroma: number };
}

export class NoSkinError extends Error {
  constructor(message = 'No skin tone found in the picture; use a photo that shows the face') {
    super(message);
  }
}

/** The picture shows no face: reported to the shopper like a picture without skin. */
export class NoFaceError extends NoSkinError {
  constructor() {
    super('No face found in the picture; use a photo that shows the face');
  }
}

export const RULE = {
  faceSize: 96,
  cheeks: [
    { left: 0.15, right: 0.38 },
    { left: 0.62, right: 0.85 },
  ],
  cheekTop: 0.45,
  cheekBottom: 0.72,
  minSkinShare: 0.25,
  minSkinPixels: 16,
  trim: 0.1,
  warmHueDeg: 55,
  lightL: 70,
  springBrightChroma: 27,
  summerLightL: 80,
  autumnDeepL: 55,
  winterBrightChroma: 22,
} as const;

// --- colour conversion ------------------------------------------------------

const toLinear = (c: number) => {
  const v = c / 255;
  return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
};
const LINEAR = Array.from({ length: 256 }, (_, i) => toLinear(i));
const labF = (t: number) => (t > 216 / 24389 ? Math.cbrt(t) : ((24389 / 27) * t + 16) / 116);

/** sRGB (0–255) to CIELAB under D65. */
export function rgbToLab(r: number, g: number, b: number): [number, number, number] {
  const R = LINEAR[r]!, G = LINEAR[g]!, B = LINEAR[b]!;
  const x = (0.4124564 * R + 0.3575761 * G + 0.1804375 * B) / 0.95047;
  const y = 0.2126729 * R + 0.7151522 * G + 0.072175 * B;
  const z = (0.0193339 * R + 0.119192 * G + 0.9503041 * B) / 1.08883;
  const fx = labF(x), fy = labF(y), fz = labF(z);
  return [116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)];
}

/** CIELAB (D65) back to an sRGB hex colour, clamped to the gamut. */
export function labToHex(L: number, a: number, b: number): string {
  const fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  const inv = (t: number) => (t ** 3 > 216 / 24389 ? t ** 3 : (116 * t - 16) / (24389 / 27));
  const x = inv(fx) * 0.95047, y = inv(fy), z = inv(fz) * 1.08883;
  const lin = [
    3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
    -0.969266 * x + 1.8760108 * y + 0.041556 * z,
    0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
  ];
  return (
    '#' +
    lin
      .map((v) => {
        const c = v <= 0.0031308 ? 12.92 * v : 1.055 * v ** (1 / 2.4) - 0.055;
        return Math.round(Math.min(1, Math.max(0, c)) * 255).toString(16).padStart(2, '0');
      })
      .join('')
      .toUpperCase()
  );
}

const isSkin = (r: number, g: number, b: number) => {
  const y = 0.299 * r + 0.587 * g + 0.114 * b;
  const cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
  const cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
  return y >= 40 && y <= 245 && cb >= 77 && cb <= 127 && cr >= 133 && cr <= 173;
};

// --- palettes ----------------------------------------------------------------

const sw = (name: string, hex: string): Swatch => ({ name, hex });

interface SeasonProfile {
  name: string;
  base: string;
  best: Swatch[];
  basic: Swatch[];
  worst: Swatch[];
  glasses: string[];
  jewelry: string[];
  fabrics: string[];
  shoes: string;
}

const SEASONS: Record<Season, SeasonProfile> = {
  spring: {
    name: '봄 웜톤',
    base: '웜톤',
    best: [
      sw('크림 아이보리', '#FFF1D6'), sw('라이트 골드', '#F2CF73'), sw('브라이트 레드', '#F2665A'),
      sw('샌드 베이지', '#E6CBA0'), sw('라이트 올리브 그린', '#B5C46A'), sw('브라이트 시안', '#2EC4BE'),
      sw('라이트 브라운', '#C69C6D'), sw('라이트 로즈 핑크', '#F5A7A0'),
    ],
    basic: [sw('화이트', '#FAF6EE'), sw('웜 그레이', '#A39A8C'), sw('라이트 네이비', '#4A6A9A')],
    worst: [sw('블랙', '#111111'), sw('다크 차콜', '#333538'), sw('딥 퍼플', '#4B2A5E')],
    glasses: ['매트 골드 메탈', '브라운 톨토이즈 아세테이트'],
    jewelry: ['골드', '로즈골드'],
    fabrics: ['코튼', '린넨', '실크'],
    shoes: '샌드 베이지 또는 크림 아이보리 컬러의 스웨이드 로퍼',
  },
  summer: {
    name: '여름 쿨톤',
    base: '쿨톤',
    best: [
      sw('로즈 핑크', '#E7A1B0'), sw('소프트 로즈 핑크', '#F0C1CB'), sw('라이트 로열 블루', '#8FB3E0'),
      sw('쿨 그레이', '#A7ADB4'), sw('소프트 화이트', '#F5F5F2'), sw('라이트 퍼플', '#C4B3DC'),
      sw('라이트 시안', '#9ED8DB'), sw('소프트 네이비', '#5B6F95'),
    ],
    basic: [sw('네이비', '#2F3E5C'), sw('그레이', '#8E9399'), sw('실버', '#C0C4C8')],
    worst: [sw('골드', '#D4A437'), sw('새들 브라운', '#8B4513'), sw('올리브 그린', '#6B6B2E')],
    glasses: ['무광 실버 메탈', '쿨 그레이 아세테이트'],
    jewelry: ['실버', '화이트 골드'],
    fabrics: ['실크', '린넨', '코튼'],
    shoes: '쿨 그레이 또는 화이트 컬러의 매끄러운 가죽 스니커즈',
  },
  autumn: {
    name: '가을 웜톤',
    base: '웜톤',
    best: [
      sw('올리브 그린', '#6B7031'), sw('새들 브라운', '#8B4513'), sw('골드', '#C99A2E'),
      sw('샌드 베이지', '#D8BE94'), sw('코코아', '#7B5A44'), sw('토프', '#8B7D6B'),
      sw('다크 초콜릿', '#4A2C1D'), sw('딥 레드', '#8E2A22'),
    ],
    basic: [sw('크림 아이보리', '#F6EAD2'), sw('웜 그레이', '#8F8579'), sw('브라운', '#7A5230')],
    worst: [sw('퓨어 화이트', '#FFFFFF'), sw('마젠타', '#D0208F'), sw('쿨 그레이', '#B7BDC6')],
    glasses: ['브라운 톨토이즈', '매트 골드'],
    jewelry: ['매트 골드', '브라운'],
    fabrics: ['스웨이드', '울', '캐시미어'],
    shoes: '새들 브라운 또는 다크 브라운 컬러의 스웨이드 부츠',
  },
  winter: {
    name: '겨울 쿨톤',
    base: '쿨톤',
    best: [
      sw('블랙', '#0D0D0D'), sw('퓨어 화이트', '#FFFFFF'), sw('로열 블루', '#1F4FBF'),
      sw('트루 레드', '#C8102E'), sw('딥 퍼플', '#4E2A84'), sw('마젠타', '#C2187A'),
      sw('네이비', '#1B2A4A'), sw('시안', '#00A6C8'),
    ],
    basic: [sw('다크 차콜', '#2F3136'), sw('쿨 그레이', '#9AA0A8'), sw('실버', '#C0C4CA')],
    worst: [sw('샌드 베이지', '#D8BE94'), sw('올리브 그린', '#7A7A3A'), sw('코코아', '#8B6A55')],
    glasses: ['블랙 아세테이트', '실버 메탈'],
    jewelry: ['실버', '플래티넘'],
    fabrics: ['새틴', '울', '실크'],
    shoes: '블랙 또는 네이비 컬러의 매끄러운 가죽 더비',
  },
};

const SUBTYPE_NAMES: Record<Season, string> = { spring: '봄 웜', summer: '여름 쿨', autumn: '가을 웜', winter: '겨울 쿨' };

/** The season and tone word of a skin colour (rules 3 to 5). */
export function classify(L: number, a: number, b: number): { season: Season; tone: string } {
  const hue = (Math.atan2(b, a) * 180) / Math.PI;
  const chroma = Math.hypot(a, b);
  const warm = hue >= RULE.warmHueDeg;
  const light = L >= RULE.lightL;
  if (warm && light) return { season: 'spring', tone: chroma >= RULE.springBrightChroma ? '브라이트' : '라이트' };
  if (warm) return { season: 'autumn', tone: L < RULE.autumnDeepL ? '딥' : '뮤트' };
  if (light) return { season: 'summer', tone: L >= RULE.summerLightL ? '라이트' : '뮤트' };
  return { season: 'winter', tone: chroma >= RULE.winterBrightChroma ? '브라이트' : '딥' };
}

const round1 = (v: number) => Math.round(v * 10) / 10;

/** Measures the skin colour of the face in a picture (rules 1 and 2). */
export async function measureSkin(picture: Buffer): Promise<{ L: number; a: number; b: number }> {
  const { face } = await detect(picture, { face: true, body: false });
  if (!face) throw new NoFaceError();
  const { data, info } = await openPicture(picture)
    .rotate()
    .extract({
      left: Math.floor(face.x),
      top: Math.floor(face.y),
      width: Math.max(1, Math.floor(face.width)),
      height: Math.max(1, Math.floor(face.height)),
    })
    .flatten({ background: '#ffffff' })
    .resize({ width: RULE.faceSize, height: RULE.faceSize, fit: 'inside' })
    .removeAlpha()
    .toColourspace('srgb')
    .raw()
    .toBuffer({ resolveWithObject: true });
  const labs: [number, number, number][] = [];
  let sampled = 0;
  const top = Math.floor(info.height * RULE.cheekTop);
  const bottom = Math.ceil(info.height * RULE.cheekBottom);
  for (const cheek of RULE.cheeks) {
    const left = Math.floor(info.width * cheek.left);
    const right = Math.ceil(info.width * cheek.right);
    for (let y = top; y < bottom; y++) {
      for (let x = left; x < right; x++) {
        const i = (y * info.width + x) * info.channels;
        const r = data[i]!, g = data[i + 1]!, b = data[i + 2]!;
        sampled++;
        if (isSkin(r, g, b)) labs.push(rgbToLab(r, g, b));
      }
    }
  }
  if (labs.length < RULE.minSkinPixels || labs.length < sampled * RULE.minSkinShare) throw new NoSkinError();
  labs.sort((x, y) => x[0] - y[0]);
  const cut = Math.floor(labs.length * RULE.trim);
  const kept = labs.slice(cut, labs.length - cut);
  const sum = kept.reduce((s, p) => [s[0] + p[0], s[1] + p[1], s[2] + p[2]], [0, 0, 0]);
  return { L: sum[0] / kept.length, a: sum[1] / kept.length, b: sum[2] / kept.length };
}

/** The analysis of a skin colour. */
export function resultFor(skin: { L: number; a: number; b: number }): PersonalColorResult {
  const { season, tone } = classify(skin.L, skin.a, skin.b);
  const profile = SEASONS[season];
  return {
    result_name: `${SUBTYPE_NAMES[season]} ${tone}`,
    season,
    season_name: profile.name,
    pccs_tone: tone,
    base_tone: profile.base,
    best_colors: profile.best,
    basic_colors: profile.basic,
    worst_colors: profile.worst,
    glasses_frames: profile.glasses,
    jewelry_colors: profile.jewelry,
    fabric_textures: profile.fabrics,
    style_curation: { shoes: { name: profile.shoes } },
    skin_tone: {
      hex: labToHex(skin.L, skin.a, skin.b),
      L: round1(skin.L),
      a: round1(skin.a),
      b: round1(skin.b),
      hue: round1((Math.atan2(skin.b, skin.a) * 180) / Math.PI),
      chroma: round1(Math.hypot(skin.a, skin.b)),
    },
  };
}

/** The CIELAB colour of a hex colour ("#RRGGBB"). */
export function hexToLab(hex: string): { L: number; a: number; b: number } {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
  const [L, a, bb] = rgbToLab(r, g, b);
  return { L, a, b: bb };
}

/**
 * The analysis of a picture: of the skin of the face found in it, or, for a
 * drawing whose skin colour is known (`paintedSkin`), of that colour.
 */
export async function analysePicture(picture: Buffer, paintedSkin: string | null = null): Promise<PersonalColorResult> {
  return resultFor(paintedSkin ? hexToLab(paintedSkin) : await measureSkin(picture));
}

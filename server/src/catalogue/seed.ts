/**
 * Seed catalogue loaded into an empty database on the first start: store
 * garments (tops, bottoms, accessories) and model poses, with size tables and
 * the picture each one is drawn as (server/assets, made by
 * scripts/assets/draw-garments.mjs, which reads `art` from this module).
 *
 * Everything here is plain literal data or computed from literals, so two
 * loads always give the same catalogue.
 */

/** Catalogue categories as the GraphQL documents name them. */
export const CATEGORIES = ['TOP', 'BOTTOM', 'ACCESSORY', 'POSE'] as const;
export type Category = (typeof CATEGORIES)[number];

/**
 * Subcategory names. The kiosk labels each one through the dictionary key
 * made by `subcategoryKey` (T-Shirt -> SUBCATEGORY_T_SHIRT), so these must stay
 * spelled exactly like this.
 */
export const SUBCATEGORIES_BY_CATEGORY = {
  TOP: ['T-Shirt', 'Shirt', 'Knit', 'Sweater', 'Sweatshirt', 'Hoodie', 'Sleeveless'],
  BOTTOM: ['Pants', 'Shorts', 'Skirt', 'Jeans'],
  ACCESSORY: ['Shoes', 'Bag', 'Hat', 'Watch', 'Necklace', 'Bracelet', 'Glasses', 'Earrings'],
} as const;
export type TopSubcategory = (typeof SUBCATEGORIES_BY_CATEGORY.TOP)[number];
export type BottomSubcategory = (typeof SUBCATEGORIES_BY_CATEGORY.BOTTOM)[number];
export type AccessorySubcategory = (typeof SUBCATEGORIES_BY_CATEGORY.ACCESSORY)[number];
export type Subcategory = TopSubcategory | BottomSubcategory | AccessorySubcategory;
export const SUBCATEGORIES: readonly Subcategory[] = [
  ...SUBCATEGORIES_BY_CATEGORY.TOP,
  ...SUBCATEGORIES_BY_CATEGORY.BOTTOM,
  ...SUBCATEGORIES_BY_CATEGORY.ACCESSORY,
];

/** The kiosk's dictionary key for a subcategory name. */
export function subcategoryKey(name: string): string {
  return 'SUBCATEGORY_' + name.replace(/[^A-Za-z0-9]+/g, '_').toUpperCase();
}

export const GENDERS = ['FEMALE', 'MALE'] as const;
export type Gender = (typeof GENDERS)[number];
const UNISEX: Gender[] = ['FEMALE', 'MALE'];

export const OCCASIONS = ['DAILY', 'DATE', 'FORMAL', 'SPORT', 'WORK', 'PARTY'] as const;
export type Occasion = (typeof OCCASIONS)[number];

/** Size labels in the order the kiosk shows them; FREE is one-size and off the ladder. */
export const SIZE_LADDER = ['XS', 'S', 'M', 'L', 'XL', '2XL'] as const;
export type LadderSize = (typeof SIZE_LADDER)[number];
export type SizeLabel = LadderSize | 'FREE';

/**
 * One size of a top, in cm. Both namings are filled so that any reader finds
 * its own: circumference style (`cloth_length` …) and flat-lay style
 * (`lengthCm` …, chest measured flat, i.e. half the circumference).
 * A sleeveless top has a sleeve of 0.
 */
export interface TopSizeEntry {
  cloth_length: number;
  shoulder_width: number;
  chest_circumference: number;
  sleeve_length: number;
  lengthCm: number;
  shoulderCm: number;
  chestFlatCm: number;
  sleeveCm: number;
}

/** One size of a bottom, in cm; flat-lay style also gives thigh and hem widths. */
export interface BottomSizeEntry {
  cloth_length: number;
  waist_circumference: number;
  hip_circumference: number;
  pantLengthCm: number;
  waistFlatCm: number;
  hipFlatCm: number;
  thighFlatCm: number;
  hemFlatCm: number;
}

/** Outer dimensions of an accessory, in cm (shoes: one shoe of the middle size). */
export interface AccessoryDimensions {
  widthCm: number;
  heightCm: number;
  depthCm?: number;
}

export type SizeTable<E> = Partial<Record<SizeLabel, E>>;

/**
 * Tops and bottoms usually carry a size table. A table may give each measure
 * in both namings or in one of them only (as tables imported from different
 * sources do); one-off pieces such as showroom samples have no table at all.
 */
export interface TopDetail {
  fit: Fit;
  material: string;
  sizes?: SizeTable<Partial<TopSizeEntry>>;
}
export interface BottomDetail {
  fit: Fit;
  material: string;
  rise?: 'low' | 'mid' | 'high';
  sizes?: SizeTable<Partial<BottomSizeEntry>>;
}
/**
 * Accessories carry a one-size table only: the kiosk skips FREE when it
 * recommends sizes, so a bag or a watch never gets clothing-size advice.
 * Shoes list their real sizes (mm) separately.
 */
export interface AccessoryDetail {
  material: string;
  sizes: { FREE: AccessoryDimensions };
  shoeSizesMm?: number[];
}
export interface PoseDetail {
  heightCm: number;
  pose: PoseKind;
}

export type Fit = 'slim' | 'regular' | 'relaxed' | 'oversized';
export type PoseKind = 'relaxed' | 'hand-on-hip' | 'a-pose';

export type Pattern = 'solid' | 'stripes' | 'check' | 'print' | 'denim';

/** How the picture is drawn; read only by the picture generator. */
export interface GarmentArt {
  shape: string;
  /** Main colour (#rrggbb). */
  base: string;
  /** Second colour: stripes, checks, print, stitching, lenses, strap… */
  trim?: string;
  pattern?: Pattern;
}
export interface PoseArt {
  shape: 'figure';
  build: 'female' | 'male';
  pose: PoseKind;
  skin: string;
  hair: string;
  /** Colour of the neutral base layer the model wears. */
  base: string;
}

export interface ItemMetadata {
  /** English product name, for non-Korean screens and the admin pages. */
  nameEn: string;
  brand: string;
  /** Colour name as the store writes it, in Korean and English, and its swatch. */
  color: string;
  colorEn: string;
  colorHex: string;
  /** One line shown under "Features" on the kiosk's product panel. */
  features: string;
  featuresEn: string;
}

interface ItemBase {
  /** Stable catalogue id; also the picture's file name without ".svg". */
  id: string;
  /** Product code shown on the kiosk. */
  closetId: string;
  /** Product name in Korean, as on the shop floor. */
  closetName: string;
  genders: Gender[];
  occasions: Occasion[];
  /** Picture path relative to server/assets, e.g. "garments/tshirt-01.svg". */
  image: string;
  /**
   * A colourway shares the picture of the garment it is cut like: the picture
   * is drawn in colour `from` and shown redrawn in colour `to`.
   */
  recolour?: { from: string; to: string };
}

export interface TopItem extends ItemBase {
  category: 'TOP';
  subcategory: TopSubcategory;
  price: number;
  detail: TopDetail;
  metadata: ItemMetadata;
  art: GarmentArt;
}
export interface BottomItem extends ItemBase {
  category: 'BOTTOM';
  subcategory: BottomSubcategory;
  price: number;
  detail: BottomDetail;
  metadata: ItemMetadata;
  art: GarmentArt;
}
export interface AccessoryItem extends ItemBase {
  category: 'ACCESSORY';
  subcategory: AccessorySubcategory;
  price: number;
  detail: AccessoryDetail;
  metadata: ItemMetadata;
  art: GarmentArt;
}
export interface PoseItem extends ItemBase {
  category: 'POSE';
  subcategory: null;
  price: null;
  detail: PoseDetail;
  metadata: { nameEn: string; features: string; featuresEn: string };
  art: PoseArt;
}
/**
 * Outerwear: a category newer than the kiosks in the field. The top picker
 * lists it with the tops (see `LISTED_WITH`); a kiosk that does not know the
 * category skips these items.
 */
export interface OuterItem extends ItemBase {
  category: 'OUTER';
  subcategory: string;
  price: number;
  detail: TopDetail;
  metadata: ItemMetadata;
  art: GarmentArt;
}
export type GarmentItem = TopItem | BottomItem | AccessoryItem;
export type SeedItem = GarmentItem | PoseItem | OuterItem;
/** Categories stored in the catalogue: the four the GraphQL documents name, and outerwear. */
export type StoredCategory = Category | 'OUTER';

/** The stored categories each requested category lists. */
export const LISTED_WITH: Record<Category, readonly StoredCategory[]> = {
  TOP: ['TOP', 'OUTER'],
  BOTTOM: ['BOTTOM'],
  ACCESSORY: ['ACCESSORY'],
  POSE: ['POSE'],
};

// ---------------------------------------------------------------------------
// size tables

const half = (v: number): number => Math.round(v * 2) / 2;

/** Sizes from `from` to `to` on the ladder, inclusive. */
function range(from: LadderSize, to: LadderSize): LadderSize[] {
  return SIZE_LADDER.slice(SIZE_LADDER.indexOf(from), SIZE_LADDER.indexOf(to) + 1);
}

type TopMeasures = [length: number, shoulder: number, chest: number, sleeve: number];
type BottomMeasures = [length: number, waist: number, hip: number, thighFlat: number, hemFlat: number];

function topEntry([length, shoulder, chest, sleeve]: TopMeasures): TopSizeEntry {
  return {
    cloth_length: length,
    shoulder_width: shoulder,
    chest_circumference: chest,
    sleeve_length: sleeve,
    lengthCm: length,
    shoulderCm: shoulder,
    chestFlatCm: chest / 2,
    sleeveCm: sleeve,
  };
}

function bottomEntry([length, waist, hip, thigh, hem]: BottomMeasures): BottomSizeEntry {
  return {
    cloth_length: length,
    waist_circumference: waist,
    hip_circumference: hip,
    pantLengthCm: length,
    waistFlatCm: waist / 2,
    hipFlatCm: hip / 2,
    thighFlatCm: thigh,
    hemFlatCm: hem,
  };
}

/** Grades a size table from its M row (or its nearest row) by a fixed step per size. */
function grade<M extends number[], E>(
  sizes: LadderSize[],
  m: M,
  step: M,
  entry: (values: M) => E,
): SizeTable<E> {
  const mIndex = SIZE_LADDER.indexOf('M');
  const table: SizeTable<E> = {};
  for (const size of sizes) {
    const n = SIZE_LADDER.indexOf(size) - mIndex;
    table[size] = entry(m.map((v, i) => half(v + n * step[i]!)) as M);
  }
  return table;
}

const SHORT_SLEEVE_STEP: TopMeasures = [1.5, 1.5, 4, 0.5];
const LONG_SLEEVE_STEP: TopMeasures = [1.5, 1.5, 4, 1];
const SLEEVELESS_STEP: TopMeasures = [1.5, 1, 4, 0];
const BOTTOM_STEP: BottomMeasures = [1, 4, 4, 1, 0.5];
const SHORTS_STEP: BottomMeasures = [0.5, 4, 4, 1, 1];

const topSizes = (sizes: LadderSize[], m: TopMeasures, step = LONG_SLEEVE_STEP) => grade(sizes, m, step, topEntry);
const bottomSizes = (sizes: LadderSize[], m: BottomMeasures, step = BOTTOM_STEP) =>
  grade(sizes, m, step, bottomEntry);
const freeTop = (m: TopMeasures): SizeTable<TopSizeEntry> => ({ FREE: topEntry(m) });

const WOMEN = range('XS', 'L');
const MEN = range('S', '2XL');
const ALL = range('S', 'XL');

// ---------------------------------------------------------------------------
// item builders

interface Common {
  id: string;
  code: string;
  ko: string;
  en: string;
  genders: Gender[];
  occasions: Occasion[];
  price: number;
  brand?: string;
  color: [ko: string, en: string, hex: string];
  features: [ko: string, en: string];
  material: string;
  art: Omit<GarmentArt, 'base'>;
}

function meta(c: Common): ItemMetadata {
  return {
    nameEn: c.en,
    brand: c.brand ?? 'QuorVane',
    color: c.color[0],
    colorEn: c.color[1],
    colorHex: c.color[2],
    features: c.features[0],
    featuresEn: c.features[1],
  };
}

function base(c: Common) {
  return {
    id: c.id,
    closetId: c.code,
    closetName: c.ko,
    genders: c.genders,
    occasions: c.occasions,
    image: `garments/${c.id}.svg`,
    price: c.price,
    metadata: meta(c),
    art: { ...c.art, base: c.color[2] },
  };
}

function top(
  subcategory: TopSubcategory,
  c: Common & { fit: Fit; sizes: SizeTable<TopSizeEntry> },
): TopItem {
  return { ...base(c), category: 'TOP', subcategory, detail: { fit: c.fit, material: c.material, sizes: c.sizes } };
}

function bottom(
  subcategory: BottomSubcategory,
  c: Common & { fit: Fit; rise?: BottomDetail['rise']; sizes: SizeTable<BottomSizeEntry> },
): BottomItem {
  const detail: BottomDetail = { fit: c.fit, material: c.material, sizes: c.sizes };
  if (c.rise) detail.rise = c.rise;
  return { ...base(c), category: 'BOTTOM', subcategory, detail };
}

function accessory(
  subcategory: AccessorySubcategory,
  c: Common & { dims: AccessoryDimensions; shoeSizesMm?: number[] },
): AccessoryItem {
  const detail: AccessoryDetail = { material: c.material, sizes: { FREE: c.dims } };
  if (c.shoeSizesMm) detail.shoeSizesMm = c.shoeSizesMm;
  return { ...base(c), category: 'ACCESSORY', subcategory, detail };
}

const shoeSizes = (from: number, to: number): number[] => {
  const out: number[] = [];
  for (let mm = from; mm <= to; mm += 5) out.push(mm);
  return out;
};

// ---------------------------------------------------------------------------
// tops

const TOPS: TopItem[] = [
  top('T-Shirt', {
    id: 'tshirt-01', code: 'QV-TS-2501', ko: '오버핏 코튼 반팔 티셔츠', en: 'Oversized Cotton Tee',
    genders: UNISEX, occasions: ['DAILY', 'SPORT'], price: 29000,
    color: ['화이트', 'White', '#F4F2EE'], features: ['면 100% · 드롭 숄더 · 탄탄한 20수 원단', '100% cotton · dropped shoulder · midweight jersey'],
    material: '면 100%', fit: 'oversized', art: { shape: 'tee-oversized' },
    sizes: topSizes(ALL, [72, 54, 116, 23], SHORT_SLEEVE_STEP),
  }),
  top('T-Shirt', {
    id: 'tshirt-02', code: 'QV-TS-2502', ko: '스트라이프 보트넥 긴팔 티셔츠', en: 'Striped Boat-neck Long-sleeve Tee',
    genders: ['FEMALE'], occasions: ['DAILY', 'DATE'], price: 35000,
    color: ['네이비 스트라이프', 'Navy stripe', '#1F2A44'], features: ['보트넥 · 마린 스트라이프 · 사계절용', 'Boat neck · marine stripes · all-season'],
    material: '면 95%, 스판덱스 5%', fit: 'regular', art: { shape: 'tee-long-boat', pattern: 'stripes', trim: '#F4F1EA' },
    sizes: topSizes(WOMEN, [60, 38, 92, 56]),
  }),
  top('T-Shirt', {
    id: 'tshirt-03', code: 'QV-TS-2503', ko: '그래픽 프린트 반팔 티셔츠', en: 'Graphic Print Tee',
    genders: ['MALE'], occasions: ['DAILY', 'PARTY'], price: 32000,
    color: ['블랙', 'Black', '#232326'], features: ['앞면 그래픽 프린트 · 레귤러 핏', 'Front graphic print · regular fit'],
    material: '면 100%', fit: 'regular', art: { shape: 'tee', pattern: 'print', trim: '#F28C38' },
    sizes: topSizes(MEN, [70, 48, 106, 22], SHORT_SLEEVE_STEP),
  }),
  top('T-Shirt', {
    id: 'tshirt-04', code: 'QV-TS-2504', ko: '슬림 크롭 반팔 티셔츠', en: 'Slim Cropped Tee',
    genders: ['FEMALE'], occasions: ['DAILY', 'DATE', 'PARTY'], price: 25000,
    color: ['라벤더', 'Lavender', '#C9B6E4'], features: ['크롭 기장 · 슬림 핏 · 신축성 좋은 골지', 'Cropped length · slim fit · stretchy rib'],
    material: '면 92%, 스판덱스 8%', fit: 'slim', art: { shape: 'tee-crop' },
    sizes: topSizes(WOMEN, [48, 36, 84, 16], SHORT_SLEEVE_STEP),
  }),
  top('T-Shirt', {
    id: 'tshirt-05', code: 'QV-TS-2505', ko: '드라이핏 트레이닝 티셔츠', en: 'Dry-fit Training Tee',
    brand: 'QuorVane Active', genders: ['MALE'], occasions: ['SPORT'], price: 39000,
    color: ['코발트 블루', 'Cobalt blue', '#2D5BD7'], features: ['흡습속건 · 메쉬 옆판 · 반사 로고', 'Quick-dry · mesh side panels · reflective logo'],
    material: '폴리에스터 100%', fit: 'regular', art: { shape: 'tee-sport', trim: '#1B2F6B' },
    sizes: topSizes(MEN, [71, 46, 104, 21], SHORT_SLEEVE_STEP),
  }),
  top('Shirt', {
    id: 'shirt-01', code: 'QV-SH-2501', ko: '옥스포드 버튼다운 셔츠', en: 'Oxford Button-down Shirt',
    genders: ['MALE'], occasions: ['WORK', 'FORMAL', 'DAILY'], price: 49000,
    color: ['스카이 블루', 'Sky blue', '#A9C8E8'], features: ['버튼다운 칼라 · 가슴 포켓 · 옥스포드 원단', 'Button-down collar · chest pocket · oxford cloth'],
    material: '면 100%', fit: 'regular', art: { shape: 'shirt' },
    sizes: topSizes(MEN, [76, 47, 108, 62]),
  }),
  top('Shirt', {
    id: 'shirt-02', code: 'QV-SH-2502', ko: '새틴 블라우스 셔츠', en: 'Satin Blouse Shirt',
    genders: ['FEMALE'], occasions: ['WORK', 'DATE', 'FORMAL'], price: 59000,
    color: ['아이보리', 'Ivory', '#F3EBDD'], features: ['은은한 광택 · 히든 버튼 · 소프트 칼라', 'Soft sheen · hidden placket · soft collar'],
    material: '폴리에스터 100%', fit: 'relaxed', art: { shape: 'blouse' },
    sizes: topSizes(WOMEN, [64, 39, 96, 58]),
  }),
  top('Shirt', {
    id: 'shirt-03', code: 'QV-SH-2503', ko: '깅엄 체크 셔츠', en: 'Gingham Check Shirt',
    genders: UNISEX, occasions: ['DAILY', 'DATE'], price: 45000,
    color: ['레드 체크', 'Red check', '#C8383B'], features: ['깅엄 체크 · 라운드 밑단 · 단독 또는 아우터로', 'Gingham check · curved hem · wear alone or open'],
    material: '면 100%', fit: 'regular', art: { shape: 'shirt', pattern: 'check', trim: '#FFFFFF' },
    sizes: topSizes(ALL, [74, 47, 110, 60]),
  }),
  top('Shirt', {
    id: 'shirt-04', code: 'QV-SH-2504', ko: '린넨 반팔 셔츠', en: 'Linen Short-sleeve Shirt',
    genders: ['MALE'], occasions: ['DAILY', 'DATE'], price: 42000,
    color: ['세이지 그린', 'Sage green', '#A7B89A'], features: ['린넨 혼방 · 오픈 칼라 · 시원한 여름용', 'Linen blend · open collar · cool for summer'],
    material: '린넨 55%, 면 45%', fit: 'relaxed', art: { shape: 'shirt-short' },
    sizes: topSizes(ALL, [72, 47, 112, 24], SHORT_SLEEVE_STEP),
  }),
  top('Knit', {
    id: 'knit-01', code: 'QV-KN-2501', ko: '케이블 니트 카디건', en: 'Cable-knit Cardigan',
    genders: ['FEMALE'], occasions: ['DAILY', 'DATE', 'WORK'], price: 69000,
    color: ['크림', 'Cream', '#EFE3C8'], features: ['케이블 조직 · 자개 단추 · 브이넥', 'Cable stitch · shell buttons · V-neck'],
    material: '아크릴 60%, 울 25%, 나일론 15%', fit: 'regular', art: { shape: 'cardigan', trim: '#E2D3B2' },
    sizes: topSizes(WOMEN, [58, 38, 96, 57]),
  }),
  top('Knit', {
    id: 'knit-02', code: 'QV-KN-2502', ko: '라운드넥 울 니트', en: 'Crew-neck Wool Knit',
    genders: ['MALE'], occasions: ['DAILY', 'WORK'], price: 79000,
    color: ['차콜', 'Charcoal', '#44474D'], features: ['울 혼방 · 촘촘한 게이지 · 립 밑단', 'Wool blend · fine gauge · ribbed hem'],
    material: '울 50%, 아크릴 50%', fit: 'regular', art: { shape: 'knit' },
    sizes: topSizes(range('S', 'XL'), [68, 47, 108, 61]),
  }),
  top('Knit', {
    id: 'knit-03', code: 'QV-KN-2503', ko: '루즈핏 니트 베스트', en: 'Loose-fit Knit Vest',
    genders: UNISEX, occasions: ['DAILY', 'WORK'], price: 45000,
    color: ['베이지', 'Beige', '#D8C3A5'], features: ['프리사이즈 · 브이넥 · 셔츠 레이어드용', 'One size · V-neck · made for layering over shirts'],
    material: '아크릴 70%, 울 30%', fit: 'oversized', art: { shape: 'knit-vest' },
    sizes: freeTop([64, 42, 110, 0]),
  }),
  top('Sweater', {
    id: 'sweater-01', code: 'QV-SW-2501', ko: '터틀넥 스웨터', en: 'Turtleneck Sweater',
    genders: ['FEMALE'], occasions: ['DATE', 'WORK', 'FORMAL'], price: 65000,
    color: ['버건디', 'Burgundy', '#7A2335'], features: ['폴라 넥 · 슬림 핏 · 부드러운 촉감', 'Roll neck · slim fit · soft hand feel'],
    material: '비스코스 55%, 나일론 45%', fit: 'slim', art: { shape: 'turtleneck' },
    sizes: topSizes(WOMEN, [62, 38, 94, 58]),
  }),
  top('Sweater', {
    id: 'sweater-02', code: 'QV-SW-2502', ko: '브이넥 캐시미어 블렌드 스웨터', en: 'V-neck Cashmere-blend Sweater',
    genders: ['MALE'], occasions: ['WORK', 'FORMAL', 'DATE'], price: 129000,
    color: ['네이비', 'Navy', '#1F2A44'], features: ['캐시미어 10% 혼방 · 브이넥 · 셔츠와 매치', '10% cashmere blend · V-neck · pairs with shirts'],
    material: '울 90%, 캐시미어 10%', fit: 'regular', art: { shape: 'vneck' },
    sizes: topSizes(MEN, [68, 46, 106, 61]),
  }),
  top('Sweater', {
    id: 'sweater-03', code: 'QV-SW-2503', ko: '오버사이즈 라운드 스웨터', en: 'Oversized Crew Sweater',
    genders: UNISEX, occasions: ['DAILY'], price: 59000,
    color: ['머스타드', 'Mustard', '#D9A441'], features: ['프리사이즈 · 드롭 숄더 · 도톰한 로우 게이지', 'One size · dropped shoulder · chunky low gauge'],
    material: '아크릴 80%, 울 20%', fit: 'oversized', art: { shape: 'sweater-oversized' },
    sizes: freeTop([70, 56, 124, 54]),
  }),
  top('Sweatshirt', {
    id: 'sweatshirt-01', code: 'QV-SS-2501', ko: '기모 맨투맨', en: 'Brushed Crew Sweatshirt',
    genders: UNISEX, occasions: ['DAILY', 'SPORT'], price: 39000,
    color: ['멜란지 그레이', 'Melange grey', '#A7A9AC'], features: ['안쪽 기모 · 래글런 소매 · 립 밑단', 'Brushed inside · raglan sleeves · ribbed hem'],
    material: '면 80%, 폴리에스터 20%', fit: 'relaxed', art: { shape: 'sweatshirt' },
    sizes: topSizes(ALL, [70, 52, 116, 58]),
  }),
  top('Sweatshirt', {
    id: 'sweatshirt-02', code: 'QV-SS-2502', ko: '로고 자수 맨투맨', en: 'Embroidered Logo Sweatshirt',
    genders: ['FEMALE'], occasions: ['DAILY'], price: 42000,
    color: ['파스텔 핑크', 'Pastel pink', '#F2B8C6'], features: ['가슴 로고 자수 · 루즈 핏 · 쭈리 원단', 'Embroidered chest logo · loose fit · French terry'],
    material: '면 100%', fit: 'relaxed', art: { shape: 'sweatshirt', pattern: 'print', trim: '#FFFFFF' },
    sizes: topSizes(WOMEN, [62, 46, 108, 55]),
  }),
  top('Sweatshirt', {
    id: 'sweatshirt-03', code: 'QV-SS-2503', ko: '하프 집업 스웨트셔츠', en: 'Half-zip Sweatshirt',
    brand: 'QuorVane Active', genders: ['MALE'], occasions: ['SPORT', 'DAILY'], price: 55000,
    color: ['포레스트 그린', 'Forest green', '#2F5D46'], features: ['하프 집업 · 스탠드 칼라 · 메탈 지퍼', 'Half zip · stand collar · metal zip'],
    material: '면 70%, 폴리에스터 30%', fit: 'regular', art: { shape: 'halfzip', trim: '#C9CCD1' },
    sizes: topSizes(MEN, [70, 50, 114, 61]),
  }),
  top('Hoodie', {
    id: 'hoodie-01', code: 'QV-HD-2501', ko: '베이직 후드 티셔츠', en: 'Basic Pullover Hoodie',
    genders: UNISEX, occasions: ['DAILY', 'SPORT'], price: 49000,
    color: ['블랙', 'Black', '#26272B'], features: ['캥거루 포켓 · 2겹 후드 · 안쪽 기모', 'Kangaroo pocket · lined hood · brushed inside'],
    material: '면 75%, 폴리에스터 25%', fit: 'relaxed', art: { shape: 'hoodie', trim: '#E9E9EA' },
    sizes: topSizes(ALL, [70, 53, 118, 58]),
  }),
  top('Hoodie', {
    id: 'hoodie-02', code: 'QV-HD-2502', ko: '크롭 후드 티셔츠', en: 'Cropped Hoodie',
    genders: ['FEMALE'], occasions: ['DAILY', 'SPORT', 'PARTY'], price: 45000,
    color: ['민트', 'Mint', '#9FD8C8'], features: ['크롭 기장 · 밴딩 밑단 · 하이웨스트와 매치', 'Cropped · banded hem · pairs with high-rise bottoms'],
    material: '면 80%, 폴리에스터 20%', fit: 'relaxed', art: { shape: 'hoodie-crop', trim: '#FFFFFF' },
    sizes: topSizes(WOMEN, [50, 44, 104, 54]),
  }),
  top('Hoodie', {
    id: 'hoodie-03', code: 'QV-HD-2503', ko: '투웨이 후드 집업', en: 'Two-way Zip-up Hoodie',
    genders: ['MALE'], occasions: ['DAILY', 'SPORT'], price: 59000,
    color: ['오트밀', 'Oatmeal', '#D9CDB8'], features: ['투웨이 지퍼 · 양옆 포켓 · 간절기 아우터', 'Two-way zip · side pockets · light outer layer'],
    material: '면 70%, 폴리에스터 30%', fit: 'regular', art: { shape: 'hoodie-zip', trim: '#8C8273' },
    sizes: topSizes(MEN, [70, 50, 114, 61]),
  }),
  top('Sleeveless', {
    id: 'sleeveless-01', code: 'QV-SL-2501', ko: '골지 탱크톱', en: 'Ribbed Tank Top',
    genders: ['FEMALE'], occasions: ['DAILY', 'SPORT'], price: 19000,
    color: ['화이트', 'White', '#F7F5F0'], features: ['슬림 골지 · 레이어드 이너 · 신축성', 'Slim rib · layering piece · stretchy'],
    material: '면 95%, 스판덱스 5%', fit: 'slim', art: { shape: 'tank' },
    sizes: topSizes(WOMEN, [52, 28, 80, 0], SLEEVELESS_STEP),
  }),
  top('Sleeveless', {
    id: 'sleeveless-02', code: 'QV-SL-2502', ko: '새틴 캐미솔', en: 'Satin Camisole',
    genders: ['FEMALE'], occasions: ['DATE', 'PARTY'], price: 35000,
    color: ['샴페인', 'Champagne', '#E8D3B0'], features: ['조절 가능한 끈 · 은은한 광택 · 브이 넥라인', 'Adjustable straps · soft sheen · V neckline'],
    material: '폴리에스터 100%', fit: 'relaxed', art: { shape: 'camisole' },
    sizes: topSizes(WOMEN, [50, 30, 86, 0], SLEEVELESS_STEP),
  }),
  top('Sleeveless', {
    id: 'sleeveless-03', code: 'QV-SL-2503', ko: '트레이닝 슬리브리스', en: 'Training Muscle Tank',
    brand: 'QuorVane Active', genders: ['MALE'], occasions: ['SPORT'], price: 29000,
    color: ['레드', 'Red', '#D64541'], features: ['깊은 암홀 · 흡습속건 · 운동용', 'Deep armholes · quick-dry · for training'],
    material: '폴리에스터 90%, 스판덱스 10%', fit: 'regular', art: { shape: 'muscle-tank' },
    sizes: topSizes(MEN, [70, 40, 100, 0], SLEEVELESS_STEP),
  }),
];

// ---------------------------------------------------------------------------
// bottoms

const BOTTOMS: BottomItem[] = [
  bottom('Pants', {
    id: 'pants-01', code: 'QV-PT-2501', ko: '울 블렌드 테일러드 슬랙스', en: 'Wool-blend Tailored Slacks',
    genders: ['MALE'], occasions: ['WORK', 'FORMAL'], price: 69000,
    color: ['차콜', 'Charcoal', '#3C3F45'], features: ['앞 주름 · 센터 프레스 · 히든 밴딩', 'Front pleat · pressed crease · hidden stretch waist'],
    material: '폴리에스터 70%, 울 30%', fit: 'regular', rise: 'mid', art: { shape: 'slacks' },
    sizes: bottomSizes(MEN, [102, 80, 100, 31, 18]),
  }),
  bottom('Pants', {
    id: 'pants-02', code: 'QV-PT-2502', ko: '와이드 핀턱 슬랙스', en: 'Wide Pintuck Slacks',
    genders: ['FEMALE'], occasions: ['WORK', 'DATE', 'FORMAL'], price: 55000,
    color: ['베이지', 'Beige', '#CDB79E'], features: ['하이웨스트 · 와이드 핏 · 핀턱 디테일', 'High rise · wide leg · pintuck detail'],
    material: '폴리에스터 85%, 레이온 15%', fit: 'relaxed', rise: 'high', art: { shape: 'slacks-wide' },
    sizes: bottomSizes(WOMEN, [100, 70, 98, 32, 25]),
  }),
  bottom('Pants', {
    id: 'pants-03', code: 'QV-PT-2503', ko: '조거 트레이닝 팬츠', en: 'Jogger Track Pants',
    brand: 'QuorVane Active', genders: UNISEX, occasions: ['SPORT', 'DAILY'], price: 45000,
    color: ['블랙', 'Black', '#2A2B2E'], features: ['밴딩 허리 · 밑단 시보리 · 지퍼 포켓', 'Elastic waist · cuffed ankles · zip pockets'],
    material: '폴리에스터 88%, 스판덱스 12%', fit: 'slim', rise: 'mid', art: { shape: 'joggers', trim: '#FFFFFF' },
    sizes: bottomSizes(ALL, [98, 74, 104, 32, 12.5]),
  }),
  bottom('Pants', {
    id: 'pants-04', code: 'QV-PT-2504', ko: '나일론 카고 팬츠', en: 'Nylon Cargo Pants',
    genders: ['MALE'], occasions: ['DAILY'], price: 59000,
    color: ['카키', 'Khaki', '#7B7A4E'], features: ['빅 카고 포켓 · 스트링 밑단 · 가벼운 나일론', 'Large cargo pockets · toggle hem · light nylon'],
    material: '나일론 100%', fit: 'relaxed', rise: 'mid', art: { shape: 'cargo' },
    sizes: bottomSizes(ALL, [104, 80, 108, 34, 21]),
  }),
  bottom('Pants', {
    id: 'pants-05', code: 'QV-PT-2505', ko: '코튼 치노 팬츠', en: 'Cotton Chino Pants',
    genders: UNISEX, occasions: ['DAILY', 'WORK', 'DATE'], price: 49000,
    color: ['샌드', 'Sand', '#C9AE84'], features: ['스트레이트 핏 · 워싱 코튼 · 사계절용', 'Straight leg · washed cotton · all-season'],
    material: '면 98%, 스판덱스 2%', fit: 'regular', rise: 'mid', art: { shape: 'chino' },
    sizes: bottomSizes(ALL, [100, 78, 100, 30, 17]),
  }),
  bottom('Shorts', {
    id: 'shorts-01', code: 'QV-SP-2501', ko: '치노 하프 팬츠', en: 'Chino Shorts',
    genders: ['MALE'], occasions: ['DAILY', 'DATE'], price: 35000,
    color: ['네이비', 'Navy', '#2A3550'], features: ['무릎 위 기장 · 슬랜트 포켓 · 코튼 트윌', 'Above-knee length · slant pockets · cotton twill'],
    material: '면 100%', fit: 'regular', rise: 'mid', art: { shape: 'shorts-chino' },
    sizes: bottomSizes(ALL, [48, 80, 104, 32, 29], SHORTS_STEP),
  }),
  bottom('Shorts', {
    id: 'shorts-02', code: 'QV-SP-2502', ko: '데님 숏팬츠', en: 'Denim Shorts',
    genders: ['FEMALE'], occasions: ['DAILY', 'DATE', 'PARTY'], price: 39000,
    color: ['라이트 블루', 'Light blue', '#8FB1D6'], features: ['하이웨스트 · 컷오프 밑단 · 5포켓', 'High rise · cut-off hem · five pockets'],
    material: '면 100%', fit: 'regular', rise: 'high', art: { shape: 'shorts-denim', pattern: 'denim', trim: '#E0A04A' },
    sizes: bottomSizes(WOMEN, [32, 68, 94, 30, 30], SHORTS_STEP),
  }),
  bottom('Shorts', {
    id: 'shorts-03', code: 'QV-SP-2503', ko: '러닝 쇼츠', en: 'Running Shorts',
    brand: 'QuorVane Active', genders: UNISEX, occasions: ['SPORT'], price: 32000,
    color: ['그레이', 'Grey', '#5B6068'], features: ['이너 타이츠 · 사이드 슬릿 · 초경량', 'Built-in liner · side slits · ultralight'],
    material: '폴리에스터 100%', fit: 'regular', rise: 'mid', art: { shape: 'shorts-sport', trim: '#C9F04A' },
    sizes: bottomSizes(ALL, [40, 72, 104, 33, 32], SHORTS_STEP),
  }),
  bottom('Shorts', {
    id: 'shorts-04', code: 'QV-SP-2504', ko: '린넨 밴딩 쇼츠', en: 'Linen Drawstring Shorts',
    genders: ['FEMALE'], occasions: ['DAILY'], price: 33000,
    color: ['테라코타', 'Terracotta', '#C4704F'], features: ['밴딩 허리 · 스트링 · 린넨 혼방', 'Elastic waist · drawstring · linen blend'],
    material: '린넨 55%, 레이온 45%', fit: 'relaxed', rise: 'high', art: { shape: 'shorts-drawstring', trim: '#F3E6D8' },
    sizes: bottomSizes(WOMEN, [38, 66, 100, 33, 31], SHORTS_STEP),
  }),
  bottom('Skirt', {
    id: 'skirt-01', code: 'QV-SK-2501', ko: '플리츠 미디 스커트', en: 'Pleated Midi Skirt',
    genders: ['FEMALE'], occasions: ['DATE', 'WORK', 'FORMAL'], price: 55000,
    color: ['더스티 블루', 'Dusty blue', '#7F9CC0'], features: ['잔주름 플리츠 · 뒷밴딩 · 안감', 'Knife pleats · elastic back · lined'],
    material: '폴리에스터 100%', fit: 'relaxed', rise: 'high', art: { shape: 'skirt-pleated' },
    sizes: bottomSizes(WOMEN, [78, 68, 100, 40, 80]),
  }),
  bottom('Skirt', {
    id: 'skirt-02', code: 'QV-SK-2502', ko: 'A라인 미니 스커트', en: 'A-line Mini Skirt',
    genders: ['FEMALE'], occasions: ['DATE', 'PARTY', 'DAILY'], price: 39000,
    color: ['블랙', 'Black', '#1E1E22'], features: ['A라인 · 속바지 포함 · 뒤 지퍼', 'A-line · built-in shorts · back zip'],
    material: '폴리에스터 65%, 레이온 35%', fit: 'regular', rise: 'high', art: { shape: 'skirt-aline' },
    sizes: bottomSizes(WOMEN, [42, 68, 94, 31, 52], SHORTS_STEP),
  }),
  bottom('Skirt', {
    id: 'skirt-03', code: 'QV-SK-2503', ko: '데님 미니 스커트', en: 'Denim Mini Skirt',
    genders: ['FEMALE'], occasions: ['DAILY', 'DATE'], price: 42000,
    color: ['미디엄 블루', 'Medium blue', '#4F78A8'], features: ['5포켓 · 앞 트임 · 스트레치 데님', 'Five pockets · front slit · stretch denim'],
    material: '면 98%, 스판덱스 2%', fit: 'slim', rise: 'mid', art: { shape: 'skirt-denim', pattern: 'denim', trim: '#E0A04A' },
    sizes: bottomSizes(WOMEN, [40, 70, 94, 30, 48], SHORTS_STEP),
  }),
  bottom('Skirt', {
    id: 'skirt-04', code: 'QV-SK-2504', ko: '새틴 슬립 롱스커트', en: 'Satin Slip Maxi Skirt',
    genders: ['FEMALE'], occasions: ['PARTY', 'FORMAL', 'DATE'], price: 62000,
    color: ['에메랄드', 'Emerald', '#1F6F5C'], features: ['바이어스 재단 · 은은한 광택 · 롱 기장', 'Bias cut · soft sheen · maxi length'],
    material: '폴리에스터 100%', fit: 'regular', rise: 'mid', art: { shape: 'skirt-slip' },
    sizes: bottomSizes(WOMEN, [86, 68, 96, 34, 60]),
  }),
  bottom('Jeans', {
    id: 'jeans-01', code: 'QV-DN-2501', ko: '스트레이트 핏 데님 팬츠', en: 'Straight-fit Jeans',
    genders: ['MALE'], occasions: ['DAILY'], price: 59000,
    color: ['인디고', 'Indigo', '#2F4A78'], features: ['스트레이트 핏 · 셀비지 데님 · 5포켓', 'Straight leg · selvedge denim · five pockets'],
    material: '면 100%', fit: 'regular', rise: 'mid', art: { shape: 'jeans-straight', pattern: 'denim', trim: '#E0A04A' },
    sizes: bottomSizes(MEN, [103, 80, 100, 31, 19]),
  }),
  bottom('Jeans', {
    id: 'jeans-02', code: 'QV-DN-2502', ko: '와이드 데님 팬츠', en: 'Wide-leg Jeans',
    genders: ['FEMALE'], occasions: ['DAILY', 'DATE'], price: 62000,
    color: ['라이트 워시', 'Light wash', '#8CAED3'], features: ['하이웨스트 · 와이드 핏 · 빈티지 워싱', 'High rise · wide leg · vintage wash'],
    material: '면 100%', fit: 'relaxed', rise: 'high', art: { shape: 'jeans-wide', pattern: 'denim', trim: '#E0A04A' },
    sizes: bottomSizes(WOMEN, [100, 68, 96, 33, 27]),
  }),
  bottom('Jeans', {
    id: 'jeans-03', code: 'QV-DN-2503', ko: '블랙 스키니 진', en: 'Black Skinny Jeans',
    genders: UNISEX, occasions: ['DAILY', 'PARTY'], price: 49000,
    color: ['블랙 데님', 'Black denim', '#2B2D33'], features: ['스키니 핏 · 고신축 · 물빠짐 적음', 'Skinny fit · high stretch · colour-fast'],
    material: '면 90%, 폴리에스터 7%, 스판덱스 3%', fit: 'slim', rise: 'high', art: { shape: 'jeans-skinny', pattern: 'denim', trim: '#8E9096' },
    sizes: bottomSizes(WOMEN, [96, 68, 90, 26, 13]),
  }),
  bottom('Jeans', {
    id: 'jeans-04', code: 'QV-DN-2504', ko: '세미 와이드 테이퍼드 진', en: 'Relaxed Tapered Jeans',
    genders: ['MALE'], occasions: ['DAILY', 'DATE'], price: 65000,
    color: ['미드 블루', 'Mid blue', '#4E6F9E'], features: ['여유 있는 허벅지 · 테이퍼드 밑단 · 원워시', 'Roomy thigh · tapered hem · one wash'],
    material: '면 99%, 스판덱스 1%', fit: 'relaxed', rise: 'mid', art: { shape: 'jeans-tapered', pattern: 'denim', trim: '#E0A04A' },
    sizes: bottomSizes(ALL, [101, 82, 104, 34, 18]),
  }),
  bottom('Jeans', {
    id: 'jeans-05', code: 'QV-DN-2505', ko: '화이트 데님 팬츠', en: 'White Denim Pants',
    genders: UNISEX, occasions: ['DATE', 'DAILY'], price: 59000,
    color: ['화이트', 'White', '#EDEBE4'], features: ['스트레이트 핏 · 비침 적은 두께 · 봄여름용', 'Straight leg · opaque weight · spring and summer'],
    material: '면 98%, 스판덱스 2%', fit: 'regular', rise: 'mid', art: { shape: 'jeans-straight', pattern: 'denim', trim: '#C9B99A' },
    sizes: bottomSizes(ALL, [100, 76, 98, 30, 18]),
  }),
];

// ---------------------------------------------------------------------------
// accessories

const ACCESSORIES: AccessoryItem[] = [
  accessory('Shoes', {
    id: 'shoes-01', code: 'QV-SE-2501', ko: '캔버스 로우 스니커즈', en: 'Canvas Low-top Sneakers',
    genders: UNISEX, occasions: ['DAILY', 'DATE'], price: 59000,
    color: ['화이트', 'White', '#F5F4F0'], features: ['캔버스 갑피 · 고무 밑창 · 쿠션 인솔', 'Canvas upper · rubber sole · cushioned insole'],
    material: '면 캔버스, 고무', art: { shape: 'sneaker', trim: '#2B2D33' },
    dims: { widthCm: 10, heightCm: 8, depthCm: 27 }, shoeSizesMm: shoeSizes(220, 290),
  }),
  accessory('Shoes', {
    id: 'shoes-02', code: 'QV-SE-2502', ko: '레더 페니 로퍼', en: 'Leather Penny Loafers',
    genders: UNISEX, occasions: ['WORK', 'FORMAL', 'DATE'], price: 129000,
    color: ['브라운', 'Brown', '#6B3F26'], features: ['소가죽 · 페니 스트랩 · 굿이어 웰트', 'Calf leather · penny strap · Goodyear welt'],
    material: '소가죽', art: { shape: 'loafer' },
    dims: { widthCm: 10, heightCm: 7, depthCm: 28 }, shoeSizesMm: shoeSizes(225, 285),
  }),
  accessory('Shoes', {
    id: 'shoes-03', code: 'QV-SE-2503', ko: '첼시 부츠', en: 'Chelsea Boots',
    genders: UNISEX, occasions: ['DAILY', 'DATE'], price: 159000,
    color: ['블랙', 'Black', '#1F1F22'], features: ['사이드 고어 · 풀 그레인 가죽 · 4cm 굽', 'Elastic side panels · full-grain leather · 4 cm heel'],
    material: '소가죽, 고무', art: { shape: 'chelsea', trim: '#55565C' },
    dims: { widthCm: 10, heightCm: 16, depthCm: 28 }, shoeSizesMm: shoeSizes(225, 285),
  }),
  accessory('Shoes', {
    id: 'shoes-04', code: 'QV-SE-2504', ko: '쿠셔닝 러닝화', en: 'Cushioned Running Shoes',
    brand: 'QuorVane Active', genders: UNISEX, occasions: ['SPORT'], price: 119000,
    color: ['오렌지', 'Orange', '#F26B3A'], features: ['통기성 메쉬 · 두툼한 미드솔 · 반사 포인트', 'Breathable mesh · thick midsole · reflective details'],
    material: '폴리에스터 메쉬, EVA', art: { shape: 'runner', trim: '#FFFFFF' },
    dims: { widthCm: 11, heightCm: 11, depthCm: 29 }, shoeSizesMm: shoeSizes(220, 290),
  }),
  accessory('Shoes', {
    id: 'shoes-05', code: 'QV-SE-2505', ko: '스트랩 미들 힐', en: 'Ankle-strap Mid Heels',
    genders: ['FEMALE'], occasions: ['PARTY', 'FORMAL', 'DATE'], price: 89000,
    color: ['체리 레드', 'Cherry red', '#C23B4F'], features: ['6cm 굽 · 발목 스트랩 · 스웨이드', '6 cm heel · ankle strap · suede'],
    material: '스웨이드', art: { shape: 'heel' },
    dims: { widthCm: 8, heightCm: 12, depthCm: 24 }, shoeSizesMm: shoeSizes(220, 250),
  }),
  accessory('Bag', {
    id: 'bag-01', code: 'QV-BG-2501', ko: '캔버스 토트백', en: 'Canvas Tote Bag',
    genders: UNISEX, occasions: ['DAILY', 'WORK'], price: 39000,
    color: ['내추럴', 'Natural', '#E6DCC6'], features: ['A4 수납 · 안주머니 · 두꺼운 캔버스', 'Fits A4 · inner pocket · heavy canvas'],
    material: '면 캔버스', art: { shape: 'tote', trim: '#3A3530' },
    dims: { widthCm: 38, heightCm: 40, depthCm: 12 },
  }),
  accessory('Bag', {
    id: 'bag-02', code: 'QV-BG-2502', ko: '레더 크로스백', en: 'Leather Crossbody Bag',
    genders: ['FEMALE'], occasions: ['DATE', 'DAILY'], price: 89000,
    color: ['카멜', 'Camel', '#B07A45'], features: ['길이 조절 스트랩 · 자석 플랩 · 소가죽', 'Adjustable strap · magnetic flap · cowhide'],
    material: '소가죽', art: { shape: 'crossbody', trim: '#C9A24A' },
    dims: { widthCm: 22, heightCm: 16, depthCm: 7 },
  }),
  accessory('Bag', {
    id: 'bag-03', code: 'QV-BG-2503', ko: '나일론 백팩', en: 'Nylon Backpack',
    genders: UNISEX, occasions: ['DAILY', 'SPORT', 'WORK'], price: 79000,
    color: ['블랙', 'Black', '#2A2B30'], features: ['15인치 노트북 수납 · 발수 나일론', 'Fits a 15-inch laptop · water-repellent nylon'],
    material: '나일론 100%', art: { shape: 'backpack', trim: '#4A4C53' },
    dims: { widthCm: 30, heightCm: 44, depthCm: 15 },
  }),
  accessory('Bag', {
    id: 'bag-04', code: 'QV-BG-2504', ko: '미니 체인 숄더백', en: 'Mini Chain Shoulder Bag',
    genders: ['FEMALE'], occasions: ['PARTY', 'DATE'], price: 69000,
    color: ['라일락', 'Lilac', '#B9A3D9'], features: ['체인 스트랩 · 퀼팅 · 미니 사이즈', 'Chain strap · quilted · mini size'],
    material: '인조가죽', art: { shape: 'mini-bag', trim: '#C9A24A' },
    dims: { widthCm: 20, heightCm: 12, depthCm: 6 },
  }),
  accessory('Hat', {
    id: 'hat-01', code: 'QV-HT-2501', ko: '워싱 볼캡', en: 'Washed Ball Cap',
    genders: UNISEX, occasions: ['DAILY', 'SPORT'], price: 29000,
    color: ['네이비', 'Navy', '#26334F'], features: ['워싱 코튼 · 뒷면 사이즈 조절', 'Washed cotton · adjustable back strap'],
    material: '면 100%', art: { shape: 'cap', trim: '#F4F1EA' },
    dims: { widthCm: 19, heightCm: 12, depthCm: 27 },
  }),
  accessory('Hat', {
    id: 'hat-02', code: 'QV-HT-2502', ko: '코튼 버킷햇', en: 'Cotton Bucket Hat',
    genders: UNISEX, occasions: ['DAILY'], price: 32000,
    color: ['베이지', 'Beige', '#D7C4A3'], features: ['짧은 챙 · 스티치 디테일 · 접이식', 'Short brim · stitched brim · packable'],
    material: '면 100%', art: { shape: 'bucket' },
    dims: { widthCm: 30, heightCm: 11 },
  }),
  accessory('Hat', {
    id: 'hat-03', code: 'QV-HT-2503', ko: '골지 비니', en: 'Ribbed Beanie',
    genders: UNISEX, occasions: ['DAILY'], price: 25000,
    color: ['오렌지', 'Orange', '#E07A3F'], features: ['더블 폴드 · 울 혼방 · 따뜻한 착용감', 'Double fold · wool blend · warm'],
    material: '아크릴 70%, 울 30%', art: { shape: 'beanie' },
    dims: { widthCm: 22, heightCm: 24 },
  }),
  accessory('Watch', {
    id: 'watch-01', code: 'QV-WT-2501', ko: '스틸 브레이슬릿 워치', en: 'Steel Bracelet Watch',
    genders: UNISEX, occasions: ['WORK', 'FORMAL'], price: 189000,
    color: ['실버', 'Silver', '#C7CBD1'], features: ['38mm 케이스 · 사파이어 글라스 · 5기압 방수', '38 mm case · sapphire glass · 50 m water resistant'],
    material: '스테인리스 스틸', art: { shape: 'watch-metal', trim: '#1F2A44' },
    dims: { widthCm: 3.8, heightCm: 22 },
  }),
  accessory('Watch', {
    id: 'watch-02', code: 'QV-WT-2502', ko: '레더 스트랩 워치', en: 'Leather Strap Watch',
    genders: UNISEX, occasions: ['DAILY', 'DATE', 'WORK'], price: 149000,
    color: ['브라운', 'Brown', '#7A4A2A'], features: ['36mm 케이스 · 소가죽 스트랩 · 미니멀 다이얼', '36 mm case · leather strap · minimal dial'],
    material: '스테인리스 스틸, 소가죽', art: { shape: 'watch-leather', trim: '#D4AF37' },
    dims: { widthCm: 3.6, heightCm: 23 },
  }),
  accessory('Necklace', {
    id: 'necklace-01', code: 'QV-NC-2501', ko: '진주 펜던트 목걸이', en: 'Pearl Pendant Necklace',
    genders: ['FEMALE'], occasions: ['DATE', 'FORMAL', 'PARTY'], price: 59000,
    color: ['골드', 'Gold', '#D4AF37'], features: ['담수 진주 · 14K 골드 도금 · 42cm', 'Freshwater pearl · 14K gold plated · 42 cm'],
    material: '황동, 14K 도금, 담수 진주', art: { shape: 'necklace-pearl', trim: '#F6F1E7' },
    dims: { widthCm: 1, heightCm: 42 },
  }),
  accessory('Necklace', {
    id: 'necklace-02', code: 'QV-NC-2502', ko: '실버 체인 목걸이', en: 'Silver Chain Necklace',
    genders: UNISEX, occasions: ['DAILY', 'PARTY'], price: 45000,
    color: ['실버', 'Silver', '#C0C4CA'], features: ['925 실버 · 볼드 체인 · 50cm', '925 silver · bold chain · 50 cm'],
    material: '925 실버', art: { shape: 'necklace-chain' },
    dims: { widthCm: 0.6, heightCm: 50 },
  }),
  accessory('Bracelet', {
    id: 'bracelet-01', code: 'QV-BR-2501', ko: '골드 뱅글 팔찌', en: 'Gold Bangle',
    genders: ['FEMALE'], occasions: ['PARTY', 'FORMAL'], price: 49000,
    color: ['골드', 'Gold', '#D4AF37'], features: ['오픈 뱅글 · 14K 골드 도금 · 사이즈 조절', 'Open bangle · 14K gold plated · adjustable'],
    material: '황동, 14K 도금', art: { shape: 'bangle' },
    dims: { widthCm: 6.5, heightCm: 5.5 },
  }),
  accessory('Bracelet', {
    id: 'bracelet-02', code: 'QV-BR-2502', ko: '스톤 비즈 팔찌', en: 'Stone Bead Bracelet',
    genders: UNISEX, occasions: ['DAILY'], price: 19000,
    color: ['터콰이즈', 'Turquoise', '#3FA7A3'], features: ['천연석 비즈 · 밴딩 · 레이어드', 'Natural stone beads · elastic · stackable'],
    material: '천연석, 우레탄 밴드', art: { shape: 'beads', trim: '#D4AF37' },
    dims: { widthCm: 6, heightCm: 6 },
  }),
  accessory('Glasses', {
    id: 'glasses-01', code: 'QV-GL-2501', ko: '뿔테 안경', en: 'Horn-rim Glasses',
    genders: UNISEX, occasions: ['DAILY', 'WORK'], price: 89000,
    color: ['토터스', 'Tortoise', '#5A3A22'], features: ['아세테이트 프레임 · 웰링턴 · 블루라이트 렌즈', 'Acetate frame · Wellington shape · blue-light lenses'],
    material: '아세테이트', art: { shape: 'glasses-horn', trim: '#8A5A34' },
    dims: { widthCm: 14, heightCm: 4.5 },
  }),
  accessory('Glasses', {
    id: 'glasses-02', code: 'QV-GL-2502', ko: '라운드 메탈 선글라스', en: 'Round Metal Sunglasses',
    genders: UNISEX, occasions: ['DAILY', 'DATE'], price: 99000,
    color: ['골드', 'Gold', '#C9A24A'], features: ['자외선 차단 99% · 메탈 프레임 · 라운드', 'UV400 · metal frame · round lenses'],
    material: '티타늄, 폴리카보네이트', art: { shape: 'sunglasses', trim: '#2E3B3A' },
    dims: { widthCm: 14, heightCm: 5 },
  }),
  accessory('Earrings', {
    id: 'earrings-01', code: 'QV-ER-2501', ko: '골드 후프 귀걸이', en: 'Gold Hoop Earrings',
    genders: ['FEMALE'], occasions: ['DAILY', 'DATE', 'PARTY'], price: 35000,
    color: ['골드', 'Gold', '#D4AF37'], features: ['볼드 후프 · 원터치 · 알레르기 방지 침', 'Bold hoops · hinged click · hypoallergenic post'],
    material: '황동, 14K 도금, 925 실버 침', art: { shape: 'earrings-hoop' },
    dims: { widthCm: 3, heightCm: 3 },
  }),
  accessory('Earrings', {
    id: 'earrings-02', code: 'QV-ER-2502', ko: '진주 드롭 귀걸이', en: 'Pearl Drop Earrings',
    genders: ['FEMALE'], occasions: ['FORMAL', 'PARTY', 'DATE'], price: 42000,
    color: ['펄 화이트', 'Pearl white', '#F6F1E7'], features: ['담수 진주 · 드롭 디자인 · 925 실버 침', 'Freshwater pearls · drop design · 925 silver post'],
    material: '925 실버, 담수 진주', art: { shape: 'earrings-pearl', trim: '#D4AF37' },
    dims: { widthCm: 1.2, heightCm: 4 },
  }),
];

// ---------------------------------------------------------------------------
// model poses

function pose(
  id: string,
  ko: string,
  en: string,
  gender: Gender,
  heightCm: number,
  kind: PoseKind,
  look: { skin: string; hair: string; base: string },
): PoseItem {
  return {
    id,
    closetId: id.toUpperCase(),
    closetName: ko,
    category: 'POSE',
    subcategory: null,
    genders: [gender],
    occasions: [],
    price: null,
    image: `models/${id}.svg`,
    detail: { heightCm, pose: kind },
    metadata: {
      nameEn: en,
      features: `키 ${heightCm}cm · 정면`,
      featuresEn: `Height ${heightCm} cm · front view`,
    },
    art: { shape: 'figure', build: gender === 'FEMALE' ? 'female' : 'male', pose: kind, ...look },
  };
}

const POSES: PoseItem[] = [
  pose('pose-01', '여성 모델 · 기본 자세', 'Female model · relaxed', 'FEMALE', 168, 'relaxed',
    { skin: '#F1C9A5', hair: '#2B211C', base: '#C9CDD2' }),
  pose('pose-02', '여성 모델 · 허리에 손', 'Female model · hand on hip', 'FEMALE', 165, 'hand-on-hip',
    { skin: '#E0AC83', hair: '#4A2F22', base: '#C9CDD2' }),
  pose('pose-03', '여성 모델 · A 자세', 'Female model · A-pose', 'FEMALE', 170, 'a-pose',
    { skin: '#F5D5B8', hair: '#1E1B1A', base: '#C9CDD2' }),
  pose('pose-04', '남성 모델 · 기본 자세', 'Male model · relaxed', 'MALE', 180, 'relaxed',
    { skin: '#EBC19C', hair: '#1F1A17', base: '#BFC4CA' }),
  pose('pose-05', '남성 모델 · 허리에 손', 'Male model · hand on hip', 'MALE', 177, 'hand-on-hip',
    { skin: '#C98E66', hair: '#231C18', base: '#BFC4CA' }),
  pose('pose-06', '남성 모델 · A 자세', 'Male model · A-pose', 'MALE', 183, 'a-pose',
    { skin: '#F0CBA8', hair: '#3A2A20', base: '#BFC4CA' }),
];

// ---------------------------------------------------------------------------
// colourways, showroom samples and outerwear

/** The keys of each naming of a size-table entry. */
export const NAMING_KEYS = {
  TOP: {
    circumference: ['cloth_length', 'shoulder_width', 'chest_circumference', 'sleeve_length'],
    flat: ['lengthCm', 'shoulderCm', 'chestFlatCm', 'sleeveCm'],
  },
  BOTTOM: {
    circumference: ['cloth_length', 'waist_circumference', 'hip_circumference'],
    flat: ['pantLengthCm', 'waistFlatCm', 'hipFlatCm', 'thighFlatCm', 'hemFlatCm'],
  },
} as const;
export type Naming = 'circumference' | 'flat';

/** The table with every entry cut down to one naming. */
function inNaming<E extends object>(
  table: SizeTable<Partial<E>> | undefined,
  keys: readonly string[],
): SizeTable<Partial<E>> | undefined {
  if (!table) return undefined;
  const out: SizeTable<Partial<E>> = {};
  for (const [size, entry] of Object.entries(table) as [SizeLabel, Partial<E>][]) {
    out[size] = Object.fromEntries(Object.entries(entry).filter(([k]) => keys.includes(k))) as Partial<E>;
  }
  return out;
}

type Colour = [ko: string, en: string, hex: string];
const PALETTE: Colour[] = [
  ['블랙', 'Black', '#1E1E20'], ['차콜', 'Charcoal', '#3C3F45'], ['네이비', 'Navy', '#1F2A44'],
  ['스카이 블루', 'Sky blue', '#9CC3E6'], ['코발트', 'Cobalt', '#2F5DA8'], ['민트', 'Mint', '#A8DCC9'],
  ['올리브', 'Olive', '#6B7046'], ['포레스트 그린', 'Forest green', '#2F5140'], ['버터 옐로', 'Butter yellow', '#F3DE8A'],
  ['머스터드', 'Mustard', '#C99A2E'], ['코랄', 'Coral', '#EE8170'], ['버건디', 'Burgundy', '#6E2433'],
  ['라벤더', 'Lavender', '#C9B6E4'], ['베이비 핑크', 'Baby pink', '#F4C6D0'], ['오트밀', 'Oatmeal', '#D8CCB6'],
  ['브라운', 'Brown', '#6A4A35'],
];

/**
 * The garment in another colour: same cut, price and sizes, its own id and
 * product code, its picture the base picture redrawn. Colourways alternate
 * between the two namings of the size table.
 */
function colourway<T extends TopItem | BottomItem>(baseItem: T, colour: Colour, n: number): T {
  const [ko, en, hex] = colour;
  const naming: Naming = n % 2 === 0 ? 'circumference' : 'flat';
  const slug = en.toLowerCase().replace(/[^a-z0-9]+/g, '-');
  const keys = NAMING_KEYS[baseItem.category][naming];
  return {
    ...baseItem,
    id: `${baseItem.id}-${slug}`,
    closetId: `${baseItem.closetId}-${String(PALETTE.indexOf(colour) + 1).padStart(2, '0')}`,
    recolour: { from: baseItem.art.base, to: hex },
    metadata: { ...baseItem.metadata, color: ko, colorEn: en, colorHex: hex },
    art: { ...baseItem.art, base: hex },
    detail: { ...baseItem.detail, sizes: inNaming(baseItem.detail.sizes, keys) },
  };
}

/** Every palette colour but the garment's own. */
function colourways<T extends TopItem | BottomItem>(items: T[], ids: string[], colours: Colour[]): T[] {
  const out: T[] = [];
  for (const id of ids) {
    const item = items.find((i) => i.id === id)!;
    for (const colour of colours) if (colour[2] !== item.art.base) out.push(colourway(item, colour, out.length));
  }
  return out;
}

/** A one-off showroom sample of a garment: its picture and colour, no size table. */
function sample<T extends TopItem | BottomItem>(item: T): T {
  const { sizes: _sizes, ...detail } = item.detail;
  return {
    ...item,
    id: `${item.id}-sample`,
    closetId: `${item.closetId}-SMP`,
    closetName: `${item.closetName} (쇼룸 샘플)`,
    price: Math.round((item.price * 0.6) / 100) * 100,
    metadata: { ...item.metadata, nameEn: `${item.metadata.nameEn} (showroom sample)` },
    detail,
  };
}

const TOP_COLOURWAYS = colourways(
  TOPS,
  ['tshirt-01', 'tshirt-04', 'knit-01', 'knit-03', 'sweater-03', 'sweatshirt-01', 'hoodie-01', 'hoodie-02', 'sleeveless-01'],
  PALETTE,
);
const BOTTOM_COLOURWAYS = colourways(
  BOTTOMS,
  ['pants-03', 'pants-05', 'shorts-04', 'skirt-02'],
  PALETTE.filter((_, i) => i % 4 === 0),
);
const SAMPLES: (TopItem | BottomItem)[] = [
  sample(TOPS.find((i) => i.id === 'tshirt-01')!),
  sample(TOPS.find((i) => i.id === 'sweatshirt-01')!),
  sample(BOTTOMS.find((i) => i.id === 'pants-05')!),
  sample(BOTTOMS.find((i) => i.id === 'skirt-02')!),
];

/** Outerwear, drawn like the shirt or hoodie it is cut like. */
const OUTERWEAR: OuterItem[] = [
  ['shirt-01', 'Overshirt', 'outer-01', '울 블렌드 오버셔츠 재킷', 'Wool-blend Overshirt Jacket', PALETTE[6]!],
  ['hoodie-01', 'Zip-up', 'outer-02', '후드 집업 재킷', 'Hooded Zip-up Jacket', PALETTE[2]!],
  ['shirt-02', 'Overshirt', 'outer-03', '코튼 초어 재킷', 'Cotton Chore Jacket', PALETTE[15]!],
  ['hoodie-02', 'Zip-up', 'outer-04', '플리스 집업', 'Fleece Zip-up', PALETTE[14]!],
].map(([baseId, subcategory, id, ko, en, colour]) => {
  const base = colourway(TOPS.find((i) => i.id === baseId)!, colour as Colour, 0);
  return {
    ...base,
    category: 'OUTER',
    subcategory: subcategory as string,
    id: id as string,
    closetId: `QV-OT-25${(id as string).slice(-2)}`,
    closetName: ko as string,
    genders: UNISEX,
    occasions: ['DAILY', 'WORK'],
    price: base.price + 40000,
    metadata: { ...base.metadata, nameEn: en as string },
  };
});

// ---------------------------------------------------------------------------
// exports

const ALL_TOPS: TopItem[] = [...TOPS, ...TOP_COLOURWAYS, ...SAMPLES.filter((i): i is TopItem => i.category === 'TOP')];
const ALL_BOTTOMS: BottomItem[] = [
  ...BOTTOMS,
  ...BOTTOM_COLOURWAYS,
  ...SAMPLES.filter((i): i is BottomItem => i.category === 'BOTTOM'),
];
export const SEED_GARMENTS: readonly GarmentItem[] = [...ALL_TOPS, ...ALL_BOTTOMS, ...ACCESSORIES];
export const SEED_POSES: readonly PoseItem[] = POSES;
export const SEED_OUTERWEAR: readonly OuterItem[] = OUTERWEAR;
/**
 * Everything the catalogue starts with, in catalogue order: the store's own
 * tops with outerwear among them (so that the top picker's first page holds
 * some), the
 * colourways and samples, bottoms, accessories and poses.
 */
export const SEED_CATALOGUE: readonly SeedItem[] = [
  ...TOPS.slice(0, 10),
  ...OUTERWEAR,
  ...TOPS.slice(10),
  ...ALL_TOPS.slice(TOPS.length),
  ...ALL_BOTTOMS,
  ...ACCESSORIES,
  ...POSES,
];

/**
 * What each of the demo account's presets shows, by preset name (the names
 * the demo account is created with). "Main floor" shows the whole catalogue;
 * the other two are smaller edits of it.
 */
export interface SeedPresetSelection {
  presetName: string;
  itemIds: readonly string[];
}

export const SEED_PRESET_SELECTIONS: readonly SeedPresetSelection[] = [
  { presetName: 'Main floor', itemIds: SEED_CATALOGUE.map((item) => item.id) },
  {
    presetName: 'Spring collection',
    itemIds: [
      'tshirt-01', 'tshirt-02', 'tshirt-04', 'shirt-02', 'shirt-03', 'shirt-04', 'knit-01', 'knit-03',
      'sweatshirt-02', 'hoodie-02', 'sleeveless-01', 'sleeveless-02',
      'pants-02', 'pants-05', 'shorts-02', 'shorts-04', 'skirt-01', 'skirt-02', 'jeans-02', 'jeans-05',
      'shoes-01', 'shoes-02', 'shoes-05', 'bag-01', 'bag-02', 'bag-04', 'hat-02', 'watch-02',
      'necklace-01', 'bracelet-02', 'glasses-02', 'earrings-01', 'earrings-02',
      'pose-01', 'pose-02', 'pose-04',
    ],
  },
  {
    presetName: 'Pop-up corner',
    itemIds: [
      'tshirt-03', 'tshirt-05', 'sweatshirt-01', 'sweatshirt-03', 'hoodie-01', 'hoodie-03', 'sleeveless-03',
      'sweater-03', 'pants-03', 'pants-04', 'shorts-01', 'shorts-03', 'jeans-01', 'jeans-03', 'jeans-04',
      'shoes-01', 'shoes-03', 'shoes-04', 'bag-03', 'hat-01', 'hat-03', 'watch-01', 'necklace-02',
      'bracelet-01', 'glasses-01',
      'pose-03', 'pose-05', 'pose-06',
    ],
  },
];

/** The catalogue item with this id, if any. */
export function seedItem(id: string): SeedItem | undefined {
  return SEED_CATALOGUE.find((item) => item.id === id);
}

// The personal-colour service writes its results in Korean. These are the
// terms it uses (season names, tones, colours, materials, shoes and the few
// joining words of its sentences) with their text in each other language, one
// row a term, so that every language covers the same terms. Season sub-types
// keep their English name in brackets outside English.

export const TERM_LANGUAGES = ['en', 'ja', 'zh-CN', 'zh-TW', 'vi', 'th'] as const;
export type TermLanguage = (typeof TERM_LANGUAGES)[number];

type Row = readonly [ko: string, en: string, ja: string, zhCN: string, zhTW: string, vi: string, th: string];

const SEASONS: readonly Row[] = [
  ['봄 웜톤', 'Spring Warm', 'スプリングウォーム', '春季暖色', '春季暖色', 'Xuân ấm', 'สปริงวอร์ม'],
  ['여름 쿨톤', 'Summer Cool', 'サマークール', '夏季冷色', '夏季冷色', 'Hạ lạnh', 'ซัมเมอร์คูล'],
  ['가을 웜톤', 'Autumn Warm', 'オータムウォーム', '秋季暖色', '秋季暖色', 'Thu ấm', 'ออทัมน์วอร์ม'],
  ['겨울 쿨톤', 'Winter Cool', 'ウィンタークール', '冬季冷色', '冬季冷色', 'Đông lạnh', 'วินเทอร์คูล'],
  ['봄 웜 라이트', 'Spring Warm Light', 'スプリングウォーム(Light)', '春季暖色(Light)', '春季暖色(Light)', 'Xuân ấm (Light)', 'สปริงวอร์ม (Light)'],
  ['봄 웜 브라이트', 'Spring Warm Bright', 'スプリングウォーム(Bright)', '春季暖色(Bright)', '春季暖色(Bright)', 'Xuân ấm (Bright)', 'สปริงวอร์ม (Bright)'],
  ['여름 쿨 라이트', 'Summer Cool Light', 'サマークール(Light)', '夏季冷色(Light)', '夏季冷色(Light)', 'Hạ lạnh (Light)', 'ซัมเมอร์คูล (Light)'],
  ['여름 쿨 뮤트', 'Summer Cool Mute', 'サマークール(Mute)', '夏季冷色(Mute)', '夏季冷色(Mute)', 'Hạ lạnh (Mute)', 'ซัมเมอร์คูล (Mute)'],
  ['가을 웜 뮤트', 'Autumn Warm Mute', 'オータムウォーム(Mute)', '秋季暖色(Mute)', '秋季暖色(Mute)', 'Thu ấm (Mute)', 'ออทัมน์วอร์ม (Mute)'],
  ['가을 웜 딥', 'Autumn Warm Deep', 'オータムウォーム(Deep)', '秋季暖色(Deep)', '秋季暖色(Deep)', 'Thu ấm (Deep)', 'ออทัมน์วอร์ม (Deep)'],
  ['겨울 쿨 브라이트', 'Winter Cool Bright', 'ウィンタークール(Bright)', '冬季冷色(Bright)', '冬季冷色(Bright)', 'Đông lạnh (Bright)', 'วินเทอร์คูล (Bright)'],
  ['겨울 쿨 딥', 'Winter Cool Deep', 'ウィンタークール(Deep)', '冬季冷色(Deep)', '冬季冷色(Deep)', 'Đông lạnh (Deep)', 'วินเทอร์คูล (Deep)'],
  ['봄 웜', 'Spring Warm', 'スプリングウォーム', '春季暖色', '春季暖色', 'Xuân ấm', 'สปริงวอร์ม'],
  ['여름 쿨', 'Summer Cool', 'サマークール', '夏季冷色', '夏季冷色', 'Hạ lạnh', 'ซัมเมอร์คูล'],
  ['가을 웜', 'Autumn Warm', 'オータムウォーム', '秋季暖色', '秋季暖色', 'Thu ấm', 'ออทัมน์วอร์ม'],
  ['겨울 쿨', 'Winter Cool', 'ウィンタークール', '冬季冷色', '冬季冷色', 'Đông lạnh', 'วินเทอร์คูล'],
];

const TONES: readonly Row[] = [
  ['웜톤', 'Warm tone', 'ウォームトーン', '暖色调', '暖色調', 'Tông ấm', 'โทนอุ่น'],
  ['쿨톤', 'Cool tone', 'クールトーン', '冷色调', '冷色調', 'Tông lạnh', 'โทนเย็น'],
  ['라이트', 'Light', 'ライト', '浅色', '淺色', 'Sáng', 'ไลท์'],
  ['브라이트', 'Bright', 'ブライト', '明亮', '明亮', 'Rực rỡ', 'ไบรท์'],
  ['뮤트', 'Mute', 'ミュート', '雾调', '霧調', 'Trầm dịu', 'มิวท์'],
  ['딥', 'Deep', 'ディープ', '深色', '深色', 'Đậm', 'ดีพ'],
  ['소프트', 'Soft', 'ソフト', '柔和', '柔和', 'Dịu nhẹ', 'ซอฟต์'],
];

const COLOURS: readonly Row[] = [
  ['블랙', 'Black', 'ブラック', '黑色', '黑色', 'Đen', 'ดำ'],
  ['퓨어 화이트', 'Pure White', 'ピュアホワイト', '纯白色', '純白色', 'Trắng tinh', 'ขาวบริสุทธิ์'],
  ['로즈 핑크', 'Rose Pink', 'ローズピンク', '玫瑰粉', '玫瑰粉', 'Hồng hoa hồng', 'ชมพูกุหลาบ'],
  ['로열 블루', 'Royal Blue', 'ロイヤルブルー', '宝蓝色', '寶藍色', 'Xanh hoàng gia', 'น้ำเงินรอยัล'],
  ['딥 퍼플', 'Deep Purple', 'ディープパープル', '深紫色', '深紫色', 'Tím đậm', 'ม่วงเข้ม'],
  ['트루 레드', 'True Red', 'トゥルーレッド', '正红色', '正紅色', 'Đỏ chuẩn', 'แดงแท้'],
  ['다크 차콜', 'Dark Charcoal', 'ダークチャコール', '深炭灰色', '深炭灰色', 'Than đậm', 'ชาร์โคลเข้ม'],
  ['쿨 그레이', 'Cool Grey', 'クールグレー', '冷灰色', '冷灰色', 'Xám lạnh', 'เทาโทนเย็น'],
  ['네이비', 'Navy', 'ネイビー', '藏青色', '藏青色', 'Xanh navy', 'กรมท่า'],
  ['골드', 'Gold', 'ゴールド', '金色', '金色', 'Vàng gold', 'ทอง'],
  ['샌드 베이지', 'Sand Beige', 'サンドベージュ', '沙米色', '沙米色', 'Be cát', 'เบจทราย'],
  ['새들 브라운', 'Saddle Brown', 'サドルブラウン', '马鞍棕', '馬鞍棕', 'Nâu yên ngựa', 'น้ำตาลแซดเดิล'],
  ['올리브 그린', 'Olive Green', 'オリーブグリーン', '橄榄绿', '橄欖綠', 'Xanh ô liu', 'เขียวมะกอก'],
  ['웜 그레이', 'Warm Grey', 'ウォームグレー', '暖灰色', '暖灰色', 'Xám ấm', 'เทาโทนอุ่น'],
  ['코코아', 'Cocoa', 'ココア', '可可色', '可可色', 'Ca cao', 'โกโก้'],
  ['토프', 'Taupe', 'トープ', '灰褐色', '灰褐色', 'Nâu xám', 'เทาอมน้ำตาล'],
  ['다크 초콜릿', 'Dark Chocolate', 'ダークチョコレート', '深巧克力色', '深巧克力色', 'Sô-cô-la đậm', 'ช็อกโกแลตเข้ม'],
  ['크림 아이보리', 'Cream Ivory', 'クリームアイボリー', '奶油象牙白', '奶油象牙白', 'Kem ngà', 'ครีมงาช้าง'],
  ['차콜 그레이', 'Charcoal Grey', 'チャコールグレー', '炭灰色', '炭灰色', 'Xám than', 'เทาชาร์โคล'],
  ['비비드 레드', 'Vivid Red', 'ビビッドレッド', '鲜红色', '鮮紅色', 'Đỏ tươi', 'แดงสด'],
  ['시안', 'Cyan', 'シアン', '青色', '青色', 'Xanh lơ', 'ไซแอน'],
  ['마젠타', 'Magenta', 'マゼンタ', '品红色', '品紅色', 'Đỏ tía', 'มาเจนต้า'],
  ['실버', 'Silver', 'シルバー', '银色', '銀色', 'Bạc', 'เงิน'],
  ['브라운', 'Brown', 'ブラウン', '棕色', '棕色', 'Nâu', 'น้ำตาล'],
  ['그레이', 'Grey', 'グレー', '灰色', '灰色', 'Xám', 'เทา'],
  ['레드', 'Red', 'レッド', '红色', '紅色', 'Đỏ', 'แดง'],
  ['화이트', 'White', 'ホワイト', '白色', '白色', 'Trắng', 'ขาว'],
  ['퍼플', 'Purple', 'パープル', '紫色', '紫色', 'Tím', 'ม่วง'],
];

const MATERIALS: readonly Row[] = [
  ['아세테이트', 'Acetate', 'アセテート', '醋酸纤维', '醋酸纖維', 'Acetate', 'อะซิเตท'],
  ['메탈', 'Metal', 'メタル', '金属', '金屬', 'Kim loại', 'โลหะ'],
  ['화이트 골드', 'White Gold', 'ホワイトゴールド', '白K金', '白K金', 'Vàng trắng', 'ไวท์โกลด์'],
  ['플래티넘', 'Platinum', 'プラチナ', '铂金', '鉑金', 'Bạch kim', 'แพลทินัม'],
  ['실크', 'Silk', 'シルク', '丝绸', '絲綢', 'Lụa', 'ผ้าไหม'],
  ['새틴', 'Satin', 'サテン', '缎面', '緞面', 'Sa tanh', 'ผ้าซาติน'],
  ['매끄러운', 'Smooth', 'なめらかな', '光滑的', '光滑的', 'trơn láng', 'เรียบลื่น'],
  ['울', 'Wool', 'ウール', '羊毛', '羊毛', 'Len', 'ผ้าวูล'],
  ['또는', 'or', 'または', '或', '或', 'hoặc', 'หรือ'],
  ['컬러의', 'colored', 'カラーの', '色的', '色的', 'màu', 'สี'],
  ['슬림핏', 'Slim-fit', 'スリムフィット', '修身', '修身', 'Dáng ôm', 'ทรงสลิมฟิต'],
  ['테일러드', 'Tailored', 'テーラード', '剪裁合身', '剪裁合身', 'Cắt may', 'ทรงเทเลอร์'],
  ['팬츠', 'Pants', 'パンツ', '裤子', '褲子', 'Quần', 'กางเกง'],
  ['수트', 'Suit', 'スーツ', '西装', '西裝', 'Bộ vest', 'สูท'],
  ['자켓', 'Jacket', 'ジャケット', '夹克', '夾克', 'Áo khoác', 'แจ็คเก็ต'],
  ['코튼', 'Cotton', 'コットン', '棉', '棉', 'Cotton', 'ผ้าฝ้าย'],
  ['린넨', 'Linen', 'リネン', '亚麻', '亞麻', 'Vải lanh', 'ผ้าลินิน'],
  ['브라운 톨토이즈', 'Brown Tortoise', 'ブラウンべっ甲', '棕色玳瑁', '棕色玳瑁', 'Đồi mồi nâu', 'กระน้ำตาล'],
  ['매트 골드', 'Matte Gold', 'マットゴールド', '哑光金', '霧面金', 'Vàng mờ', 'ทองด้าน'],
  ['로즈골드', 'Rose Gold', 'ローズゴールド', '玫瑰金', '玫瑰金', 'Vàng hồng', 'โรสโกลด์'],
  ['로즈 골드', 'Rose Gold', 'ローズゴールド', '玫瑰金', '玫瑰金', 'Vàng hồng', 'โรสโกลด์'],
  ['무광 실버', 'Matte Silver', 'マットシルバー', '哑光银', '霧面銀', 'Bạc mờ', 'เงินด้าน'],
  ['캐시미어', 'Cashmere', 'カシミヤ', '羊绒', '羊絨', 'Cashmere', 'แคชเมียร์'],
  ['스웨이드', 'Suede', 'スエード', '麂皮', '麂皮', 'Da lộn', 'หนังกลับ'],
  ['차분한', 'calm', '落ち着いた', '沉稳的', '沉穩的', 'trầm', 'สุขุม'],
  ['다크 브라운', 'dark brown', 'ダークブラウン', '深棕色', '深棕色', 'nâu đậm', 'น้ำตาลเข้ม'],
  ['매트', 'matte', 'マット', '哑光', '霧面', 'mờ', 'ด้าน'],
  ['무광', 'matte', 'マット', '哑光', '霧面', 'mờ', 'ด้าน'],
];

// Words of the shoe suggestions the reference service writes.
const SHOES: readonly Row[] = [
  ['가죽', 'leather', 'レザー', '皮革', '皮革', 'da', 'หนัง'],
  ['로퍼', 'loafers', 'ローファー', '乐福鞋', '樂福鞋', 'giày lười', 'โลฟเฟอร์'],
  ['스니커즈', 'sneakers', 'スニーカー', '运动鞋', '運動鞋', 'giày sneaker', 'สนีกเกอร์'],
  ['부츠', 'boots', 'ブーツ', '靴子', '靴子', 'bốt', 'บูท'],
  ['더비', 'derby shoes', 'ダービーシューズ', '德比鞋', '德比鞋', 'giày derby', 'รองเท้าดาร์บี้'],
];

const ROWS: readonly Row[] = [...SEASONS, ...TONES, ...COLOURS, ...MATERIALS, ...SHOES];

/** Korean term → its text, one table per language. */
const tableOf = (language: TermLanguage): ReadonlyMap<string, string> =>
  new Map(ROWS.map((row) => [row[0], row[TERM_LANGUAGES.indexOf(language) + 1]]));

export const TERM_TABLES: Readonly<Record<TermLanguage, ReadonlyMap<string, string>>> = {
  en: tableOf('en'),
  ja: tableOf('ja'),
  'zh-CN': tableOf('zh-CN'),
  'zh-TW': tableOf('zh-TW'),
  vi: tableOf('vi'),
  th: tableOf('th'),
};

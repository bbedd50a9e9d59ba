import { describe, expect, it } from 'vitest';
import { DICTIONARY } from './dictionary';
import { DEFAULT_LANGUAGE, LANGUAGES, findLanguage, isLanguageCode } from './languages';
import { subcategoryKey, translate, translateSubcategory } from './translate';

/** Every message key of the kiosk, Japanese-only FEATURE_UNDER_DEVELOPMENT included. */
const ALL_KEYS = [
  'AUTO_CAM_TITLE_1', 'AUTO_CAM_TITLE_2', 'AUTO_CAM_STARTING_1', 'AUTO_CAM_STARTING_2',
  'AUTO_CAM_PALM', 'AUTO_CAM_COUNTDOWN', 'AUTO_CAM_GUIDE_TOP', 'AUTO_CAM_GUIDE_BOTTOM',
  'AUTO_CAM_GUIDE_ITEM', 'CAMERA_CAPTURE_ONCE', 'CAMERA_STAND_NATURALLY',
  'CAMERA_COUNTDOWN_TITLE', 'CAMERA_COUNTDOWN_DESC', 'CAMERA_CAPTURE_TWICE',
  'CAMERA_POSE_GUIDE_PREFIX', 'CAMERA_POSE_GUIDE_SUFFIX', 'FRONT_DIRECTION', 'SIDE_DIRECTION',
  'FRONT_POSE', 'SIDE_POSE', 'SECOND', 'CHECK_PHOTO', 'RETAKE', 'USE_PHOTO', 'CAPTURE_POSE',
  'CAPTURE_TOP', 'CAPTURE_BOTTOM', 'CAPTURE_ITEM', 'START_CAPTURE', 'TAKE_PHOTO',
  'NO_FRONT_PHOTO', 'NO_SIDE_PHOTO', 'SAMPLE_MODEL', 'FACE_FILTER_PROCESSING', 'CLICK_TO',
  'CLICK_TO_UPLOAD', 'VIEW_RESULT', 'SETTINGS_CAMERA', 'SETTINGS_CAMERA_ALIGNMENT',
  'DEFAULT_CAMERA', 'CAMERA_CALIBRATION_BTN', 'CAMERA_CALIBRATION_TITLE',
  'CAMERA_CALIBRATION_DESC', 'CAMERA_GUIDE_SILHOUETTE', 'CAMERA_GUIDE_GRID',
  'CAMERA_GUIDE_CROSSHAIR', 'CAMERA_GUIDE_HEAD_LINE', 'CAMERA_GUIDE_FEET_LINE', 'CAMERA_ROTATE',
  'CAMERA_MIRROR', 'CAMERA_MIRROR_ON', 'CAMERA_MIRROR_OFF', 'SETTINGS_REMEMBER_CAMERA',
  'MEASURE_SIZE', 'MEASURE_START', 'MEASURE_IN_PROGRESS', 'MEASURING_SIZE', 'MEASURE_ERROR',
  'BODY_SIZE_MEASUREMENT', 'CONFIRM_MEASURED_SIZES', 'ENTER_BODY_INFO', 'START_ANALYSIS',
  'HEIGHT', 'HEIGHT_COLON', 'SHOULDER_WIDTH', 'CHEST_CIRCUMFERENCE', 'WAIST_CIRCUMFERENCE',
  'HIP_CIRCUMFERENCE', 'ARM_LENGTH', 'LEG_LENGTH', 'TORSO_LENGTH', 'CLOTH_LENGTH',
  'SLEEVE_LENGTH', 'GENDER', 'FEMALE', 'MALE', 'SIZE', 'SIZE_INFO', 'SIZE_RECOMMENDATION',
  'RECOMMENDED_SIZE', 'RECOMMEND_FIT_SIZE', 'RECOMMEND_LOOSE_SIZE', 'CONTINUE_FITTING',
  'PERSONAL_COLOR', 'PERSONAL_COLOR_ANALYZING', 'PERSONAL_COLOR_WAITING',
  'YOUR_PERSONAL_COLOR_IS', 'PCCS_TONE', 'BEST_COLOR', 'SECOND_BEST_COLOR', 'WORST_COLOR',
  'SPRING_WARM', 'SUMMER_COOL', 'AUTUMN_WARM', 'WINTER_COOL', 'RECOMMENDED_ITEMS_TITLE',
  'RECOMMEND_EYEWEAR', 'RECOMMEND_TIE_COLOR', 'RECOMMEND_MATERIAL', 'RECOMMEND_FIT',
  'RECOMMEND_FOOTWEAR', 'SAVE_RESULT', 'PRINT', 'MODEL', 'SELECT_MODEL', 'SELECT_TOP',
  'SELECT_BOTTOM', 'SELECT_ITEM', 'SELECT_CLOTHES_GUIDE', 'SELECTION_COMPLETE', 'TOP', 'BOTTOM',
  'ITEM', 'OUTER', 'ALL', 'WOMEN', 'MEN', 'KIDS', 'FASHION', 'OCCASION_DAILY', 'OCCASION_DATE',
  'OCCASION_FORMAL', 'OCCASION_SPORT', 'OCCASION_WORK', 'OCCASION_PARTY', 'SEARCH_PLACEHOLDER',
  'NO_PRODUCT', 'NEXT', 'RESET', 'START_VIRTUAL_FITTING', 'STYLE_WITH_OTHER_ITEMS',
  'CLOSE_OPTIONAL_ITEMS', 'TOP_STYLE', 'DEFAULT', 'TUCKED', 'UNTUCKED', 'REMOVE_BG',
  'BG_REMOVE_START', 'BG_REMOVE_IN_PROGRESS', 'BG_REMOVE_FAIL', 'NO_IMAGE', 'PRODUCT',
  'PRODUCT_INFO', 'PRODUCT_NAME', 'PRODUCT_CODE', 'PRICE', 'FEATURE', 'ORIGIN', 'BAG', 'HAT',
  'GLASS', 'SHOES', 'NECK', 'WATCH', 'RIMLESS', 'GILT', 'HORN_RIM', 'SUNGLASSES', 'NECKLACE',
  'BRACELET', 'GLASSES', 'EARRINGS', 'SUBCATEGORY_T_SHIRT', 'SUBCATEGORY_SHIRT',
  'SUBCATEGORY_KNIT', 'SUBCATEGORY_SWEATER', 'SUBCATEGORY_SWEATSHIRT', 'SUBCATEGORY_HOODIE',
  'SUBCATEGORY_SLEEVELESS', 'SUBCATEGORY_PANTS', 'SUBCATEGORY_SHORTS', 'SUBCATEGORY_SKIRT',
  'SUBCATEGORY_JEANS', 'SUBCATEGORY_SHOES', 'SUBCATEGORY_BAG', 'SUBCATEGORY_HAT',
  'SUBCATEGORY_WATCH', 'SUBCATEGORY_NECKLACE', 'SUBCATEGORY_BRACELET', 'SUBCATEGORY_GLASSES',
  'SUBCATEGORY_EARRINGS', 'FITTING_TITLE', 'FITTING_IN_PROGRESS', 'FITTING_STEP_CHECK_STYLE',
  'FITTING_STEP_ANALYZE_BODY', 'FITTING_STEP_GENERATE_AI', 'FITTING_STEP_FIRST_LOOK',
  'FITTING_STEP_ALMOST_DONE', 'FITTING_TIMEOUT', 'FITTING_VIDEO_GEN_REQUIRED',
  'CHECK_FITTING_RESULT', 'CHECK_STYLE_SUGGESTION_RESULT', 'PROCESSING', 'COMPARE', 'IMAGE',
  'VIDEO', 'VIDEO_LABEL', 'VIDEO_IN_PROGRESS', 'VIDEO_DISABLED_ON_DEVICE',
  'VIDEO_DISABLED_FOR_MEMBER', 'VIDEO_LIMIT_EXCEEDED', 'VIDEO_ERROR_POLICY', 'VIDEO_UNAVAILABLE',
  'AI_SYSTEM_STARTING', 'AI_ANALYZING', 'AI_RECOMMEND', 'AI_RECOMMENDING',
  'AI_RECOMMEND_FAILED', 'AI_RECOMMEND_FAILED_DESC', 'FEATURE_UNDER_DEVELOPMENT',
  'FEATURE_UNDER_DEVELOPMENT_DESC', 'DOWNLOAD_FITTING', 'APP_DOWNLOAD', 'APP_PROMO', 'QR_CODE',
  'QR_DOWNLOAD_GUIDE', 'QR_SAVE_FITTING_RESULT', 'QR_SAVE_WARNING', 'LOADING_IMAGE',
  'IMAGE_LOAD_FAILED', 'HOME_TITLE', 'LOGIN_ID', 'LOGIN_PW', 'LOGIN_ID_PLACEHOLDER',
  'LOGIN_PW_PLACEHOLDER', 'LOGIN_REMEMBER', 'LOGIN_BUTTON', 'LOGIN_IN_PROGRESS',
  'LOGIN_ERROR_MISSING_FIELDS', 'LOGIN_ERROR_AUTH_FAILED', 'LOGIN_ERROR_DEVICE_CONFLICT',
  'LOGIN_ERROR_NETWORK', 'LOGIN_ERROR_DEVICE_NOT_FOUND', 'LOGIN_ERROR_DISABLED',
  'LOGIN_QR_GUIDE', 'LOGIN_QR_EXPIRED', 'LOGIN_QR_REFRESH', 'LOGIN_QR_SESSION_LOST', 'PRESET_SELECT_TITLE',
  'PRESET_EMPTY', 'PRESET_DEFAULT_NAME', 'PLEASE_LOGIN_FIRST', 'NETWORK_INITIALIZING',
  'NETWORK_OFFLINE_TITLE', 'NETWORK_OFFLINE_DESC', 'NETWORK_SERVER_ERROR_TITLE',
  'NETWORK_SERVER_ERROR_DESC', 'NETWORK_RETRY', 'NETWORK_ERROR_CODE', 'PLEASE_WAIT',
  'PLEASE_WAIT_DOTS', 'SETTINGS_OPTIONS', 'SETTINGS_LANGUAGE', 'SETTINGS_SOUND',
  'SETTINGS_VOICE_GUIDE', 'SETTINGS_UPDATE', 'SETTINGS_CURRENT_VERSION',
  'SETTINGS_CHECK_UPDATE', 'SETTINGS_UPDATE_CHECKING', 'SETTINGS_UPDATE_AVAILABLE',
  'SETTINGS_UP_TO_DATE', 'SETTINGS_UPDATE_DOWNLOADING', 'SETTINGS_UPDATE_INSTALLING',
  'SETTINGS_UPDATE_ERROR', 'SETTINGS_UPDATE_NOW', 'SETTINGS_UPDATE_LATER',
  'SETTINGS_UPDATE_NOT_DESKTOP_APP', 'SETTINGS_VIDEO_GEN', 'SETTINGS_LOCAL_SAVE',
  'SETTINGS_SELECT_FOLDER', 'SETTINGS_LOCAL_SAVE_KIOSK_ONLY', 'SETTINGS_GO_FOLDER',
  'SETTINGS_SCREEN_RECORD', 'SETTINGS_SCREEN_RECORD_START', 'SETTINGS_SCREEN_RECORD_STOP',
  'SETTINGS_RESET_PRESET', 'SETTINGS_RESET_DESC', 'SETTINGS_AUTO_WAKE', 'SETTINGS_SYSTEM_OFF',
  'SETTINGS_KIOSK_ONLY', 'SETTINGS_KIOSK_OFF', 'SETTINGS_ACCOUNT_INFO', 'SETTINGS_ENTER_ID',
  'SETTINGS_ENTER_PW', 'SETTINGS_DEVICE_NAME', 'SETTINGS_ENTER_DEVICE_NAME', 'SETTINGS_LOGIN',
  'SETTINGS_LOGIN_IN_PROGRESS', 'SETTINGS_LOGIN_ERROR_MISSING_FIELDS',
  'SETTINGS_LOGIN_ERROR_DISABLED', 'SETTINGS_LOGIN_ERROR_DEVICE_LIMIT',
  'SETTINGS_LOGIN_ERROR_AUTH_FAILED', 'SETTINGS_GATE_NEEDS_SERVER', 'SETTINGS_LOGIN_ERROR_HWID',
  'SETTINGS_LOGIN_ERROR_GENERIC', 'SETTINGS_BRAND_NAME', 'SETTINGS_BRAND_DEMO',
  'SETTINGS_STORE_NAME', 'SETTINGS_MANAGE_PRESET', 'SETTINGS_PRESET', 'SETTINGS_TEST_PAYMENT',
  'SETTINGS_LOGOUT', 'SETTINGS_REMEMBER_LOGIN', 'SETTINGS_ACCOUNT_HELP_TITLE',
  'SETTINGS_ACCOUNT_HELP_1', 'SETTINGS_ACCOUNT_HELP_2', 'SETTINGS_ACCOUNT_HELP_3',
  'SETTINGS_SKIP_START', 'SETTINGS_HIGH_QUALITY_IMAGES', 'SETTINGS_RESET_CONFIRM_TITLE',
  'SETTINGS_RESET_CONFIRM_DESC', 'SETTINGS_RESET_CONFIRM_OK', 'SETTINGS_RESET_CONFIRM_CANCEL',
  'SETTINGS_QUIT_CONFIRM_TITLE', 'SETTINGS_QUIT_CONFIRM_DESC', 'SETTINGS_QUIT_CONFIRM_OK',
  'SETTINGS_DEVICE_NAME_SKIP', 'SETTINGS_DEVICE_NAME_FINISH', 'SETTINGS_SELECT_DEVICE_TITLE',
  'SETTINGS_DEVICE_LIST_WARNING', 'SETTINGS_AUTO_IDLE', 'SETTINGS_AUTO_IDLE_TIMEOUT',
  'SETTINGS_FACE_FILTER', 'CLOSE', 'CONFIRM', 'RETRY', 'GO_BACK',
] as const;

const JAPANESE_ONLY = 'FEATURE_UNDER_DEVELOPMENT';
const SHARED_KEYS = ALL_KEYS.filter((k) => k !== JAPANESE_ONLY);

/** English texts fixed by the screens that show them. */
const ENGLISH: ReadonlyArray<readonly [string, string]> = [
  ['AUTO_CAM_STARTING_1', "Shooting will start shortly."],
  ['AUTO_CAM_STARTING_2', "Please pose and look straight ahead."],
  ['AUTO_CAM_PALM', "Touch the screen or show your palm\nto start"],
  ['AUTO_CAM_GUIDE_TOP', "Please center the top garment"],
  ['AUTO_CAM_GUIDE_BOTTOM', "Please center the bottom garment"],
  ['AUTO_CAM_GUIDE_ITEM', "Please center the item"],
  ['CAMERA_CAPTURE_ONCE', "Taking your photo for virtual fitting."],
  ['CAMERA_STAND_NATURALLY', "Please stand naturally in front of the camera."],
  ['CAMERA_COUNTDOWN_TITLE', "Shooting in progress."],
  ['CAMERA_COUNTDOWN_DESC', "Please look at the camera on the right."],
  ['CAMERA_POSE_GUIDE_PREFIX', "Pose and look"],
  ['CAMERA_POSE_GUIDE_SUFFIX', "."],
  ['FRONT_DIRECTION', "forward"],
  ['SIDE_DIRECTION', "to the side"],
  ['SECOND', "sec"],
  ['CHECK_PHOTO', "Photo captured.\nUse this photo for fitting?"],
  ['RETAKE', "Retake"],
  ['USE_PHOTO', "Proceed with this photo"],
  ['CAPTURE_POSE', "Pose\nCapture"],
  ['CAPTURE_TOP', "Top to Wear\nCapture"],
  ['CAPTURE_BOTTOM', "Bottom to Wear\nCapture"],
  ['CAPTURE_ITEM', "Item to Wear\nCapture"],
  ['TAKE_PHOTO', "Take Photo"],
  ['NO_FRONT_PHOTO', "No Front Photo"],
  ['SAMPLE_MODEL', "Sample Model"],
  ['FACE_FILTER_PROCESSING', "Refining image..."],
  ['CLICK_TO', "Click to"],
  ['CLICK_TO_UPLOAD', "Click to upload"],
  ['VIEW_RESULT', "View Result"],
  ['SETTINGS_CAMERA', "Camera"],
  ['DEFAULT_CAMERA', "Default Camera"],
  ['CAMERA_CALIBRATION_BTN', "View Live Camera"],
  ['CAMERA_ROTATE', "Rotate 90°"],
  ['CAMERA_MIRROR', "Mirror"],
  ['MEASURE_SIZE', "Body Analysis"],
  ['MEASURING_SIZE', "Measuring body size..."],
  ['MEASURE_ERROR', "An error occurred during measurement."],
  ['BODY_SIZE_MEASUREMENT', "Body Size Measurement"],
  ['CONFIRM_MEASURED_SIZES', "Please check the measured sizes."],
  ['ENTER_BODY_INFO', "Enter Body Info"],
  ['START_ANALYSIS', "Start Analysis"],
  ['HEIGHT', "Height"],
  ['HEIGHT_COLON', "Height:"],
  ['SHOULDER_WIDTH', "Shoulder:"],
  ['CHEST_CIRCUMFERENCE', "Chest:"],
  ['WAIST_CIRCUMFERENCE', "Waist:"],
  ['HIP_CIRCUMFERENCE', "Hip:"],
  ['ARM_LENGTH', "Arm:"],
  ['LEG_LENGTH', "Leg:"],
  ['TORSO_LENGTH', "Torso:"],
  ['CLOTH_LENGTH', "Length:"],
  ['SLEEVE_LENGTH', "Sleeve:"],
  ['FEMALE', "Female"],
  ['MALE', "Male"],
  ['SIZE', "Size"],
  ['SIZE_RECOMMENDATION', "Size Recommendation"],
  ['RECOMMEND_FIT_SIZE', "If you want a comfortable yet well-fitting fit, we recommend size {size}."],
  ['RECOMMEND_LOOSE_SIZE', "If you want a slightly more relaxed and loose fit, we recommend size {size}."],
  ['CONTINUE_FITTING', "Continue to Fitting"],
  ['PERSONAL_COLOR_ANALYZING', "Analyzing personal color..."],
  ['YOUR_PERSONAL_COLOR_IS', "Your personal color is"],
  ['PCCS_TONE', "PCCS Tone"],
  ['BEST_COLOR', "Best matching colors"],
  ['SECOND_BEST_COLOR', "Good matching colors"],
  ['WORST_COLOR', "Worst colors"],
  ['SPRING_WARM', "Spring Warm"],
  ['SUMMER_COOL', "Summer Cool"],
  ['AUTUMN_WARM', "Autumn Warm"],
  ['WINTER_COOL', "Winter Cool"],
  ['RECOMMENDED_ITEMS_TITLE', "Recommended items"],
  ['RECOMMEND_EYEWEAR', "Glasses / Eyewear"],
  ['RECOMMEND_TIE_COLOR', "Tie / Color"],
  ['RECOMMEND_MATERIAL', "Recommended Fabric"],
  ['RECOMMEND_FOOTWEAR', "Shoes / Footwear"],
  ['SAVE_RESULT', "Save result"],
  ['MODEL', "Model"],
  ['SELECT_MODEL', "Please select a model"],
  ['SELECT_TOP', "Please select a top"],
  ['SELECT_BOTTOM', "Please select a bottom"],
  ['SELECT_ITEM', "Please select an item"],
  ['SELECT_CLOTHES_GUIDE', "Select a category and choose clothes to try on."],
  ['TOP', "Top"],
  ['BOTTOM', "Bottom"],
  ['ITEM', "Item"],
  ['ALL', "All"],
  ['OCCASION_DAILY', "Daily"],
  ['OCCASION_DATE', "Date"],
  ['OCCASION_FORMAL', "Formal"],
  ['OCCASION_SPORT', "Sport"],
  ['OCCASION_WORK', "Work"],
  ['OCCASION_PARTY', "Party"],
  ['NO_PRODUCT', "No registered products."],
  ['NEXT', "Next"],
  ['RESET', "RESET"],
  ['START_VIRTUAL_FITTING', "Start Virtual Fitting"],
  ['STYLE_WITH_OTHER_ITEMS', "Style with other items"],
  ['CLOSE_OPTIONAL_ITEMS', "Close"],
  ['DEFAULT', "Default"],
  ['TUCKED', "Tucked"],
  ['UNTUCKED', "Untucked"],
  ['PRODUCT_INFO', "Product Info"],
  ['PRODUCT_NAME', "Product name"],
  ['PRODUCT_CODE', "Product code"],
  ['PRICE', "Price"],
  ['FEATURE', "Features"],
  ['ORIGIN', "Country of origin"],
  ['FITTING_TITLE', "Complete your own style!"],
  ['FITTING_STEP_CHECK_STYLE', "Checking your selected style"],
  ['FITTING_STEP_ANALYZE_BODY', "Analyzing body & product measurements"],
  ['FITTING_STEP_GENERATE_AI', "Generating your AI virtual fitting..."],
  ['FITTING_STEP_FIRST_LOOK', "Creating your first LOOK"],
  ['FITTING_STEP_ALMOST_DONE', "Almost done!"],
  ['FITTING_TIMEOUT', "Virtual fitting took too long. Please try again."],
  ['CHECK_FITTING_RESULT', "Check out your virtual fitting results!"],
  ['CHECK_STYLE_SUGGESTION_RESULT', "Check the style suggestion results!"],
  ['PROCESSING', "Processing..."],
  ['COMPARE', "Compare"],
  ['VIDEO_IN_PROGRESS', "Generating video..."],
  ['VIDEO_DISABLED_ON_DEVICE', "Video creation is disabled on this device."],
  ['VIDEO_DISABLED_FOR_MEMBER', "Video creation is disabled for this profile."],
  ['VIDEO_LIMIT_EXCEEDED', "Video limit has been reached."],
  ['VIDEO_ERROR_POLICY', "API policy error due to certain brands or models. Please try again with a different model or item!"],
  ['AI_ANALYZING', "Analyzing..."],
  ['AI_RECOMMEND', "AI Recommend"],
  ['AI_RECOMMENDING', "AI is generating styling recommendations for you..."],
  ['AI_RECOMMEND_FAILED', "Recommendation Failed"],
  ['AI_RECOMMEND_FAILED_DESC', "Failed to generate style recommendations. Please try again later."],
  ['FEATURE_UNDER_DEVELOPMENT_DESC', "The AI Recommend feature is currently under development. Please check back later!"],
  ['APP_PROMO', "Experience virtual fitting on the VESTORA app!"],
  ['QR_CODE', "QR Code"],
  ['QR_SAVE_FITTING_RESULT', "Save fitting result with QR code"],
  ['QR_SAVE_WARNING', "Fitting results will disappear if not saved."],
  ['LOADING_IMAGE', "Loading image..."],
  ['IMAGE_LOAD_FAILED', "Failed to load image. Please try again."],
  ['HOME_TITLE', "VESTORA"],
  ['LOGIN_ID', "ID"],
  ['LOGIN_PW', "PW"],
  ['LOGIN_ID_PLACEHOLDER', "Enter ID"],
  ['LOGIN_PW_PLACEHOLDER', "Enter Password"],
  ['LOGIN_REMEMBER', "Remember Login"],
  ['LOGIN_BUTTON', "Login"],
  ['LOGIN_IN_PROGRESS', "Logging in..."],
  ['LOGIN_ERROR_MISSING_FIELDS', "Please fill in all fields."],
  ['LOGIN_ERROR_AUTH_FAILED', "Invalid email or password."],
  ['LOGIN_ERROR_DEVICE_CONFLICT', "This device is already linked to another account."],
  ['LOGIN_ERROR_NETWORK', "Server connection failed. Please check your network."],
  ['LOGIN_ERROR_DEVICE_NOT_FOUND', "No devices registered to this account."],
  ['LOGIN_ERROR_DISABLED', "Account is disabled."],
  ['LOGIN_QR_GUIDE', "Please scan the QR code with your smartphone camera to authorize login."],
  ['LOGIN_QR_EXPIRED', "Authentication session expired. Please try again."],
  ['LOGIN_QR_REFRESH', "Refresh QR Code"],
  ['PRESET_SELECT_TITLE', "Select Preset"],
  ['PRESET_EMPTY', "No registered presets."],
  ['PRESET_DEFAULT_NAME', "Kiosk"],
  ['NETWORK_SERVER_ERROR_TITLE', "System Error"],
  ['NETWORK_SERVER_ERROR_DESC', "Could not connect to the VestOra server. Please verify the server is running."],
  ['NETWORK_RETRY', "RETRY CONNECTION"],
  ['PLEASE_WAIT_DOTS', "Please wait..."],
  ['SETTINGS_OPTIONS', "Options"],
  ['SETTINGS_LANGUAGE', "Language"],
  ['SETTINGS_SOUND', "Sound"],
  ['SETTINGS_VOICE_GUIDE', "Voice Guide"],
  ['SETTINGS_UPDATE', "Update"],
  ['SETTINGS_CHECK_UPDATE', "Check"],
  ['SETTINGS_UPDATE_CHECKING', "Checking..."],
  ['SETTINGS_UPDATE_AVAILABLE', "Update available"],
  ['SETTINGS_UP_TO_DATE', "You're up to date"],
  ['SETTINGS_UPDATE_NOW', "Update Now"],
  ['SETTINGS_UPDATE_LATER', "Later"],
  ['SETTINGS_UPDATE_NOT_DESKTOP_APP', "Desktop app only feature."],
  ['SETTINGS_SCREEN_RECORD_START', "Start Recording"],
  ['SETTINGS_SCREEN_RECORD_STOP', "■ Recording •"],
  ['SETTINGS_RESET_DESC', "Reset Now"],
  ['SETTINGS_AUTO_WAKE', "Auto Wake"],
  ['SETTINGS_KIOSK_OFF', "Exit App"],
  ['SETTINGS_ACCOUNT_INFO', "Account Information"],
  ['SETTINGS_BRAND_DEMO', "QuorVane Demo"],
  ['SETTINGS_MANAGE_PRESET', "Manage Settings"],
  ['SETTINGS_PRESET', "Preset"],
  ['SETTINGS_TEST_PAYMENT', "Test Payment"],
  ['SETTINGS_LOGOUT', "Logout"],
  ['SETTINGS_ACCOUNT_HELP_1', "• VESTORA accounts are issued by the administrator."],
  ['SETTINGS_SKIP_START', "Skip START"],
  ['SETTINGS_HIGH_QUALITY_IMAGES', "High quality"],
  ['SETTINGS_RESET_CONFIRM_TITLE', "Reset Settings"],
  ['SETTINGS_RESET_CONFIRM_DESC', "All options will be restored to defaults. Continue?"],
  ['SETTINGS_RESET_CONFIRM_OK', "Reset"],
  ['SETTINGS_RESET_CONFIRM_CANCEL', "Cancel"],
  ['SETTINGS_QUIT_CONFIRM_TITLE', "Exit App"],
  ['SETTINGS_QUIT_CONFIRM_DESC', "Are you sure you want to close the kiosk?"],
  ['SETTINGS_QUIT_CONFIRM_OK', "Exit"],
  ['SETTINGS_AUTO_IDLE', "Auto Idle"],
  ['SETTINGS_FACE_FILTER', "Photo smoothing"],
  ['CLOSE', "Close"],
  ['CONFIRM', "Confirm"],
  ['RETRY', "Retry"],
  ['GO_BACK', "Go Back"],
];

/** Korean texts fixed by the screens that show them. */
const KOREAN: ReadonlyArray<readonly [string, string]> = [
  ['SETTINGS_SOUND', '사운드'],
  ['CAMERA_POSE_GUIDE_PREFIX', '포즈를 취하고'],
  ['FRONT_DIRECTION', '정면'],
  ['SIDE_DIRECTION', '측면'],
  ['CAMERA_POSE_GUIDE_SUFFIX', '을 바라봐 주세요.'],
  ['SETTINGS_BRAND_DEMO', '쿼베인 시연용'],
  ['SETTINGS_MANAGE_PRESET', '프리셋 관리'],
  ['SETTINGS_RESET_CONFIRM_TITLE', '콘트롤 초기화'],
  ['RESET', 'RESET'],
  ['HOME_TITLE', 'VESTORA'],
];

const CODES = LANGUAGES.map((l) => l.code);

describe('language list', () => {
  it('offers the seven languages in menu order with their own names', () => {
    expect(LANGUAGES.map((l) => [l.code, l.name])).toEqual([
      ['ko', '한국어'],
      ['en', 'English'],
      ['ja', '日本語'],
      ['zh-CN', '中文(简体)'],
      ['zh-TW', '中文(繁體)'],
      ['vi', 'Tiếng Việt'],
      ['th', 'ภาษาไทย'],
    ]);
    expect(DEFAULT_LANGUAGE).toBe('ko');
  });

  it.each([
    ['th', 'ภาษาไทย'],
    ['zh-TW', '中文(繁體)'],
    ['ko', '한국어'],
    ['fr', '한국어'],
    ['zh', '한국어'],
    ['EN', '한국어'],
    [undefined, '한국어'],
    [null, '한국어'],
  ])('findLanguage(%j) gives %s', (code, name) => {
    expect(findLanguage(code).name).toBe(name);
  });

  it('accepts only the listed codes', () => {
    for (const code of CODES) expect(isLanguageCode(code)).toBe(true);
    for (const code of ['', 'kr', 'zh', 'ja-JP', 'Ko', 42, null]) expect(isLanguageCode(code)).toBe(false);
  });
});

describe('dictionary tables', () => {
  it('has exactly one table per language', () => {
    expect(Object.keys(DICTIONARY).sort()).toEqual([...CODES].sort());
  });

  it('lists no key twice', () => {
    expect(new Set(ALL_KEYS).size).toBe(ALL_KEYS.length);
  });

  it.each(CODES)('%s holds every key and nothing else', (code) => {
    const expected = code === 'ja' ? [...ALL_KEYS] : SHARED_KEYS;
    expect(Object.keys(DICTIONARY[code]).sort()).toEqual([...expected].sort());
  });

  it.each(CODES)('%s has no empty text', (code) => {
    const empty = Object.entries(DICTIONARY[code]).filter(([, text]) => text.trim() === '');
    expect(empty).toEqual([]);
  });

  it.each(CODES)('%s keeps {size} in the two size sentences and uses no other placeholder', (code) => {
    const table = DICTIONARY[code];
    for (const key of ['RECOMMEND_FIT_SIZE', 'RECOMMEND_LOOSE_SIZE']) {
      expect(table[key].match(/\{[^}]*\}/g)).toEqual(['{size}']);
    }
    const others = Object.entries(table).filter(
      ([key, text]) => !key.startsWith('RECOMMEND_') && /\{[^}]*\}/.test(text),
    );
    expect(others).toEqual([]);
  });

  it.each(CODES)('%s breaks the two-line texts', (code) => {
    for (const key of ['AUTO_CAM_PALM', 'CHECK_PHOTO', 'CAPTURE_POSE', 'CAPTURE_TOP', 'CAPTURE_BOTTOM', 'CAPTURE_ITEM']) {
      expect(DICTIONARY[code][key]).toContain('\n');
    }
  });

  it.each(CODES)('%s shows the product name as is', (code) => {
    expect(DICTIONARY[code].HOME_TITLE).toBe('VESTORA');
  });

  it.each(['zh-CN', 'zh-TW'] as const)('%s reports a failed sign-in connection with its server-unreachable text', (code) => {
    expect(DICTIONARY[code].LOGIN_ERROR_NETWORK).toBe(DICTIONARY[code].NETWORK_SERVER_ERROR_DESC);
  });

  it.each(ENGLISH)('English %s', (key, text) => {
    expect(DICTIONARY.en[key]).toBe(text);
  });

  it.each(KOREAN)('Korean %s', (key, text) => {
    expect(DICTIONARY.ko[key]).toBe(text);
  });

  it('gives the Japanese text of the feature-in-progress title', () => {
    expect(DICTIONARY.ja[JAPANESE_ONLY]).toBe('開発中の機能');
  });
});

describe('translate', () => {
  it('reads the current language', () => {
    expect(translate('SETTINGS_SOUND', 'en')).toBe('Sound');
    expect(translate('SETTINGS_SOUND', 'ko')).toBe('사운드');
  });

  it.each(['fr', '', 'KO', 'zh', undefined, null])('uses Korean for the unsupported code %j', (code) => {
    expect(translate('SETTINGS_SOUND', code)).toBe('사운드');
  });

  it('falls back to the key itself when no table has it', () => {
    for (const code of [...CODES, 'fr']) expect(translate('NO_SUCH_KEY', code)).toBe('NO_SUCH_KEY');
  });

  it('does not mistake object members for keys', () => {
    expect(translate('constructor', 'en')).toBe('constructor');
    expect(translate('toString', 'ko')).toBe('toString');
  });

  it('returns the Japanese-only key itself outside Japanese', () => {
    expect(translate(JAPANESE_ONLY, 'ja')).toBe('開発中の機能');
    for (const code of CODES.filter((c) => c !== 'ja')) expect(translate(JAPANESE_ONLY, code)).toBe(JAPANESE_ONLY);
  });

  it('leaves placeholders to the caller unless values are given', () => {
    expect(translate('RECOMMEND_FIT_SIZE', 'en')).toContain('{size}');
    expect(translate('RECOMMEND_FIT_SIZE', 'en', { size: 'M' })).toBe(
      'If you want a comfortable yet well-fitting fit, we recommend size M.',
    );
    expect(translate('RECOMMEND_LOOSE_SIZE', 'ko', { size: 'XL' })).toContain('XL');
    expect(translate('RECOMMEND_LOOSE_SIZE', 'ko', { size: 'XL' })).not.toContain('{size}');
    expect(translate('RECOMMEND_FIT_SIZE', 'en', { other: 1 })).toContain('{size}');
  });

  it('keeps line breaks', () => {
    expect(translate('CHECK_PHOTO', 'en').split('\n')).toEqual(['Photo captured.', 'Use this photo for fitting?']);
  });
});

describe('catalogue subcategories', () => {
  it.each([
    ['t-shirt', 'SUBCATEGORY_T_SHIRT'],
    ['T-Shirt', 'SUBCATEGORY_T_SHIRT'],
    ['Sweat shirt', 'SUBCATEGORY_SWEAT_SHIRT'],
    ['Sweatshirt', 'SUBCATEGORY_SWEATSHIRT'],
    ['t -- shirt', 'SUBCATEGORY_T_SHIRT'],
    ['jeans', 'SUBCATEGORY_JEANS'],
    ['2in1 set', 'SUBCATEGORY_2IN1_SET'],
    ['니트', 'SUBCATEGORY__'],
  ])('%s is looked up as %s', (name, key) => {
    expect(subcategoryKey(name)).toBe(key);
  });

  it('every listed subcategory key is reachable from a catalogue name', () => {
    const names = ['T-Shirt', 'Shirt', 'Knit', 'Sweater', 'Sweatshirt', 'Hoodie', 'Sleeveless', 'Pants', 'Shorts',
      'Skirt', 'Jeans', 'Shoes', 'Bag', 'Hat', 'Watch', 'Necklace', 'Bracelet', 'Glasses', 'Earrings'];
    expect(names.map(subcategoryKey)).toEqual(ALL_KEYS.filter((k) => k.startsWith('SUBCATEGORY_')));
  });

  it('shows the label of a known subcategory', () => {
    expect(translateSubcategory('t-shirt', 'en')).toBe('T-Shirt');
    expect(translateSubcategory('t-shirt', 'ko')).toBe(DICTIONARY.ko.SUBCATEGORY_T_SHIRT);
    expect(translateSubcategory('hoodie', 'ja')).toBe(DICTIONARY.ja.SUBCATEGORY_HOODIE);
  });

  it('shows the raw name of an unknown subcategory', () => {
    expect(translateSubcategory('Sweat shirt', 'en')).toBe('Sweat shirt');
    expect(translateSubcategory('Cardigan', 'th')).toBe('Cardigan');
  });
});

// GraphQL operations the kiosk sends to the back end: each document exactly
// as agreed with the back end, the variables the kiosk passes and the answer
// it gets back. The transport posts `document` as the request's `query`.
//
// Answer types describe `data` of a successful answer. Every selected field
// is present in an answer; `| null` marks the values the kiosk is prepared to
// find empty. JSON leaves (`detail`, `metadata`, keypoints) are free-form and
// checked by their readers.

export type JsonObject = Record<string, unknown>;

/** Variables of an operation that declares none; sent as {}. */
export type NoVariables = Record<string, never>;

/** Error record of the AI operations. */
export interface OperationError {
  code: string | null;
  message: string | null;
}

export interface ImageDimensions {
  width: number;
  height: number;
}

/** Reachability probe: any 2xx answer carrying `data` means the back end is up. */
export const PROBE_QUERY = 'query { __typename }';

// ---------------------------------------------------------------------------
// Software update (Android build only)

export const GET_LATEST_RELEASE = `query GetLatestRelease($platform: String!) {
  getLatestRelease(platform: $platform) {
    id
    platform
    version
    url
    notes
    pubDate
    isActive
  }
}`;

export interface GetLatestReleaseVariables {
  platform: string;
}

export interface LatestRelease {
  id: string;
  platform: string;
  version: string;
  url: string;
  notes: string | null;
  pubDate: string | null;
  isActive: boolean;
}

export interface GetLatestReleaseResult {
  getLatestRelease: LatestRelease | null;
}

// ---------------------------------------------------------------------------
// Operator sign-in, QR sign-in, device registration and presets

export const LOGIN = `mutation Login($email: String!, $password: String!) {
  login(email: $email, password: $password) {
    success
    token
    message
  }
}`;

export interface LoginVariables {
  email: string;
  password: string;
}

export interface LoginPayload {
  success: boolean;
  token: string | null;
  message: string | null;
}

export interface LoginResult {
  login: LoginPayload;
}

export const GET_MY_INFO = `query GetMyInfo {
  getMyInfo {
    id
    email
    name
    isAdmin
    isSuperAdmin
    isSuspended
    maxDevices
    presets {
      id
      name
      createdAt
    }
    devices {
      deviceId
      deviceName
      activePresetId
      activePreset {
        id
        name
      }
      createdAt
    }
  }
}`;

export type GetMyInfoVariables = NoVariables;

export interface PresetRef {
  id: string;
  name: string | null;
}

export interface Preset extends PresetRef {
  createdAt: string;
}

export interface AccountDevice {
  deviceId: string;
  deviceName: string | null;
  activePresetId: string | null;
  activePreset: PresetRef | null;
  createdAt: string;
}

export interface MyInfo {
  id: string;
  email: string;
  name: string | null;
  isAdmin: boolean;
  isSuperAdmin: boolean;
  isSuspended: boolean;
  maxDevices: number | null;
  presets: Preset[];
  devices: AccountDevice[];
}

export interface GetMyInfoResult {
  getMyInfo: MyInfo | null;
}

export const RESOLVE_OR_REGISTER_DEVICE = `mutation ResolveOrRegisterDevice($input: ResolveOrRegisterDeviceInput!) {
  resolveOrRegisterDevice(input: $input) {
    success
    message
    device {
      id
      deviceId
      deviceName
      platform
      activePresetId
      activePreset {
        id
        name
      }
      publicIp
      localIp
    }
  }
}`;

/** The device identity record; a field without a value is left out. */
export interface ResolveOrRegisterDeviceInput {
  installId: string;
  hwidHash: string;
  macHash: string;
  hardwareId?: string;
  platform: string;
  localIp?: string;
  latitude?: number;
  longitude?: number;
  /** Set on heartbeats only. */
  isHeartbeat?: boolean;
}

export interface ResolveOrRegisterDeviceVariables {
  input: ResolveOrRegisterDeviceInput;
}

export interface Device {
  id: string;
  deviceId: string;
  deviceName: string | null;
  platform: string | null;
  activePresetId: string | null;
  activePreset: PresetRef | null;
  publicIp: string | null;
  localIp: string | null;
}

export interface ResolveOrRegisterDevicePayload {
  success: boolean;
  /** A code such as "DEVICE_UNLINKED" or "DEVICE_QUOTA_EXCEEDED", or a sentence. */
  message: string | null;
  device: Device | null;
}

export interface ResolveOrRegisterDeviceResult {
  resolveOrRegisterDevice: ResolveOrRegisterDevicePayload | null;
}

export const ASSIGN_DEVICE_PRESET = `mutation AssignDevicePreset($deviceId: String!, $presetId: ID) {
  assignDevicePreset(deviceId: $deviceId, presetId: $presetId) {
    id
    deviceId
    deviceName
    platform
    activePresetId
    activePreset {
      id
      name
    }
    publicIp
    localIp
  }
}`;

export interface AssignDevicePresetVariables {
  deviceId: string;
  presetId?: string | null;
}

export interface AssignDevicePresetResult {
  assignDevicePreset: Device;
}

export const CREATE_AUTH_SESSION = `mutation CreateAuthSession {
  createAuthSession {
    success
    message
    pollSecret
    session {
      id
      status
      expiresAt
    }
  }
}`;

export type CreateAuthSessionVariables = NoVariables;

export type AuthSessionStatus = 'PENDING' | 'CONFIRMED' | 'EXPIRED' | 'CANCELLED';

export interface AuthSession {
  id: string;
  status: AuthSessionStatus;
  expiresAt: string;
}

export interface CreateAuthSessionPayload {
  success: boolean;
  message: string | null;
  pollSecret: string | null;
  session: AuthSession | null;
}

export interface CreateAuthSessionResult {
  createAuthSession: CreateAuthSessionPayload;
}

export const GET_AUTH_SESSION_STATUS = `query GetAuthSessionStatus($id: ID!, $pollSecret: String) {
  getAuthSessionStatus(id: $id, pollSecret: $pollSecret) {
    success
    message
    token
    session {
      id
      status
      expiresAt
    }
  }
}`;

export interface GetAuthSessionStatusVariables {
  id: string;
  /** The kiosk sends null when it holds no poll secret. */
  pollSecret?: string | null;
}

export interface AuthSessionStatusPayload {
  success: boolean;
  message: string | null;
  /** Present once the session is "CONFIRMED". */
  token: string | null;
  session: AuthSession | null;
}

export interface GetAuthSessionStatusResult {
  getAuthSessionStatus: AuthSessionStatusPayload;
}

export const UNREGISTER_DEVICE = `mutation UnregisterDevice($deviceId: String!) {
  unregisterDevice(deviceId: $deviceId) {
    success
    message
  }
}`;

export interface UnregisterDeviceVariables {
  deviceId: string;
}

export interface UnregisterDeviceResult {
  unregisterDevice: {
    success: boolean;
    message: string | null;
  };
}

// ---------------------------------------------------------------------------
// Body measurement

export const MEASURE_BODY_V2 = `mutation MeasureBodyV2($imageUrl: String!, $height: Int!, $deviceId: String!, $highQuality: Boolean) {
  measureBodyV2(imageUrl: $imageUrl, height: $height, deviceId: $deviceId, highQuality: $highQuality) {
    success
    measure {
      height_cm
      shoulder_length_cm
      chest_circ_cm
      waist_circ_cm
      hip_circ_cm
      arm_length_cm
      leg_length_cm
      torso_height_cm
      image_size_px {
        image_width_px
        image_height_px
      }
      keypoints_px {
        shoulder {
          left
          right
        }
        scapula {
          left
          right
        }
        waist {
          left
          right
        }
        hip {
          left
          right
        }
        arm {
          left
          right
        }
        leg {
          left
          right
        }
      }
    }
    processingTime
    error {
      code
      message
    }
  }
}`;

export interface MeasureBodyV2Variables {
  imageUrl: string;
  /** Whole centimetres. */
  height: number;
  /** The kiosk's device id, or "unknown-device". */
  deviceId: string;
  highQuality?: boolean;
}

/**
 * `left` and `right` are JSON values: one point [x, y] for shoulder, scapula,
 * waist and hip; a chain of points for arm and leg. Pixels of the measured image.
 */
export interface KeypointPair {
  left: unknown;
  right: unknown;
}

export interface BodyKeypoints {
  shoulder: KeypointPair;
  scapula: KeypointPair;
  waist: KeypointPair;
  hip: KeypointPair;
  arm: KeypointPair;
  leg: KeypointPair;
}

export interface MeasuredImageSize {
  image_width_px: number;
  image_height_px: number;
}

/** Centimetres; 0 or null means not measured. */
export interface BodyMeasure {
  height_cm: number | null;
  shoulder_length_cm: number | null;
  chest_circ_cm: number | null;
  waist_circ_cm: number | null;
  hip_circ_cm: number | null;
  arm_length_cm: number | null;
  leg_length_cm: number | null;
  torso_height_cm: number | null;
  image_size_px: MeasuredImageSize | null;
  keypoints_px: BodyKeypoints | null;
}

export interface MeasureBodyV2Payload {
  success: boolean;
  measure: BodyMeasure | null;
  processingTime: number | null;
  error: OperationError | null;
}

export interface MeasureBodyV2Result {
  measureBodyV2: MeasureBodyV2Payload;
}

// ---------------------------------------------------------------------------
// Garment catalogue

/** Categories as the back end names them in requests. */
export type CatalogCategory = 'TOP' | 'BOTTOM' | 'ACCESSORY' | 'POSE';
export type CatalogGender = 'FEMALE' | 'MALE';
export type CatalogOccasion = 'DAILY' | 'DATE' | 'FORMAL' | 'SPORT' | 'WORK' | 'PARTY';

export const GET_ALL_CLOSET_PHOTOS = `query GetAllClosetPhotos($offset: Int!, $limit: Int, $category: String, $subcategory: String, $search: String, $gender: String, $occasion: String, $presetId: String) {
  getAllClosetPhotos(offset: $offset, limit: $limit, category: $category, subcategory: $subcategory, search: $search, gender: $gender, occasion: $occasion, presetId: $presetId) {
    items {
      id
      image_url
      originalImageUrl
      displayImageUrl
      category
      subcategory
      closetName
      closetId
      detail
      price
      metadata
    }
    totalCount
  }
}`;

export interface GetAllClosetPhotosVariables {
  offset: number;
  limit?: number;
  category?: CatalogCategory;
  subcategory?: string;
  search?: string;
  gender?: CatalogGender;
  occasion?: CatalogOccasion;
  presetId?: string;
}

export interface ClosetPhoto {
  id: string;
  image_url: string | null;
  originalImageUrl: string | null;
  displayImageUrl: string | null;
  /** May also be "MODEL", or a value the kiosk does not know. */
  category: string;
  subcategory: string | null;
  closetName: string | null;
  closetId: string | null;
  /** `detail.sizes` maps a size label to garment dimensions in cm. */
  detail: JsonObject | null;
  /** Price in won. */
  price: number | null;
  metadata: JsonObject | null;
}

export interface GetAllClosetPhotosResult {
  getAllClosetPhotos: {
    items: ClosetPhoto[];
    totalCount: number;
  };
}

export const GET_CLOSET_PHOTO_SUBCATEGORIES = `query GetClosetPhotoSubcategories($category: String!, $presetId: String, $gender: String, $occasion: String) {
  getClosetPhotoSubcategories(category: $category, presetId: $presetId, gender: $gender, occasion: $occasion)
}`;

export interface GetClosetPhotoSubcategoriesVariables {
  category: CatalogCategory;
  presetId?: string;
  gender?: CatalogGender;
  occasion?: CatalogOccasion;
}

export interface GetClosetPhotoSubcategoriesResult {
  getClosetPhotoSubcategories: string[];
}

export const GET_CLOSET_PHOTO = `query GetClosetPhoto($search: String!) {
  getAllClosetPhotos(offset: 0, limit: 1, search: $search) {
    items {
      id
      image_url
      originalImageUrl
      displayImageUrl
      category
      subcategory
      closetName
      closetId
      detail
      price
      metadata
    }
  }
}`;

export interface GetClosetPhotoVariables {
  /** A catalogue id. */
  search: string;
}

export interface GetClosetPhotoResult {
  getAllClosetPhotos: {
    items: ClosetPhoto[];
  };
}

// ---------------------------------------------------------------------------
// Virtual fitting job

export type FittingRole = 'POSE' | 'TOP' | 'BOTTOM' | 'ACCESSORY';

/** `url` for a bare address; `closetPhotoId` and `closetPhotoUrl` for a catalogue garment. */
export interface FittingItemInput {
  role: FittingRole;
  url?: string;
  closetPhotoId?: string;
  closetPhotoUrl?: string;
}

/** The body measurement record as the session holds it; centimetres, a value absent when not measured. */
export interface BodyMeasurements {
  height?: number;
  shoulder_width?: number;
  chest_circumference?: number;
  waist_circumference?: number;
  hip_circumference?: number;
  arm_length?: number;
  leg_length?: number;
  upper_body_length?: number;
  annotatedImageUrl?: string;
}

export type MeasurementsV5Input = BodyMeasurements;

export interface TopMeasurementsInput {
  sizeLabel: string;
  lengthCm: number;
  shoulderCm: number;
  chestFlatCm: number;
  sleeveCm: number;
}

export interface BottomMeasurementsInput {
  sizeLabel: string;
  pantLengthCm: number;
  waistFlatCm: number;
  hipFlatCm: number;
  thighFlatCm: number;
  hemFlatCm: number;
}

export type FittingOutcomeTag = 'SUCCESS' | 'FAILED' | 'TIMEOUT' | 'ABORTED';

/** One trace event as recorded; optional values are left out when not kept. */
export interface FittingTimelineEventInput {
  eventId: string;
  name: string;
  clientElapsedMs: number;
  durationMs?: number;
  count?: number;
  width?: number;
  height?: number;
  encodedBytes?: number;
  outcome?: FittingOutcomeTag;
}

export interface FittingTraceInput {
  correlationId: string;
  events: FittingTimelineEventInput[];
}

export const VIRTUAL_FITTING_V5 = `mutation VirtualFittingV5(
  $items: [FittingItemInput!]!
  $topStyle: String
  $deviceId: String!
  $measurements: MeasurementsV5Input
  $analysisTime: Float
  $highQuality: Boolean
  $topMeasurements: TopMeasurementsInput
  $bottomMeasurements: BottomMeasurementsInput
  $garmentSize: String
  $fit: String
  $sizeGuide: String
  $jobFittingId: String
  $trace: FittingTraceInput
) {
  virtualFittingV5(
    items: $items
    topStyle: $topStyle
    deviceId: $deviceId
    measurements: $measurements
    analysisTime: $analysisTime
    highQuality: $highQuality
    topMeasurements: $topMeasurements
    bottomMeasurements: $bottomMeasurements
    garmentSize: $garmentSize
    fit: $fit
    sizeGuide: $sizeGuide
    jobFittingId: $jobFittingId
    trace: $trace
  ) {
    success
    resultId
    resultImageUrl
    error {
      code
      message
    }
  }
}`;

export interface VirtualFittingV5Variables {
  /** The model picture first, then top, bottom and accessories. */
  items: FittingItemInput[];
  /** Left out for "auto". */
  topStyle?: 'tucked' | 'untucked';
  deviceId: string;
  measurements?: MeasurementsV5Input;
  analysisTime?: number;
  highQuality?: boolean;
  topMeasurements?: TopMeasurementsInput;
  bottomMeasurements?: BottomMeasurementsInput;
  garmentSize?: string;
  /** Declared by the document; the kiosk never sends it. */
  fit?: string;
  /** Declared by the document; the kiosk never sends it. */
  sizeGuide?: string;
  jobFittingId?: string;
  trace?: FittingTraceInput;
}

export interface VirtualFittingV5Payload {
  success: boolean;
  /** The job code. */
  resultId: string | null;
  resultImageUrl: string | null;
  error: OperationError | null;
}

export interface VirtualFittingV5Result {
  virtualFittingV5: VirtualFittingV5Payload;
}

export const GET_JOB_FITTING_STATUS = `query GetJobFittingStatus($jobCode: String!, $highQuality: Boolean) {
  getJobFittingStatus(jobCode: $jobCode, highQuality: $highQuality) {
    success
    status
    phase
    resultImageUrl
    error
  }
}`;

export interface GetJobFittingStatusVariables {
  jobCode: string;
  highQuality?: boolean;
}

export interface JobFittingStatus {
  success: boolean;
  /** "COMPLETED" and "FAILED" end the job; anything else means still running. */
  status: string;
  phase: string | null;
  resultImageUrl: string | null;
  /** Plain text here, unlike the error records of the other operations. */
  error: string | null;
}

export interface GetJobFittingStatusResult {
  getJobFittingStatus: JobFittingStatus;
}

export const GET_FITTING_RESULT = `query GetFittingResult($search: String!, $highQuality: Boolean) {
  getAllJobFittings(offset: 0, limit: 10, search: $search, highQuality: $highQuality) {
    items {
      jobCode
      resultImageUrl
      personalColorCardUrl
      styleSuggestionUrl
      videoUrl
      metadata
      closetItems {
        role
        image_url
        closetPhotoUrl
        recommendedSize
        closetPhoto {
          closetName
          closetId
          subcategory
          detail
          price
          metadata
        }
      }
    }
  }
}`;

export interface GetFittingResultVariables {
  /** The job code. */
  search: string;
  highQuality?: boolean;
}

export interface JobClosetPhoto {
  closetName: string | null;
  closetId: string | null;
  subcategory: string | null;
  detail: JsonObject | null;
  price: number | null;
  metadata: JsonObject | null;
}

export interface JobClosetItem {
  role: FittingRole;
  image_url: string | null;
  closetPhotoUrl: string | null;
  recommendedSize: string | null;
  closetPhoto: JobClosetPhoto | null;
}

export interface JobFitting {
  jobCode: string;
  resultImageUrl: string | null;
  personalColorCardUrl: string | null;
  styleSuggestionUrl: string | null;
  videoUrl: string | null;
  /** JSON text or an object; holds `topMeasurements`, `bottomMeasurements`, `garmentSize`, `measurements`. */
  metadata: string | JsonObject | null;
  closetItems: JobClosetItem[];
}

export interface GetFittingResultResult {
  getAllJobFittings: {
    items: JobFitting[];
  };
}

export const APPEND_FITTING_TIMELINE_EVENTS = `mutation AppendFittingTimelineEvents($jobCode: String!, $events: [FittingTimelineEventInput!]!) {
  appendFittingTimelineEvents(jobCode: $jobCode, events: $events) {
    success
  }
}`;

export interface AppendFittingTimelineEventsVariables {
  jobCode: string;
  events: FittingTimelineEventInput[];
}

export interface AppendFittingTimelineEventsResult {
  appendFittingTimelineEvents: {
    success: boolean;
  };
}

export const GET_RECENT_DURATIONS = `query GetRecentDurations($deviceId: String!) {
  getAllJobFittings(offset: 0, limit: 10, deviceId: $deviceId, status: "COMPLETED", sort: "createdAt:desc") {
    items {
      processingTime
    }
  }
}`;

export interface GetRecentDurationsVariables {
  deviceId: string;
}

export interface GetRecentDurationsResult {
  getAllJobFittings: {
    /** Milliseconds; entries that are not positive numbers are ignored. */
    items: { processingTime: number | null }[];
  };
}

// ---------------------------------------------------------------------------
// Result extras: style suggestion, video, face filter

export const STYLE_SUGGESTION = `mutation StyleSuggestion(
  $garmentImage: String!
  $modelImage: String
  $layout: String
  $customInstruction: String
  $aspectRatio: String
  $engine: String
  $useWatermark: Boolean
  $sessionId: String
) {
  styleSuggestion(
    garmentImage: $garmentImage
    modelImage: $modelImage
    layout: $layout
    customInstruction: $customInstruction
    aspectRatio: $aspectRatio
    engine: $engine
    useWatermark: $useWatermark
    sessionId: $sessionId
  ) {
    success
    resultId
    resultImageUrl
    geminiModel
    processingTime
    dimensions {
      width
      height
    }
    itemsUsed {
      hasGarment
      hasModel
      panelCount
      layoutRows
      layoutColumns
    }
    error {
      code
      message
    }
  }
}`;

export interface StyleSuggestionVariables {
  garmentImage: string;
  modelImage?: string;
  /** JSON text of the look layout. */
  layout?: string;
  customInstruction?: string;
  aspectRatio?: string;
  engine?: string;
  useWatermark?: boolean;
  sessionId?: string;
}

export interface StyleSuggestionItemsUsed {
  hasGarment: boolean;
  hasModel: boolean;
  panelCount: number;
  layoutRows: number;
  layoutColumns: number;
}

export interface StyleSuggestionPayload {
  success: boolean;
  resultId: string | null;
  resultImageUrl: string | null;
  geminiModel: string | null;
  processingTime: number | null;
  dimensions: ImageDimensions | null;
  itemsUsed: StyleSuggestionItemsUsed | null;
  error: OperationError | null;
}

export interface StyleSuggestionResult {
  styleSuggestion: StyleSuggestionPayload;
}

export const GENERATE_VIDEO = `mutation GenerateVideo($imageUrl: String!, $sourceResultId: String!, $highQuality: Boolean) {
  generateVideo(imageUrl: $imageUrl, sourceResultId: $sourceResultId, highQuality: $highQuality) {
    success
    message
    videoUrl
  }
}`;

export interface GenerateVideoVariables {
  imageUrl: string;
  /** The job code of the fitted picture. */
  sourceResultId: string;
  highQuality?: boolean;
}

export interface GenerateVideoResult {
  generateVideo: {
    success: boolean;
    /** A refusal key such as "VIDEO_LIMIT_EXCEEDED", or a sentence. */
    message: string | null;
    videoUrl: string | null;
  };
}

export const BEAUTY_FACE_FILTER = `mutation BeautyFaceFilter(
  $modelImage: String!
  $useWatermark: Boolean
  $sessionId: String
  $userId: String
) {
  beautyFaceFilter(
    modelImage: $modelImage
    useWatermark: $useWatermark
    sessionId: $sessionId
    userId: $userId
  ) {
    success
    resultId
    resultImageUrl
    geminiModel
    dimensions {
      width
      height
    }
    processingTime
    error {
      code
      message
    }
  }
}`;

export interface BeautyFaceFilterVariables {
  /** The front photo as a JPEG data URL. */
  modelImage: string;
  useWatermark?: boolean;
  /** Declared by the document; the kiosk never sends it. */
  sessionId?: string;
  /** Declared by the document; the kiosk never sends it. */
  userId?: string;
}

export interface BeautyFaceFilterPayload {
  success: boolean;
  resultId: string | null;
  resultImageUrl: string | null;
  geminiModel: string | null;
  dimensions: ImageDimensions | null;
  processingTime: number | null;
  error: OperationError | null;
}

export interface BeautyFaceFilterResult {
  beautyFaceFilter: BeautyFaceFilterPayload;
}

// ---------------------------------------------------------------------------
// Operation table

export interface OperationVariables {
  GetLatestRelease: GetLatestReleaseVariables;
  Login: LoginVariables;
  GetMyInfo: GetMyInfoVariables;
  ResolveOrRegisterDevice: ResolveOrRegisterDeviceVariables;
  AssignDevicePreset: AssignDevicePresetVariables;
  CreateAuthSession: CreateAuthSessionVariables;
  GetAuthSessionStatus: GetAuthSessionStatusVariables;
  UnregisterDevice: UnregisterDeviceVariables;
  MeasureBodyV2: MeasureBodyV2Variables;
  GetAllClosetPhotos: GetAllClosetPhotosVariables;
  GetClosetPhotoSubcategories: GetClosetPhotoSubcategoriesVariables;
  GetClosetPhoto: GetClosetPhotoVariables;
  VirtualFittingV5: VirtualFittingV5Variables;
  GetJobFittingStatus: GetJobFittingStatusVariables;
  GetFittingResult: GetFittingResultVariables;
  AppendFittingTimelineEvents: AppendFittingTimelineEventsVariables;
  GetRecentDurations: GetRecentDurationsVariables;
  StyleSuggestion: StyleSuggestionVariables;
  GenerateVideo: GenerateVideoVariables;
  BeautyFaceFilter: BeautyFaceFilterVariables;
}

export interface OperationResults {
  GetLatestRelease: GetLatestReleaseResult;
  Login: LoginResult;
  GetMyInfo: GetMyInfoResult;
  ResolveOrRegisterDevice: ResolveOrRegisterDeviceResult;
  AssignDevicePreset: AssignDevicePresetResult;
  CreateAuthSession: CreateAuthSessionResult;
  GetAuthSessionStatus: GetAuthSessionStatusResult;
  UnregisterDevice: UnregisterDeviceResult;
  MeasureBodyV2: MeasureBodyV2Result;
  GetAllClosetPhotos: GetAllClosetPhotosResult;
  GetClosetPhotoSubcategories: GetClosetPhotoSubcategoriesResult;
  GetClosetPhoto: GetClosetPhotoResult;
  VirtualFittingV5: VirtualFittingV5Result;
  GetJobFittingStatus: GetJobFittingStatusResult;
  GetFittingResult: GetFittingResultResult;
  AppendFittingTimelineEvents: AppendFittingTimelineEventsResult;
  GetRecentDurations: GetRecentDurationsResult;
  StyleSuggestion: StyleSuggestionResult;
  GenerateVideo: GenerateVideoResult;
  BeautyFaceFilter: BeautyFaceFilterResult;
}

export type OperationName = keyof OperationVariables;

export interface Operation<N extends OperationName = OperationName> {
  name: N;
  kind: 'query' | 'mutation';
  /** Sent with the operator's access token, and never without one. */
  needsToken: boolean;
  /** Carries a device id in its `deviceId` variable: the kiosk's own, or the linked device's. */
  needsDeviceId: boolean;
  /** The caller passes an abort signal and cancels the request when it moves on. */
  abortable: boolean;
  document: string;
  /**
   * Answer fields the kiosk reads, as dotted paths from `data` down to a leaf
   * field; a segment under a list applies to each of its elements.
   */
  reads: readonly string[];
}

const CLOSET_PHOTO_READS = [
  'id',
  'image_url',
  'displayImageUrl',
  'category',
  'subcategory',
  'closetName',
  'closetId',
  'detail',
  'price',
  'metadata',
] as const;

const under = (prefix: string, paths: readonly string[]): string[] => paths.map((path) => `${prefix}.${path}`);

export const operations: { readonly [N in OperationName]: Operation<N> } = {
  GetLatestRelease: {
    name: 'GetLatestRelease',
    kind: 'query',
    needsToken: false,
    needsDeviceId: false,
    abortable: false,
    document: GET_LATEST_RELEASE,
    reads: under('getLatestRelease', ['version', 'url', 'notes', 'pubDate']),
  },
  Login: {
    name: 'Login',
    kind: 'mutation',
    needsToken: false,
    needsDeviceId: false,
    abortable: false,
    document: LOGIN,
    reads: under('login', ['success', 'token', 'message']),
  },
  GetMyInfo: {
    name: 'GetMyInfo',
    kind: 'query',
    needsToken: true,
    needsDeviceId: false,
    abortable: false,
    document: GET_MY_INFO,
    reads: under('getMyInfo', ['email', 'name', 'isSuspended', 'presets.id', 'presets.name', 'presets.createdAt']),
  },
  ResolveOrRegisterDevice: {
    name: 'ResolveOrRegisterDevice',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: false,
    abortable: false,
    document: RESOLVE_OR_REGISTER_DEVICE,
    reads: under('resolveOrRegisterDevice', [
      'success',
      'message',
      'device.deviceId',
      'device.deviceName',
      'device.platform',
      'device.activePresetId',
      'device.activePreset.name',
    ]),
  },
  AssignDevicePreset: {
    name: 'AssignDevicePreset',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: true,
    abortable: false,
    document: ASSIGN_DEVICE_PRESET,
    reads: under('assignDevicePreset', ['deviceId', 'deviceName', 'platform', 'activePresetId', 'activePreset.name']),
  },
  CreateAuthSession: {
    name: 'CreateAuthSession',
    kind: 'mutation',
    needsToken: false,
    needsDeviceId: false,
    abortable: false,
    document: CREATE_AUTH_SESSION,
    reads: under('createAuthSession', [
      'success',
      'message',
      'pollSecret',
      'session.id',
      'session.status',
      'session.expiresAt',
    ]),
  },
  GetAuthSessionStatus: {
    name: 'GetAuthSessionStatus',
    kind: 'query',
    needsToken: false,
    needsDeviceId: false,
    abortable: false,
    document: GET_AUTH_SESSION_STATUS,
    reads: under('getAuthSessionStatus', ['success', 'session.status', 'token']),
  },
  UnregisterDevice: {
    name: 'UnregisterDevice',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: true,
    abortable: false,
    document: UNREGISTER_DEVICE,
    reads: [],
  },
  MeasureBodyV2: {
    name: 'MeasureBodyV2',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: true,
    abortable: false,
    document: MEASURE_BODY_V2,
    reads: under('measureBodyV2', [
      'success',
      ...under('measure', [
        'height_cm',
        'shoulder_length_cm',
        'chest_circ_cm',
        'waist_circ_cm',
        'hip_circ_cm',
        'arm_length_cm',
        'leg_length_cm',
        'torso_height_cm',
        'image_size_px.image_width_px',
        'image_size_px.image_height_px',
        ...['shoulder', 'waist', 'hip', 'arm', 'leg'].flatMap((part) => under(`keypoints_px.${part}`, ['left', 'right'])),
      ]),
      'processingTime',
      'error.message',
    ]),
  },
  GetAllClosetPhotos: {
    name: 'GetAllClosetPhotos',
    kind: 'query',
    needsToken: true,
    needsDeviceId: false,
    abortable: true,
    document: GET_ALL_CLOSET_PHOTOS,
    reads: under('getAllClosetPhotos.items', CLOSET_PHOTO_READS),
  },
  GetClosetPhotoSubcategories: {
    name: 'GetClosetPhotoSubcategories',
    kind: 'query',
    needsToken: true,
    needsDeviceId: false,
    abortable: false,
    document: GET_CLOSET_PHOTO_SUBCATEGORIES,
    reads: ['getClosetPhotoSubcategories'],
  },
  GetClosetPhoto: {
    name: 'GetClosetPhoto',
    kind: 'query',
    needsToken: true,
    needsDeviceId: false,
    abortable: false,
    document: GET_CLOSET_PHOTO,
    reads: under(
      'getAllClosetPhotos.items',
      CLOSET_PHOTO_READS.filter((field) => field !== 'category'),
    ),
  },
  VirtualFittingV5: {
    name: 'VirtualFittingV5',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: true,
    abortable: true,
    document: VIRTUAL_FITTING_V5,
    reads: under('virtualFittingV5', ['success', 'resultId', 'resultImageUrl', 'error.code', 'error.message']),
  },
  GetJobFittingStatus: {
    name: 'GetJobFittingStatus',
    kind: 'query',
    needsToken: true,
    needsDeviceId: false,
    abortable: true,
    document: GET_JOB_FITTING_STATUS,
    reads: under('getJobFittingStatus', ['success', 'status', 'resultImageUrl', 'error']),
  },
  GetFittingResult: {
    name: 'GetFittingResult',
    kind: 'query',
    needsToken: true,
    needsDeviceId: false,
    abortable: true,
    document: GET_FITTING_RESULT,
    reads: under('getAllJobFittings.items', [
      'jobCode',
      'resultImageUrl',
      'personalColorCardUrl',
      'styleSuggestionUrl',
      'videoUrl',
      'metadata',
      ...under('closetItems', [
        'role',
        'image_url',
        'closetPhotoUrl',
        'recommendedSize',
        ...under('closetPhoto', ['closetName', 'closetId', 'subcategory', 'detail', 'price', 'metadata']),
      ]),
    ]),
  },
  AppendFittingTimelineEvents: {
    name: 'AppendFittingTimelineEvents',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: false,
    abortable: false,
    document: APPEND_FITTING_TIMELINE_EVENTS,
    reads: [],
  },
  GetRecentDurations: {
    name: 'GetRecentDurations',
    kind: 'query',
    needsToken: true,
    needsDeviceId: true,
    abortable: true,
    document: GET_RECENT_DURATIONS,
    reads: ['getAllJobFittings.items.processingTime'],
  },
  StyleSuggestion: {
    name: 'StyleSuggestion',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: false,
    abortable: false,
    document: STYLE_SUGGESTION,
    reads: under('styleSuggestion', ['success', 'resultImageUrl']),
  },
  GenerateVideo: {
    name: 'GenerateVideo',
    kind: 'mutation',
    needsToken: true,
    needsDeviceId: false,
    abortable: false,
    document: GENERATE_VIDEO,
    reads: under('generateVideo', ['success', 'message', 'videoUrl']),
  },
  BeautyFaceFilter: {
    name: 'BeautyFaceFilter',
    kind: 'mutation',
    needsToken: false,
    needsDeviceId: false,
    abortable: false,
    document: BEAUTY_FACE_FILTER,
    reads: under('beautyFaceFilter', ['success', 'resultImageUrl']),
  },
};

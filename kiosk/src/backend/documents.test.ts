import { describe, expect, it } from 'vitest';
import { Kind, parse, type FieldNode, type OperationDefinitionNode, type SelectionSetNode, type TypeNode } from 'graphql';
import {
  operations,
  PROBE_QUERY,
  type ClosetPhoto,
  type Device,
  type OperationName,
  type OperationResults,
  type OperationVariables,
} from './documents';

type RequiredKeys<T> = { [K in keyof T]-?: {} extends Pick<T, K> ? never : K }[keyof T];

// Every variable of every operation, type-checked against its variables type:
// a key missing here or not in the type fails the type check.
const allVariables: { [N in OperationName]: Required<OperationVariables[N]> } = {
  GetLatestRelease: { platform: 'android' },
  Login: { email: 'store@example.com', password: 'secret' },
  GetMyInfo: {},
  ResolveOrRegisterDevice: {
    input: {
      installId: '6f1c0f4e-2a6b-4c1e-9a59-0d4f3c2b1a00',
      hwidHash: 'a'.repeat(64),
      macHash: 'b'.repeat(64),
      hardwareId: 'c'.repeat(64),
      platform: 'WEB',
      localIp: '192.168.0.12',
      latitude: 37.5,
      longitude: 127.0,
      isHeartbeat: true,
    },
  },
  AssignDevicePreset: { deviceId: 'dev-1', presetId: 'preset-2' },
  CreateAuthSession: {},
  GetAuthSessionStatus: { id: 'session-1', pollSecret: null },
  UnregisterDevice: { deviceId: 'dev-1' },
  MeasureBodyV2: { imageUrl: 'data:image/jpeg;base64,AAAA', height: 172, deviceId: 'unknown-device', highQuality: false },
  GetAllClosetPhotos: {
    offset: 15,
    limit: 15,
    category: 'ACCESSORY',
    subcategory: 'Bag',
    search: 'C-100',
    gender: 'FEMALE',
    occasion: 'DAILY',
    presetId: 'preset-2',
  },
  GetClosetPhotoSubcategories: { category: 'TOP', presetId: 'preset-2', gender: 'MALE', occasion: 'WORK' },
  GetClosetPhoto: { search: 'C-100' },
  VirtualFittingV5: {
    items: [
      { role: 'POSE', url: 'data:image/jpeg;base64,AAAA' },
      { role: 'TOP', closetPhotoId: 'C-100', closetPhotoUrl: 'https://img.example.com/c100.png' },
    ],
    topStyle: 'tucked',
    deviceId: 'dev-1',
    measurements: { height: 172, chest_circumference: 92.5 },
    analysisTime: 3120,
    highQuality: true,
    topMeasurements: { sizeLabel: 'M', lengthCm: 68, shoulderCm: 44, chestFlatCm: 50, sleeveCm: 60 },
    bottomMeasurements: {
      sizeLabel: 'M',
      pantLengthCm: 100,
      waistFlatCm: 38,
      hipFlatCm: 48,
      thighFlatCm: 22.8,
      hemFlatCm: 18,
    },
    garmentSize: 'M',
    fit: 'regular',
    sizeGuide: 'standard',
    jobFittingId: 'pc-job-1',
    trace: {
      correlationId: '0b8a3c1e-5d2f-4e6a-8b7c-9d0e1f2a3b4c',
      events: [{ eventId: 'e-1', name: 'FITTING_REQUEST_STARTED', clientElapsedMs: 5200 }],
    },
  },
  GetJobFittingStatus: { jobCode: 'JOB-1', highQuality: true },
  GetFittingResult: { search: 'JOB-1', highQuality: false },
  AppendFittingTimelineEvents: {
    jobCode: 'JOB-1',
    events: [{ eventId: 'e-2', name: 'POLLING_FINISHED', clientElapsedMs: 21000, durationMs: 15000, count: 10, outcome: 'SUCCESS' }],
  },
  GetRecentDurations: { deviceId: 'dev-1' },
  StyleSuggestion: {
    garmentImage: 'https://img.example.com/c100.png',
    modelImage: 'https://img.example.com/result.png',
    layout: '{"feature":"STYLE_SUGGESTION"}',
    customInstruction: 'Look 1',
    aspectRatio: '3:4',
    engine: 'v3.1',
    useWatermark: false,
    sessionId: 'JOB-1-look1',
  },
  GenerateVideo: { imageUrl: 'https://img.example.com/result.png', sourceResultId: 'JOB-1', highQuality: false },
  BeautyFaceFilter: { modelImage: 'data:image/jpeg;base64,AAAA', useWatermark: false, sessionId: 's', userId: 'u' },
};

// The variables each operation cannot be sent without: exactly the non-optional keys of its type.
const requiredVariables: { [N in OperationName]: Record<RequiredKeys<OperationVariables[N]>, true> } = {
  GetLatestRelease: { platform: true },
  Login: { email: true, password: true },
  GetMyInfo: {},
  ResolveOrRegisterDevice: { input: true },
  AssignDevicePreset: { deviceId: true },
  CreateAuthSession: {},
  GetAuthSessionStatus: { id: true },
  UnregisterDevice: { deviceId: true },
  MeasureBodyV2: { imageUrl: true, height: true, deviceId: true },
  GetAllClosetPhotos: { offset: true },
  GetClosetPhotoSubcategories: { category: true },
  GetClosetPhoto: { search: true },
  VirtualFittingV5: { items: true, deviceId: true },
  GetJobFittingStatus: { jobCode: true },
  GetFittingResult: { search: true },
  AppendFittingTimelineEvents: { jobCode: true, events: true },
  GetRecentDurations: { deviceId: true },
  StyleSuggestion: { garmentImage: true },
  GenerateVideo: { imageUrl: true, sourceResultId: true },
  BeautyFaceFilter: { modelImage: true },
};

const device: Device = {
  id: 'd1',
  deviceId: 'dev-1',
  deviceName: 'Kiosk',
  platform: 'WEB',
  activePresetId: 'preset-2',
  activePreset: { id: 'preset-2', name: 'Gangnam' },
  publicIp: '203.0.113.7',
  localIp: '192.168.0.12',
};

const closetPhoto: ClosetPhoto = {
  id: 'p1',
  image_url: 'https://img.example.com/c100.png',
  originalImageUrl: 'https://img.example.com/c100-original.png',
  displayImageUrl: 'https://img.example.com/c100-display.png',
  category: 'TOP',
  subcategory: 'Shirt',
  closetName: 'Oxford shirt',
  closetId: 'C-100',
  detail: { sizes: { M: { cloth_length: 70 } } },
  price: 39000,
  metadata: { note: 'cotton' },
};

const operationError = { code: 'E', message: 'failed' };
const dimensions = { width: 768, height: 1024 };
const pair = { left: [100, 200], right: [300, 200] };

// One answer per operation in the shape of its result type, every selected
// field filled in, so that the result types and the documents cannot drift apart.
const sampleAnswers: { [N in OperationName]: OperationResults[N] } = {
  GetLatestRelease: {
    getLatestRelease: {
      id: 'r1',
      platform: 'android',
      version: '2.7.0',
      url: 'https://releases.example.com/app.apk',
      notes: 'Fixes',
      pubDate: '2025-01-02T03:04:05Z',
      isActive: true,
    },
  },
  Login: { login: { success: true, token: 'tok', message: null } },
  GetMyInfo: {
    getMyInfo: {
      id: 'u1',
      email: 'store@example.com',
      name: 'Store',
      isAdmin: false,
      isSuperAdmin: false,
      isSuspended: false,
      maxDevices: 3,
      presets: [{ id: 'preset-2', name: 'Gangnam', createdAt: '2025-01-01T00:00:00Z' }],
      devices: [
        {
          deviceId: 'dev-1',
          deviceName: 'Kiosk',
          activePresetId: 'preset-2',
          activePreset: { id: 'preset-2', name: 'Gangnam' },
          createdAt: '2025-01-01T00:00:00Z',
        },
      ],
    },
  },
  ResolveOrRegisterDevice: { resolveOrRegisterDevice: { success: true, message: null, device } },
  AssignDevicePreset: { assignDevicePreset: device },
  CreateAuthSession: {
    createAuthSession: {
      success: true,
      message: null,
      pollSecret: 'ps',
      session: { id: 'session-1', status: 'PENDING', expiresAt: '2025-01-01T00:05:00Z' },
    },
  },
  GetAuthSessionStatus: {
    getAuthSessionStatus: {
      success: true,
      message: null,
      token: 'tok',
      session: { id: 'session-1', status: 'CONFIRMED', expiresAt: '2025-01-01T00:05:00Z' },
    },
  },
  UnregisterDevice: { unregisterDevice: { success: true, message: null } },
  MeasureBodyV2: {
    measureBodyV2: {
      success: true,
      measure: {
        height_cm: 172,
        shoulder_length_cm: 44.1,
        chest_circ_cm: 92.5,
        waist_circ_cm: 78,
        hip_circ_cm: 95.2,
        arm_length_cm: 58,
        leg_length_cm: 80.3,
        torso_height_cm: 61,
        image_size_px: { image_width_px: 1080, image_height_px: 1920 },
        keypoints_px: {
          shoulder: pair,
          scapula: pair,
          waist: pair,
          hip: pair,
          arm: { left: [[1, 2], [3, 4], [5, 6]], right: [[7, 8], [9, 10], [11, 12]] },
          leg: { left: [[1, 2], [3, 4], [5, 6]], right: [[7, 8], [9, 10], [11, 12]] },
        },
      },
      processingTime: 3120,
      error: operationError,
    },
  },
  GetAllClosetPhotos: { getAllClosetPhotos: { items: [closetPhoto], totalCount: 1 } },
  GetClosetPhotoSubcategories: { getClosetPhotoSubcategories: ['Bag', 'Hat'] },
  GetClosetPhoto: { getAllClosetPhotos: { items: [closetPhoto] } },
  VirtualFittingV5: {
    virtualFittingV5: { success: true, resultId: 'JOB-1', resultImageUrl: null, error: operationError },
  },
  GetJobFittingStatus: {
    getJobFittingStatus: {
      success: true,
      status: 'COMPLETED',
      phase: 'DONE',
      resultImageUrl: 'https://img.example.com/result.png',
      error: null,
    },
  },
  GetFittingResult: {
    getAllJobFittings: {
      items: [
        {
          jobCode: 'JOB-1',
          resultImageUrl: 'https://img.example.com/result.png',
          personalColorCardUrl: null,
          styleSuggestionUrl: null,
          videoUrl: null,
          metadata: '{"garmentSize":"M"}',
          closetItems: [
            {
              role: 'TOP',
              image_url: 'https://img.example.com/c100.png',
              closetPhotoUrl: null,
              recommendedSize: 'M',
              closetPhoto: {
                closetName: 'Oxford shirt',
                closetId: 'C-100',
                subcategory: 'Shirt',
                detail: {},
                price: 39000,
                metadata: {},
              },
            },
          ],
        },
      ],
    },
  },
  AppendFittingTimelineEvents: { appendFittingTimelineEvents: { success: true } },
  GetRecentDurations: { getAllJobFittings: { items: [{ processingTime: 14000 }] } },
  StyleSuggestion: {
    styleSuggestion: {
      success: true,
      resultId: 's1',
      resultImageUrl: 'https://img.example.com/look1.png',
      geminiModel: 'model',
      processingTime: 9000,
      dimensions,
      itemsUsed: { hasGarment: true, hasModel: true, panelCount: 1, layoutRows: 1, layoutColumns: 1 },
      error: operationError,
    },
  },
  GenerateVideo: { generateVideo: { success: true, message: null, videoUrl: 'https://img.example.com/v.mp4' } },
  BeautyFaceFilter: {
    beautyFaceFilter: {
      success: true,
      resultId: 'b1',
      resultImageUrl: 'https://img.example.com/face.png',
      geminiModel: 'model',
      dimensions,
      processingTime: 2100,
      error: operationError,
    },
  },
};

function operationOf(document: string): OperationDefinitionNode {
  const { definitions } = parse(document);
  expect(definitions).toHaveLength(1);
  const [definition] = definitions;
  if (definition.kind !== Kind.OPERATION_DEFINITION) throw new Error(`not an operation: ${definition.kind}`);
  return definition;
}

function fieldsOf(selectionSet: SelectionSetNode): FieldNode[] {
  return selectionSet.selections.map((selection) => {
    if (selection.kind !== Kind.FIELD) throw new Error(`unexpected ${selection.kind}`);
    return selection;
  });
}

const responseKey = (field: FieldNode) => (field.alias ?? field.name).value;

function fieldAt(selectionSet: SelectionSetNode, path: string): FieldNode | undefined {
  let field: FieldNode | undefined;
  let current: SelectionSetNode | undefined = selectionSet;
  for (const segment of path.split('.')) {
    field = current && fieldsOf(current).find((candidate) => responseKey(candidate) === segment);
    if (!field) return undefined;
    current = field.selectionSet;
  }
  return field;
}

/** Whether a variable value has the JavaScript kind its declared type calls for. */
function fitsType(type: TypeNode, value: unknown): boolean {
  if (type.kind === Kind.NON_NULL_TYPE) return value !== null && value !== undefined && fitsType(type.type, value);
  if (value === null || value === undefined) return true;
  if (type.kind === Kind.LIST_TYPE) return Array.isArray(value) && value.every((item) => fitsType(type.type, item));
  switch (type.name.value) {
    case 'String':
    case 'ID':
      return typeof value === 'string';
    case 'Int':
      return Number.isInteger(value);
    case 'Float':
      return typeof value === 'number';
    case 'Boolean':
      return typeof value === 'boolean';
    default:
      return typeof value === 'object' && !Array.isArray(value);
  }
}

/** Every object in the answer carries exactly the fields its selection names. */
function expectShape(selectionSet: SelectionSetNode, value: unknown, path: string): void {
  const fields = fieldsOf(selectionSet);
  const objects = Array.isArray(value) ? value : [value];
  expect(objects.length, `${path} needs a sample element`).toBeGreaterThan(0);
  for (const object of objects) {
    expect(object, path).toBeTypeOf('object');
    const record = object as Record<string, unknown>;
    expect(Object.keys(record).sort(), path).toEqual(fields.map(responseKey).sort());
    for (const field of fields) {
      if (field.selectionSet) expectShape(field.selectionSet, record[responseKey(field)], `${path}.${responseKey(field)}`);
    }
  }
}

describe('probe query', () => {
  it('is an anonymous query of the type name alone', () => {
    const operation = operationOf(PROBE_QUERY);
    expect(operation.operation).toBe('query');
    expect(operation.name).toBeUndefined();
    expect(operation.variableDefinitions ?? []).toHaveLength(0);
    expect(fieldsOf(operation.selectionSet).map(responseKey)).toEqual(['__typename']);
  });
});

describe.each(Object.entries(operations))('%s', (key, spec) => {
  const operation = operationOf(spec.document);
  const name = key as OperationName;
  const declared = operation.variableDefinitions ?? [];

  it('is one operation named after its entry, of the listed kind', () => {
    expect(spec.name).toBe(key);
    expect(operation.name?.value).toBe(key);
    expect(operation.operation).toBe(spec.kind);
  });

  it('declares the variables of its type, non-null exactly where the type requires them', () => {
    const variables = allVariables[name] as Record<string, unknown>;
    expect(declared.map((definition) => definition.variable.name.value).sort()).toEqual(Object.keys(variables).sort());
    expect(
      declared
        .filter((definition) => definition.type.kind === Kind.NON_NULL_TYPE)
        .map((definition) => definition.variable.name.value)
        .sort(),
    ).toEqual(Object.keys(requiredVariables[name]).sort());
    for (const definition of declared) {
      const variable = definition.variable.name.value;
      expect(fitsType(definition.type, variables[variable]), `$${variable}`).toBe(true);
    }
  });

  it('flags a device id exactly when it sends one', () => {
    expect(declared.some((definition) => definition.variable.name.value === 'deviceId')).toBe(spec.needsDeviceId);
  });

  it('selects every answer field the kiosk reads, down to a leaf', () => {
    for (const path of spec.reads) {
      const field = fieldAt(operation.selectionSet, path);
      expect(field, path).toBeDefined();
      expect(field?.selectionSet, `${path} has sub-fields`).toBeUndefined();
    }
  });

  it('is answered in the shape of its result type', () => {
    expectShape(operation.selectionSet, sampleAnswers[name], 'data');
  });
});

// Body measurement by the back end: the shopper's photo (and a side photo when
// there is one) and the entered height go out as `MeasureBodyV2`; centimetres
// and keypoints come back. The answer is turned into the session's
// measurement record, a value the back end left out or gave as 0 being absent.

import { getDeviceId } from '../../backend/deviceIdentity';
import type { BodyMeasure, BodyMeasurements, MeasureBodyV2Payload } from '../../backend/documents';
import { sendOperation } from '../../backend/transport';

/** Device id sent when this kiosk has none yet. */
export const UNKNOWN_DEVICE = 'unknown-device';
/** Failure text of a refused measurement that gave no reason. */
export const MEASUREMENT_FAILED = 'Measurement failed';

/** Session field ← answer field, in the order the result table shows them. */
export const MEASUREMENT_FIELDS = [
  ['height', 'height_cm'],
  ['shoulder_width', 'shoulder_length_cm'],
  ['chest_circumference', 'chest_circ_cm'],
  ['waist_circumference', 'waist_circ_cm'],
  ['hip_circumference', 'hip_circ_cm'],
  ['arm_length', 'arm_length_cm'],
  ['leg_length', 'leg_length_cm'],
  ['upper_body_length', 'torso_height_cm'],
] as const satisfies readonly (readonly [keyof BodyMeasurements, keyof BodyMeasure])[];

export type MeasuredField = (typeof MEASUREMENT_FIELDS)[number][0];

/** One measurement as the screen keeps it: the values, the answer as JSON text, and the refusal's message. */
export interface MeasurementResult extends Omit<BodyMeasurements, 'annotatedImageUrl'> {
  success: boolean;
  /** The whole `measureBodyV2` answer object as JSON text. */
  rawResults: string;
  error?: string;
}

/** What a measurement sends besides the photo; read when the measurement starts. */
export interface MeasureContext {
  /** The operator's access token; without one nothing is sent. */
  token: string | null;
  /** This kiosk's device id, or null before it has one. */
  deviceId: string | null;
  highQuality: boolean;
  /** The interface's own origin, for photos given as a path. */
  origin: string;
  send?: typeof sendOperation;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The measurement record of an answer's `measure`: only positive, finite values are kept. */
export function measurementsFrom(measure: unknown): BodyMeasurements {
  const record: BodyMeasurements = {};
  if (!isRecord(measure)) return record;
  for (const [field, answerField] of MEASUREMENT_FIELDS) {
    const value = measure[answerField];
    if (typeof value === 'number' && Number.isFinite(value) && value > 0) record[field] = value;
  }
  return record;
}

/** The record's measured values only (a result also carries its status and raw text). */
export function measuredValues(result: BodyMeasurements): BodyMeasurements {
  const values: BodyMeasurements = {};
  for (const [field] of MEASUREMENT_FIELDS) if (result[field] !== undefined) values[field] = result[field];
  return values;
}

/**
 * The photo as the back end takes it: a data URL or an absolute address
 * unchanged, a path on the interface's own origin made absolute.
 */
export function measurementImageUrl(photo: string, origin: string): string {
  if (photo.startsWith('data:') || /^[a-z][a-z0-9+.-]*:/i.test(photo)) return photo;
  return `${origin}${photo.startsWith('/') ? '' : '/'}${photo}`;
}

/** Reads one answer; an answer that is not a record counts as a refusal without a reason. */
export function resultFrom(payload: unknown): MeasurementResult {
  const answer: Partial<MeasureBodyV2Payload> = isRecord(payload) ? payload : {};
  const message = isRecord(answer.error) && typeof answer.error.message === 'string' && answer.error.message !== ''
    ? answer.error.message
    : undefined;
  return {
    success: answer.success === true,
    ...measurementsFrom(answer.measure),
    rawResults: JSON.stringify(payload ?? null),
    ...(message !== undefined ? { error: message } : {}),
  };
}

/** Measures one photo at `height` cm (rounded to whole centimetres). */
export async function measurePhoto(photo: string, height: number, context: MeasureContext): Promise<MeasurementResult> {
  const send = context.send ?? sendOperation;
  const answer = await send(
    'MeasureBodyV2',
    {
      imageUrl: measurementImageUrl(photo, context.origin),
      height: Math.round(height),
      deviceId: context.deviceId || UNKNOWN_DEVICE,
      highQuality: context.highQuality,
    },
    { token: context.token },
  );
  return resultFrom(isRecord(answer) ? answer.measureBodyV2 : undefined);
}

export interface PhotosMeasured {
  front: MeasurementResult;
  /** The side photo's result when it was measured successfully; null without a side photo or when refused. */
  side: MeasurementResult | null;
}

/**
 * Measures the front photo and, when given, the side photo at the same time.
 * Fails when the front photo is refused (with the back end's reason) or when
 * either request fails; a refused side photo only leaves `side` empty.
 */
export async function measurePhotos(
  photos: { front: string; side: string | null },
  height: number,
  context: MeasureContext,
): Promise<PhotosMeasured> {
  const [front, side] = await Promise.all([
    measurePhoto(photos.front, height, context),
    photos.side ? measurePhoto(photos.side, height, context) : Promise.resolve(null),
  ]);
  if (!front.success) throw new Error(front.error ?? MEASUREMENT_FAILED);
  return { front, side: side?.success ? side : null };
}

/** The context of a measurement started now in this interface. */
export function currentMeasureContext(token: string | null, highQuality: boolean): MeasureContext {
  return { token, deviceId: getDeviceId(), highQuality, origin: window.location.origin };
}

/** The failure's text: an Error's message, else the value as text. */
export function failureText(error: unknown): string {
  if (error instanceof Error || (isRecord(error) && typeof error.message === 'string')) return String((error as Error).message);
  return String(error);
}

/**
 * What the shopper reads about a failed measurement: the back end's own text
 * when it speaks of the analysis ("분석") or a timeout, else the general
 * message of `MEASURE_ERROR`.
 */
export function shownMeasureError(text: string, translate: (key: string) => string): string {
  return text.includes('분석') || text.includes('timeout') ? text : translate('MEASURE_ERROR');
}

// Calls to the back end's personal-colour service: analyse a picture, load a
// finished analysis, save a card image, and fetch a stored picture through the
// service's image proxy. Plain JSON over HTTPS on the GraphQL host; every call
// names the kiosk as its client and carries the operator's token while one is
// signed in.
//
// Failures are Errors whose message is the text the screen shows: the refusal's
// `message`, else its body text, else "API error <status>"; an answer that
// lacks what the call needs fails with the call's own text.

import { getDeviceId } from '../../backend/deviceIdentity';
import {
  analysisPath,
  personalColorEndpoints,
  personalColorHeaders,
  proxyImagePath,
  type AnalyzeRequest,
  type PersonalColorAnalysis,
} from '../../backend/personalColorApi';
import { apiBaseUrl } from '../../backend/transport';
import { useAuthStore } from '../../frame/stores/authStore';
import { readAnalysis } from './analysisResult';

export const ANALYSIS_FAILED = 'Analysis failed';
export const ANALYSIS_NOT_FOUND = 'Analysis not found';
export const CARD_SAVE_FAILED = 'Failed to save card image';

/** The operator's token while one is signed in. */
function currentToken(): string | null {
  const { isLoggedIn, token } = useAuthStore.getState();
  return isLoggedIn ? token : null;
}

/** The failure text of a refused call (status outside 200–299). */
async function refusalText(response: Response): Promise<string> {
  let text = '';
  try {
    text = await response.text();
  } catch {
    // an unreadable body counts as an empty one
  }
  try {
    const body = JSON.parse(text) as { message?: unknown } | null;
    if (typeof body?.message === 'string' && body.message !== '') return body.message;
  } catch {
    // not JSON: the text itself
  }
  return text !== '' ? text : `API error ${response.status}`;
}

/**
 * Sends one call and returns its JSON answer as a record; a refusal fails with
 * its text. A successful answer that is not a JSON object reads as an empty
 * record, which the caller's checks then refuse with the call's own text.
 */
async function callService(path: string, method: 'GET' | 'POST', body?: unknown): Promise<Record<string, unknown>> {
  const response = await fetch(apiBaseUrl() + path, {
    method,
    headers: personalColorHeaders(currentToken(), body !== undefined),
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (response.status < 200 || response.status > 299) throw new Error(await refusalText(response));
  try {
    const answer: unknown = await response.json();
    return typeof answer === 'object' && answer !== null && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/** What the analyse call sends besides the picture, taken from the visit. */
export interface AnalyzeContext {
  jobFittingId?: string | null;
  measurements?: AnalyzeRequest['measurements'] | null;
  closetPhotoId?: string | null;
  analysisTime?: number | null;
}

export interface AnalyzeOutcome {
  analysisId: string;
  result: PersonalColorAnalysis;
  poseImageUrl: string | null;
  jobFittingId: string | null;
}

/** The kiosk's device id, else the preset id of the signed-in kiosk's device. */
export function analysisDeviceId(): string | undefined {
  return getDeviceId() || useAuthStore.getState().device?.presetId || undefined;
}

export async function analyzePicture(image: string, context: AnalyzeContext = {}): Promise<AnalyzeOutcome> {
  const request: AnalyzeRequest = {
    image,
    withGlasses: false,
    deviceId: analysisDeviceId(),
    jobFittingId: context.jobFittingId || undefined,
    measurements: context.measurements ?? undefined,
    closetPhotoId: context.closetPhotoId || undefined,
    analysisTime: context.analysisTime ?? undefined,
  };
  const { analyze } = personalColorEndpoints;
  const answer = await callService(analyze.path, analyze.method, request);
  const result = readAnalysis(answer.result);
  const analysisId = text(answer.analysisId);
  if (answer.success !== true || !result || !analysisId) throw new Error(ANALYSIS_FAILED);
  return { analysisId, result, poseImageUrl: text(answer.poseImageUrl), jobFittingId: text(answer.jobFittingId) };
}

export interface LoadedAnalysis {
  analysisId: string;
  analysis: PersonalColorAnalysis;
  poseImageUrl: string | null;
}

export async function loadAnalysis(analysisId: string): Promise<LoadedAnalysis> {
  const answer = await callService(analysisPath(analysisId), personalColorEndpoints.analysis.method);
  const found = typeof answer.result === 'object' && answer.result !== null ? (answer.result as Record<string, unknown>) : null;
  const analysis = readAnalysis(found?.analysis);
  if (answer.success !== true || !found || !analysis) throw new Error(ANALYSIS_NOT_FOUND);
  return { analysisId: text(found.analysisId) ?? analysisId, analysis, poseImageUrl: text(found.poseImageUrl) };
}

/** Saves a card (a PNG data URL) for an analysis; fulfilled with the stored card's address. */
export async function saveCardImage(image: string, analysisId: string, jobFittingId: string | null): Promise<string> {
  const { saveCardImage: save } = personalColorEndpoints;
  const answer = await callService(save.path, save.method, { image, analysisId, jobFittingId });
  const imageUrl = text(answer.imageUrl);
  if (answer.success !== true || !imageUrl) throw new Error(CARD_SAVE_FAILED);
  return imageUrl;
}

/** Whether an address lies in the back end's cloud object storage, which pages may only read through the proxy. */
export function isCloudStorageAddress(address: string): boolean {
  return /amazonaws\.com/i.test(address) || address.includes('s3');
}

async function blobToDataUrl(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${blob.type || 'application/octet-stream'};base64,${btoa(binary)}`;
}

/**
 * A picture as a data URL, so that drawing it does not depend on remote
 * loading: a data URL stays as it is; a path is taken from the interface's own
 * origin; an address in the cloud storage is fetched through the image proxy,
 * any other directly. Any failure keeps the address unchanged.
 */
export async function fetchImageAsBase64(address: string): Promise<string> {
  if (address.startsWith('data:')) return address;
  try {
    const absolute = new URL(address, window.location.origin).href;
    const response = isCloudStorageAddress(absolute)
      ? await fetch(apiBaseUrl() + proxyImagePath(absolute), { headers: personalColorHeaders(currentToken(), false) })
      : await fetch(absolute);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return await blobToDataUrl(await response.blob());
  } catch (error) {
    console.warn('[fetchImageAsBase64] fetch error for', address, error);
    return address;
  }
}

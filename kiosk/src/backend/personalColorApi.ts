// Personal-colour service: plain JSON calls on the back end's host, addressed
// from the GraphQL endpoint with "/graphql" removed. Paths, methods, bodies,
// headers and the answer fields the kiosk reads; the calls themselves belong
// to the personal-colour store.

import type { BodyMeasurements } from './documents';

export const CLIENT_TYPE_HEADER = 'x-client-type';
export const CLIENT_TYPE = 'KIOSK';

/** Headers of every call: the client type, the token while signed in, the content type with a body. */
export function personalColorHeaders(token: string | null | undefined, withBody: boolean): Record<string, string> {
  const headers: Record<string, string> = { [CLIENT_TYPE_HEADER]: CLIENT_TYPE };
  if (withBody) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  return headers;
}

export interface ColorSwatch {
  hex: string;
  name: string;
}

/** The analysis as the service returns it; only these fields are read. Texts are Korean. */
export interface PersonalColorAnalysis {
  result_name: string;
  season: string;
  pccs_tone: string;
  base_tone: string;
  best_colors: ColorSwatch[];
  basic_colors: ColorSwatch[];
  worst_colors: ColorSwatch[];
  glasses_frames?: string[];
  jewelry_colors?: string[];
  fabric_textures?: string[];
  style_curation?: { shoes?: { name?: string } };
}

export interface AnalyzeRequest {
  /** The picture as stored: a data URL or an address. */
  image: string;
  withGlasses: false;
  /** The kiosk's device id, else the linked device's preset id. */
  deviceId?: string;
  jobFittingId?: string;
  measurements?: BodyMeasurements;
  /** `closetId` of the person photo when it is a catalogue record. */
  closetPhotoId?: string;
  /** `processingTime` of the stored measurement, when it is a number. */
  analysisTime?: number;
}

/** Missing `success`, `result` or `analysisId` fails with "Analysis failed". */
export interface AnalyzeResponse {
  success: boolean;
  result?: PersonalColorAnalysis;
  analysisId?: string;
  poseImageUrl?: string | null;
  jobFittingId?: string | null;
}

/** Missing `success` or `result` fails with "Analysis not found". */
export interface AnalysisResponse {
  success: boolean;
  result?: {
    analysisId: string;
    analysis: PersonalColorAnalysis;
    poseImageUrl?: string | null;
  };
}

export interface SaveCardImageRequest {
  /** The card as a PNG data URL. */
  image: string;
  analysisId: string;
  jobFittingId: string | null;
}

/** Missing `success` or `imageUrl` fails with "Failed to save card image". */
export interface SaveCardImageResponse {
  success: boolean;
  imageUrl?: string;
}

/** Body of a refused call; its `message` is the failure text when present. */
export interface PersonalColorErrorBody {
  message?: string;
}

const ANALYSIS_READS = [
  'result_name',
  'season',
  'pccs_tone',
  'base_tone',
  'best_colors.hex',
  'best_colors.name',
  'basic_colors.hex',
  'basic_colors.name',
  'worst_colors.hex',
  'worst_colors.name',
  'glasses_frames',
  'jewelry_colors',
  'fabric_textures',
  'style_curation.shoes.name',
];

const under = (prefix: string, paths: readonly string[]): string[] => paths.map((path) => `${prefix}.${path}`);

/**
 * `reads`: answer fields the kiosk uses, as dotted paths (a segment under a
 * list applies to each element). The image proxy answers with the image bytes.
 */
export const personalColorEndpoints = {
  analyze: {
    method: 'POST',
    path: '/api/v2/personal-color-styling/analyze',
    reads: ['success', 'analysisId', 'jobFittingId', ...under('result', ANALYSIS_READS)],
  },
  analysis: {
    method: 'GET',
    path: '/api/v2/personal-color-styling/analysis/',
    reads: ['success', 'result.analysisId', 'result.poseImageUrl', ...under('result.analysis', ANALYSIS_READS)],
  },
  saveCardImage: {
    method: 'POST',
    path: '/api/v2/personal-color-styling/save-card-image',
    reads: ['success', 'imageUrl'],
  },
  proxyImage: {
    method: 'GET',
    path: '/api/v2/personal-color-styling/proxy-image',
    reads: [],
  },
} as const satisfies Record<string, { method: 'GET' | 'POST'; path: string; reads: readonly string[] }>;

export function analysisPath(analysisId: string): string {
  return personalColorEndpoints.analysis.path + encodeURIComponent(analysisId);
}

export function proxyImagePath(imageUrl: string): string {
  return `${personalColorEndpoints.proxyImage.path}?url=${encodeURIComponent(imageUrl)}`;
}

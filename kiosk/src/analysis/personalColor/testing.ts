// Test helpers of the personal-colour unit: a sample result and a fake fetch.

import { vi } from 'vitest';
import type { PersonalColorAnalysis } from './analysisResult';

/** A result in the service's Korean, as `readAnalysis` leaves it. */
export const ANALYSIS: PersonalColorAnalysis = {
  result_name: '가을 웜 딥',
  season: 'autumn',
  pccs_tone: '딥',
  base_tone: '웜톤',
  best_colors: [
    { hex: '#6B7031', name: '올리브 그린' },
    { hex: '#8B4513', name: '새들 브라운' },
    { hex: '#C99A2E', name: '골드' },
    { hex: '#D8BE94', name: '샌드 베이지' },
    { hex: '#7B5A44', name: '코코아' },
    { hex: '#8B7D6B', name: '토프' },
    { hex: '#4A2C1D', name: '다크 초콜릿' },
    { hex: '#8E2A22', name: '딥 레드' },
  ],
  basic_colors: [
    { hex: '#F6EAD2', name: '크림 아이보리' },
    { hex: '#8F8579', name: '웜 그레이' },
    { hex: '#7A5230', name: '브라운' },
  ],
  worst_colors: [
    { hex: '#FFFFFF', name: '퓨어 화이트' },
    { hex: '#D0208F', name: '마젠타' },
    { hex: '#B7BDC6', name: '쿨 그레이' },
  ],
  glasses_frames: ['브라운 톨토이즈', '매트 골드'],
  jewelry_colors: ['매트 골드', '브라운'],
  fabric_textures: ['스웨이드', '울', '캐시미어'],
  style_curation: { shoes: { name: '새들 브라운 또는 다크 브라운 컬러의 스웨이드 부츠' } },
};

export function jsonAnswer(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

/**
 * A picture answer whose body is read without waiting on the runtime's I/O
 * (a real body completes outside fake timers' reach).
 */
export function pictureAnswer(type = 'image/png'): Response {
  const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);
  const blob = { type, arrayBuffer: async () => bytes.buffer } as unknown as Blob;
  return { ok: true, status: 200, blob: async () => blob } as unknown as Response;
}

type FetchInput = RequestInfo | URL;

/** Replaces `fetch` with one that answers every request with `respond`. */
export function fakeServiceFetch(respond: (url: string, init?: RequestInit) => Response | Promise<Response>) {
  const fetchMock = vi.fn((input: FetchInput, init?: RequestInit) => Promise.resolve(respond(String(input), init)));
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

/** The request `fetchMock` received as its `index`-th call. */
export function sent(fetchMock: ReturnType<typeof fakeServiceFetch>, index = 0) {
  const [input, init] = fetchMock.mock.calls[index];
  return {
    url: String(input),
    method: init?.method ?? 'GET',
    headers: init?.headers as Record<string, string> | undefined,
    body: init?.body === undefined ? undefined : (JSON.parse(String(init.body)) as Record<string, unknown>),
  };
}

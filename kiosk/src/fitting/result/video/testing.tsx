// Test support for the pieces mounted into the result screen: the screen on a
// memory router over a held fitting result, and a back end answering GraphQL
// operations by name.

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import { Router } from 'wouter';
import { memoryLocation } from 'wouter/memory-location';
import { useSoundStore } from '../../../frame/sound/soundStore';
import { useAuthStore } from '../../../frame/stores/authStore';
import { useLanguageStore } from '../../../frame/stores/languageStore';
import { useFittingSession } from '../../session/fittingSession';
import type { GarmentRecord } from '../../session/garmentRef';
import { ResultScreen, type ResultApi } from '../ResultScreen';

export const POSE = 'http://127.0.0.1:4000/files/pose.png';
export const RESULT = 'http://127.0.0.1:4000/files/result.png';
export const TOP: GarmentRecord = { url: 'http://127.0.0.1:4000/files/top.png', closetId: 'T-1', subcategory: 'top' };

/** A visit that reached the result screen from the fitting screen: job "J1" with its picture. */
export function holdResult({ jobCode = 'J1' as string | null, top = TOP as GarmentRecord | null } = {}): void {
  const session = useFittingSession.getState();
  session.resetAll();
  session.setUserImage(POSE);
  session.setSelectedTop(top);
  session.setResultId(jobCode);
  session.setResultImage(RESULT);
}

export interface Voices {
  playVoice: ReturnType<typeof vi.fn>;
  stopVoice: ReturnType<typeof vi.fn>;
}

/**
 * Every test of the file on a fake clock, signed in, in English, with the held
 * result of `holdResult` and the voices recorded instead of played (the
 * returned record holds the current test's).
 */
export function setUpResultTests(): Voices {
  const voices = {} as Voices;
  beforeEach(() => {
    vi.useFakeTimers();
    useLanguageStore.setState({ language: 'en' });
    useAuthStore.setState({ token: 'tok' });
    voices.playVoice = vi.fn(async () => undefined);
    voices.stopVoice = vi.fn();
    useSoundStore.setState({ playVoice: voices.playVoice, stopVoice: voices.stopVoice } as never);
    holdResult();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
  return voices;
}

export const screenMode = () => screen.getByTestId('result-screen').dataset.mode;
export const qrAddress = () => screen.getByTestId('result-qr').dataset.address;
export const press = (testId: string) => act(() => fireEvent.click(screen.getByTestId(testId)));

/** The screen at `address`; `strict` mounts it as the development build does, every effect run, undone and run again. */
export function mountResult(address = '/result?resultId=J1', { strict = false } = {}) {
  const location = memoryLocation({ path: address, record: true });
  const api: ResultApi = { loadResult: vi.fn(async () => null), appendEvents: vi.fn(async () => undefined) };
  const view = render(
    <Router hook={location.hook} searchHook={location.searchHook}>
      <ResultScreen api={api} />
    </Router>,
    { reactStrictMode: strict },
  );
  return { location, ...view };
}

export interface SentOperation {
  name: string;
  variables: Record<string, unknown>;
  authorization: string | null;
}

type Handler = (variables: Record<string, unknown>, call: number) => unknown | Promise<unknown>;

/**
 * Stubs `fetch` with a back end that answers each operation by its handler
 * (its result is the answer's `data`; a thrown error fails the request, as a
 * network failure does). Returns the operations sent, in order.
 */
export function stubBackend(handlers: Record<string, Handler>): SentOperation[] {
  const sent: SentOperation[] = [];
  const calls = new Map<string, number>();
  vi.stubGlobal('fetch', async (_url: string, init: RequestInit = {}) => {
    if (init.method !== 'POST') return new Response('', { status: 404 });
    const body = JSON.parse(String(init.body)) as { query: string; variables: Record<string, unknown> };
    const name = /^(?:query|mutation)\s+(\w+)/.exec(body.query)?.[1] ?? '';
    const headers = init.headers as Record<string, string>;
    sent.push({ name, variables: body.variables, authorization: headers.Authorization ?? null });
    const call = calls.get(name) ?? 0;
    calls.set(name, call + 1);
    const handler = handlers[name];
    if (!handler) throw new Error(`unexpected operation ${name}`);
    const data = await new Promise((resolve, reject) => {
      init.signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')));
      Promise.resolve(handler(body.variables, call)).then(resolve, reject);
    });
    return new Response(JSON.stringify({ data }), { status: 200, headers: { 'Content-Type': 'application/json' } });
  });
  return sent;
}

/** Lets the fake clock run `ms` and React settle. */
export const elapse = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

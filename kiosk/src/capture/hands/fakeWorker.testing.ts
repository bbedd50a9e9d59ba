// A stand-in for the hand-landmark worker in unit tests: records what the
// page posts and lets a test answer as the worker would.

import { vi } from 'vitest';
import type { FromHandWorker, ToHandWorker } from './protocol';

export class FakeWorker extends EventTarget {
  static created: FakeWorker[] = [];
  posted: Array<{ message: ToHandWorker; transfer: Transferable[] }> = [];
  terminated = false;

  constructor(
    readonly url: URL | string,
    readonly options?: WorkerOptions,
  ) {
    super();
    FakeWorker.created.push(this);
  }

  postMessage(message: ToHandWorker, transfer: Transferable[] = []): void {
    this.posted.push({ message, transfer });
  }

  terminate(): void {
    this.terminated = true;
  }

  /** Types of the messages posted so far, e.g. ['INIT', 'DETECT']. */
  types(): string[] {
    return this.posted.map((p) => p.message.type);
  }

  count(type: ToHandWorker['type']): number {
    return this.types().filter((t) => t === type).length;
  }

  answer(message: FromHandWorker): void {
    this.dispatchEvent(new MessageEvent('message', { data: message }));
  }

  fail(message?: string): void {
    const event = new Event('error') as Event & { message?: string };
    if (message !== undefined) event.message = message;
    this.dispatchEvent(event);
  }
}

/** The worker made last (the shared worker's port hides it). */
export function lastFakeWorker(): FakeWorker {
  const worker = FakeWorker.created.at(-1);
  if (!worker) throw new Error('no worker was created');
  return worker;
}

export function installFakeWorker(): void {
  FakeWorker.created = [];
  vi.stubGlobal('Worker', FakeWorker);
}

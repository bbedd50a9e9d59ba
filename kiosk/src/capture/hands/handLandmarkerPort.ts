// The page's end of hand landmarking. It starts the landmarker in a worker;
// when the worker reports that it has no WebGL, it moves the landmarker onto
// the page thread and carries on there. Listeners are attached to the port,
// so they hear whichever one runs without noticing the move.

import type { FromHandWorker, HandWorkerPort, ToHandWorker } from './protocol';

/** A worker, or what stands in for one. */
export type HandBackend = EventTarget & {
  postMessage(message: ToHandWorker, transfer?: Transferable[]): void;
  terminate(): void;
};

export interface HandPortOptions {
  /** Where to start: false for a worker, true for the page thread. */
  onPageThread: boolean;
  startWorker: () => HandBackend;
  startPageRunner: () => HandBackend;
  /** Called when this port has moved from its worker to the page thread. */
  movedToPage: () => void;
}

/** The same failure as an event of our own (an event cannot be dispatched twice at once). */
function copyError(event: Event): Event {
  const copy = new Event('error') as Event & { message?: string };
  const message = (event as ErrorEvent).message;
  if (typeof message === 'string') copy.message = message;
  return copy;
}

export class HandLandmarkerPort extends EventTarget implements HandWorkerPort {
  private backend: HandBackend;
  private onPageThread: boolean;
  private terminated = false;

  constructor(private readonly options: HandPortOptions) {
    super();
    this.onPageThread = options.onPageThread;
    this.backend = options.onPageThread ? options.startPageRunner() : options.startWorker();
    this.listen(this.backend);
  }

  // Typed like a worker's: the message listeners receive the landmarker's messages.
  override addEventListener(type: 'message', listener: (event: MessageEvent<FromHandWorker>) => void): void;
  override addEventListener(type: 'error', listener: (event: Event) => void): void;
  override addEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: AddEventListenerOptions | boolean): void;
  override addEventListener(type: string, listener: unknown, options?: AddEventListenerOptions | boolean): void {
    super.addEventListener(type, listener as EventListenerOrEventListenerObject | null, options);
  }

  override removeEventListener(type: 'message', listener: (event: MessageEvent<FromHandWorker>) => void): void;
  override removeEventListener(type: 'error', listener: (event: Event) => void): void;
  override removeEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: EventListenerOptions | boolean): void;
  override removeEventListener(type: string, listener: unknown, options?: EventListenerOptions | boolean): void {
    super.removeEventListener(type, listener as EventListenerOrEventListenerObject | null, options);
  }

  postMessage(message: ToHandWorker, transfer: Transferable[] = []): void {
    if (!this.terminated) this.backend.postMessage(message, transfer);
  }

  terminate(): void {
    this.terminated = true;
    this.backend.terminate();
  }

  private listen(backend: HandBackend): void {
    backend.addEventListener('message', (event) => {
      if (backend !== this.backend || this.terminated) return;
      const message = (event as MessageEvent<FromHandWorker>).data;
      if (message?.type === 'ERROR' && message.code === 'NO_WEBGL' && !this.onPageThread) {
        this.moveToPage();
        return;
      }
      this.dispatchEvent(new MessageEvent('message', { data: message }));
    });
    backend.addEventListener('error', (event) => {
      if (backend !== this.backend || this.terminated) return;
      this.dispatchEvent(copyError(event));
    });
  }

  private moveToPage(): void {
    this.backend.terminate();
    this.onPageThread = true;
    this.backend = this.options.startPageRunner();
    this.listen(this.backend);
    this.options.movedToPage();
    this.backend.postMessage({ type: 'INIT' });
  }
}

// Hand landmarking on the page thread, for engines whose workers have no
// WebGL. It answers the worker's messages in the worker's way: each message
// is handled, and each answer delivered, as a task of its own. The landmarker
// module (and the vision library with it) is loaded on first use.

import type { LandmarkerRunner } from './landmarkerRunner';
import type { FromHandWorker, ToHandWorker } from './protocol';

const later = (task: () => void) => setTimeout(task, 0);

export class PageHandRunner extends EventTarget {
  private terminated = false;
  private readonly runner: Promise<LandmarkerRunner>;

  constructor(baseHref: string = location.href) {
    super();
    this.runner = import('./landmarkerRunner').then(({ createLandmarkerRunner }) =>
      createLandmarkerRunner({
        post: (message) => this.deliver(message),
        baseHref,
        newCanvas: () => document.createElement('canvas'),
        place: 'page',
      }),
    );
    this.runner.catch((error: unknown) => {
      if (this.terminated) return;
      const event = new Event('error') as Event & { message?: string };
      event.message = `Hand landmarker could not be loaded: ${error instanceof Error ? error.message : String(error)}`;
      this.dispatchEvent(event);
    });
  }

  /** Frames are not transferred: they stay on this thread anyway. */
  postMessage(message: ToHandWorker, _transfer?: Transferable[]): void {
    if (this.terminated) return;
    void this.runner.then(
      (runner) => later(() => this.terminated || runner.handle(message)),
      () => {},
    );
  }

  terminate(): void {
    if (this.terminated) return;
    this.terminated = true;
    void this.runner.then(
      (runner) => runner.close(),
      () => {},
    );
  }

  private deliver(message: FromHandWorker): void {
    later(() => {
      if (!this.terminated) this.dispatchEvent(new MessageEvent('message', { data: message }));
    });
  }
}

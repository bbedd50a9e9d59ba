// Work the entry screens start ahead of a visit so that the capture screen is
// ready at once: the hand detector is loaded while standby is idle, and the
// camera is opened when the home screen shows. The capture modules plug their
// implementations in here; until they do, both are no-ops.

type Prewarm = () => Promise<unknown> | void;

let handWorkerPrewarm: Prewarm = () => {};
let cameraPrewarm: Prewarm = () => {};

export function setHandWorkerPrewarm(prewarm: Prewarm): void {
  handWorkerPrewarm = prewarm;
}

export function setCameraPrewarm(prewarm: Prewarm): void {
  cameraPrewarm = prewarm;
}

/** Loads the hand detector ahead of use; failures are only logged. */
export function prewarmHandWorker(): void {
  run(handWorkerPrewarm, '[Prewarm] Hand detector pre-load failed:');
}

/** Opens the shared camera stream ahead of use; failures are only logged. */
export function prewarmCamera(): void {
  run(cameraPrewarm, '[Prewarm] Camera pre-open failed:');
}

function run(prewarm: Prewarm, failure: string): void {
  try {
    void Promise.resolve(prewarm()).catch((error) => console.warn(failure, error));
  } catch (error) {
    console.warn(failure, error);
  }
}

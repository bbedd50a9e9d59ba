import { useEffect, useState } from 'react';

// The interface's first frame on screen. Standby's heavy side work (the
// camera, the hand detector, the advertising video, the music) waits for it:
// started earlier, the engine runs it in the gaps before the first frame and
// the screen stays empty for seconds after start.

/** A page the engine does not draw (hidden) gets no animation frames; its work starts after this long. */
export const FIRST_PAINT_LIMIT_MS = 5000;

let painted = false;
let firstFrame: Promise<void> | undefined;

/**
 * Resolves once two animation frames have passed since it was first asked
 * for, that is, once a frame is painted, or after `FIRST_PAINT_LIMIT_MS`
 * without frames.
 */
export function firstPaint(): Promise<void> {
  firstFrame ??= new Promise<void>((resolve) => {
    const done = () => {
      if (painted) return;
      painted = true;
      resolve();
    };
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        // Start-up benchmarks read this line from the engine's console output.
        console.info('[Boot] first paint at ' + (performance.timeOrigin + performance.now()).toFixed(1));
        done();
      }),
    );
    setTimeout(done, FIRST_PAINT_LIMIT_MS);
  });
  return firstFrame;
}

/** False until the interface's first frame is on screen; the component renders again when it is. */
export function useFirstPaintDone(): boolean {
  const [done, setDone] = useState(painted);
  useEffect(() => {
    if (done) return;
    let live = true;
    void firstPaint().then(() => live && setDone(true));
    return () => {
      live = false;
    };
  }, [done]);
  return done;
}

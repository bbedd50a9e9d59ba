// An observer put into a kiosk page for the capture benchmarks, without
// changing the kiosk: it wraps Worker.prototype.postMessage to time each
// "DETECT" against the "RESULT" that answers it, watches the capture screen's
// data-state and data-detector attributes, notes when the address becomes
// "/camera", and times the live camera video's first frame on screen. With
// `watchPalm`, every displayed camera frame is also drawn small and judged
// "palm" when enough of it differs from the plain grey background of the
// camera files (see e2e/lib/camera-picture.mjs).
//
// `captureProbe` runs in the page (Playwright addInitScript, or a WebDriver
// execute); everything it sees goes to window.__captureProbe, with times from
// performance.now().
export function captureProbe({ watchPalm = false } = {}) {
  if (window.__captureProbe) return;
  const probe = {
    detects: 0,
    results: [], // { at, roundTripMs, hand, palm }
    ready: null, // "READY" from the worker
    logs: [], // the worker's "LOG" texts
    screen: null, // the capture screen first in the page
    changes: [], // { at, state, detector } whenever either attribute changes
    enteredCamera: null, // the address became /camera
    firstFrame: null, // first live frame presented by the capture screen's video
    playing: null,
    palmShown: [], // times of displayed frames that turn from background to palm
    frames: 0,
    pageDetects: [], // { at, ms }: detections run on the page thread (engines without WebGL in workers)
  };
  window.__captureProbe = probe;

  // Where the landmarker runs on the page thread there is no worker message to
  // wrap: it leaves a user timing for each detection instead.
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (e.name === 'hand-landmarker-detect') probe.pageDetects.push({ at: e.startTime + e.duration, ms: e.duration });
      }
    }).observe({ type: 'measure', buffered: true });
  } catch {
    // no user timings in this engine: worker answers only
  }

  const workers = new WeakSet();
  let sentAt = null;
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (!workers.has(this)) {
      workers.add(this);
      this.addEventListener('message', (event) => {
        const at = performance.now();
        const data = event.data || {};
        if (data.type === 'RESULT') {
          probe.results.push({
            at,
            roundTripMs: sentAt === null ? null : at - sentAt,
            hand: !!data.handInFocus || !!data.palmOpen,
            palm: !!data.palmDetected,
          });
          sentAt = null;
        } else if (data.type === 'READY') {
          probe.ready ??= at;
        } else if (data.type === 'LOG') {
          probe.logs.push(String(data.message));
        }
      });
    }
    if (message && message.type === 'DETECT') {
      sentAt = performance.now();
      probe.detects++;
    }
    return post.call(this, message, ...rest);
  };

  const pushState = history.pushState;
  history.pushState = function (state, title, url) {
    if (url && String(url).startsWith('/camera')) probe.enteredCamera = performance.now();
    return pushState.call(this, state, title, url);
  };

  const canvas = document.createElement('canvas');
  canvas.width = 48;
  canvas.height = 27;
  let context = null;
  let palmBefore = null; // unknown until a video shows its first frame
  // Whether the frame now shown differs from the plain grey background.
  const showsPalm = (video) => {
    context ??= canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    const px = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let differing = 0;
    for (let i = 0; i < px.length; i += 4) {
      if (Math.abs(px[i] - 128) + Math.abs(px[i + 1] - 128) + Math.abs(px[i + 2] - 128) > 60) differing++;
    }
    return differing > (canvas.width * canvas.height) / 50;
  };

  let watched = null;
  const watchVideo = (video) => {
    if (watched === video) return;
    watched = video;
    palmBefore = null;
    video.addEventListener('playing', () => (probe.playing ??= performance.now()));
    const onFrame = (now) => {
      if (watched !== video) return;
      probe.firstFrame ??= performance.now();
      probe.frames++;
      if (watchPalm) {
        const palm = showsPalm(video);
        if (palm && palmBefore === false) probe.palmShown.push(performance.now());
        palmBefore = palm;
      }
      video.requestVideoFrameCallback(onFrame);
    };
    if (typeof video.requestVideoFrameCallback === 'function') video.requestVideoFrameCallback(onFrame);
  };

  let last = { state: undefined, detector: undefined };
  const look = () => {
    const screen = document.querySelector('[data-testid=capture-screen]');
    if (!screen) {
      last = { state: undefined, detector: undefined };
      return;
    }
    const at = performance.now();
    probe.screen ??= at;
    const { state, detector } = screen.dataset;
    if (state !== last.state || detector !== last.detector) {
      probe.changes.push({ at, state, detector });
      last = { state, detector };
    }
    const video = screen.querySelector('[data-testid=open-camera-video]');
    if (video) watchVideo(video);
  };
  const start = () => {
    new MutationObserver(look).observe(document.documentElement, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['data-state', 'data-detector'],
    });
    look();
  };
  if (document.documentElement) start();
  else document.addEventListener('DOMContentLoaded', start, { once: true });
}

// The first time the capture screen showed `detector` = value or `state` = value.
export function firstChange(probe, key, value, after = -Infinity) {
  const hit = probe.changes.find((c) => c.at >= after && c[key] === value);
  return hit ? hit.at : null;
}

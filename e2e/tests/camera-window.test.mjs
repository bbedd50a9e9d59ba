// The camera in the real kiosk window (WebKitGTK under Xvfb, driven through
// WebKitWebDriver): the automation build's mock camera is listed, opens for
// the kiosk's own page as a live video track with a picture, ends when it is
// stopped and opens again. Under automation, and with mock cameras, the
// engine grants camera requests itself without asking the host, so which
// pages get the camera is covered by the host's unit tests. Then the capture
// screen on that camera: the engine's workers have no WebGL, so the hand
// detector moves to the page thread and loads from the archive on its CPU
// delegate there, a touch-started count takes a 1080 x 1920 photo, and standby with
// motion wake off gives the camera back (the host logs the engine's camera
// state as "[Camera] in use" / "[Camera] released").
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { KioskWindow, goTo } from '../lib/kiosk-window.mjs';
import { root } from '../lib/processes.mjs';
import { waitFor } from '../lib/webdriver.mjs';

const shots = path.join(root, 'build/screenshots');

const kiosk = new KioskWindow({ env: { VESTORA_MOCK_CAMERA: '1' } });

before(() => kiosk.start());
after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output());
  await kiosk.stop();
});

test('the kiosk page opens the camera as a live track with a picture, and stopping it ends it', async () => {
  const d = await kiosk.open();
  try {
    const r = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const out = {};
        const stream = await navigator.mediaDevices.getUserMedia({
          video: { width: { ideal: 1920 }, height: { ideal: 1080 } },
        });
        const [track] = stream.getVideoTracks();
        const { width, height } = track.getSettings();
        out.opened = { tracks: stream.getTracks().length, kind: track.kind, state: track.readyState, active: stream.active, width, height };
        out.labels = (await navigator.mediaDevices.enumerateDevices())
          .filter((d) => d.kind === 'videoinput')
          .map((d) => d.label);

        // Frames arrive: the video plays and draws onto a canvas. WebKitGTK
        // draws a camera video as nothing at all (every pixel transparent)
        // now and then (about one draw in ten here; never for a file video),
        // so the picture is looked for over several frames and the empty
        // draws are counted.
        const video = document.createElement('video');
        video.muted = true;
        video.playsInline = true;
        video.srcObject = stream;
        document.body.append(video);
        await video.play();
        const canvas = document.createElement('canvas');
        canvas.width = 64;
        canvas.height = 36;
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        let empty = 0;
        let picture = false;
        for (let i = 0; i < 30 && !picture; i++) {
          await new Promise((r) => video.requestVideoFrameCallback(r));
          ctx.clearRect(0, 0, 64, 36);
          ctx.drawImage(video, 0, 0, 64, 36);
          const px = ctx.getImageData(0, 0, 64, 36).data;
          let opaque = 0;
          let lit = 0;
          for (let k = 0; k < px.length; k += 4) {
            if (px[k + 3] === 255) opaque++;
            if (px[k] + px[k + 1] + px[k + 2] > 300) lit++;
          }
          if (opaque === 0) empty++;
          // The mock camera's picture: opaque, mostly black, with white text and shapes.
          picture = opaque === 64 * 36 && lit > 0;
        }
        out.video = { width: video.videoWidth, height: video.videoHeight, advanced: video.currentTime > 0, picture, empty };

        stream.getTracks().forEach((t) => t.stop());
        out.stopped = { state: track.readyState, active: stream.active };
        video.remove();

        // A stopped camera can be opened again (the kiosk releases and re-opens it).
        const again = await navigator.mediaDevices.getUserMedia({ video: true });
        out.reopened = again.getVideoTracks()[0].readyState;
        again.getTracks().forEach((t) => t.stop());
        return out;
      })().then(done, (e) => done({ error: e.name + ': ' + e.message }));`);
    assert.equal(r.error, undefined, r.error);
    assert.equal(r.opened.tracks, 1, 'video only');
    assert.equal(r.opened.kind, 'video');
    assert.equal(r.opened.state, 'live');
    assert.equal(r.opened.active, true);
    assert.ok(r.opened.width > 0 && r.opened.height > 0, JSON.stringify(r.opened));
    // Labels show once the camera has been granted.
    assert.ok(r.labels.length >= 1 && r.labels.every((l) => l.length > 0), JSON.stringify(r.labels));
    // WebKit's mock camera reports its native size (2560 × 1440) in the
    // settings but delivers frames at the size asked for: only the shape agrees.
    assert.ok(r.video.width > 0 && r.video.height > 0, JSON.stringify(r.video));
    assert.ok(Math.abs(r.video.width / r.video.height - r.opened.width / r.opened.height) < 0.01, JSON.stringify(r));
    assert.deepEqual({ advanced: r.video.advanced, picture: r.video.picture }, { advanced: true, picture: true }, JSON.stringify(r.video));
    assert.deepEqual(r.stopped, { state: 'ended', active: false });
    assert.equal(r.reopened, 'live');
  } finally {
    await kiosk.close();
  }
});

test('the capture screen: the detector moves to the page thread and answers frames on the CPU delegate, a touched count takes a portrait photo, idle standby releases the camera', async () => {
  const d = await kiosk.open();
  const outputBefore = kiosk.output().length;
  try {
    // Voice guide off (the count starts at once) and motion wake off, then the capture screen as the
    // first screen of a fresh start, so that it logs the detector's start from the beginning.
    await goTo(d, '/camera?target=user', {
      prepare: `localStorage.setItem('vestora-settings-storage', JSON.stringify({ state: { isVoiceGuideEnabled: false, isAutoWakeEnabled: false }, version: 0 }));`,
      ready: `document.readyState === 'complete'`,
      what: 'the capture screen to load',
    });
    // The landmarker's work on the page thread, as user timings (the latest creation is kept in the buffer).
    await d.execute(`
      window.__hands = { create: [], detect: [] };
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) {
          const kind = { 'hand-landmarker-create': 'create', 'hand-landmarker-detect': 'detect' }[e.name];
          if (kind) window.__hands[kind].push({ start: e.startTime, duration: e.duration });
        }
      }).observe({ type: 'measure', buffered: true });`);

    const state = () =>
      d.execute(`
        const screen = document.querySelector('[data-testid=capture-screen]');
        const video = document.querySelector('[data-testid=open-camera-video]');
        return screen && {
          detector: screen.dataset.detector,
          state: screen.dataset.state,
          video: video && { width: video.videoWidth, height: video.videoHeight, ready: video.readyState },
          hands: window.__hands,
        };`);
    const live = await waitFor(async () => {
      const s = await state();
      return s && s.detector !== 'loading' && s.video?.ready >= 2 && s.hands.detect.length >= 5 && s;
    }, { what: 'the live camera and a hand detector answering frames', timeout: 90000 });
    const lines = handLines(outputBefore);
    assert.equal(live.detector, 'ready', lines.join('\n'));
    // The worker says it has no WebGL; the landmarker then loads on the page thread, on CPU: the
    // engine names every WebGL renderer "Apple GPU" (here Mesa's software one under Xvfb), so GPU is not tried.
    const wanted = [
      'Initializing HandLandmarker worker...',
      'WebGL is not available in this worker, and the landmarker takes frames only through it',
      'HandLandmarker running on the page thread (no WebGL in workers)',
      'Resolving MediaPipe vision tasks...',
      'Delegate GPU skipped: renderer not identified (Apple GPU), taken for software rendering',
      'Trying delegate: CPU...',
      'HandLandmarker ready (CPU)',
    ];
    let at = -1;
    for (const line of wanted) {
      at = lines.indexOf(line, at + 1);
      assert.ok(at >= 0, `missing, or out of order: ${line}\n${lines.join('\n')}`);
    }
    assert.ok(live.video.width > 0, JSON.stringify(live.video));
    report(live.hands);

    await d.execute(`document.querySelector('[data-testid=capture-start]').click();`);
    await waitFor(async () => (await state()).state === 'photo', { what: 'the photo', timeout: 20000 });
    const photo = await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      const img = document.querySelector('[data-testid=capture-photo]');
      img.decode().then(() => done([img.naturalWidth, img.naturalHeight]), (e) => done(String(e)));`);
    assert.deepEqual(photo, [1080, 1920]);
    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, 'kiosk-capture-confirm.png'), await d.screenshot());

    // Back to standby: with motion wake off nothing may hold the camera there.
    await d.execute(`history.pushState(null, '', '/');`);
    await waitFor(() => /\[Camera\] released\s*$/.test(cameraLines()), { what: 'the camera to be released', timeout: 15000 });
    assert.match(cameraLines(), /\[Camera\] in use/);
  } finally {
    await kiosk.close();
  }
});

/** The hand detector's console lines from `from` in the output on, without their tag. */
function handLines(from) {
  return kiosk
    .output()
    .slice(from)
    .split('\n')
    .map((l) => /CONSOLE \w+ \[HandDetection\] (.*)$/.exec(l)?.[1])
    .filter((l) => l !== undefined);
}

/** With VESTORA_E2E_VERBOSE: the landmarker's times on the page thread. */
function report({ create, detect }) {
  if (!process.env.VESTORA_E2E_VERBOSE) return;
  const ms = (values) => values.map((v) => Math.round(v)).join(' ');
  const periods = detect.slice(1).map((e, i) => e.start - detect[i].start);
  console.log(`hand landmarker on the page thread: create ${ms(create.map((e) => e.duration))} ms;` +
    ` detect (page blocked) ${ms(detect.map((e) => e.duration))} ms; frame to frame ${ms(periods)} ms`);
}

/** The host's camera-state lines so far, one per line. */
function cameraLines() {
  return kiosk
    .output()
    .split('\n')
    .filter((l) => l.startsWith('[Camera] '))
    .join('\n');
}

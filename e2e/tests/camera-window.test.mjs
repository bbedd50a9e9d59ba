// The camera in the real kiosk window (WebKitGTK under Xvfb, driven through
// WebKitWebDriver): the automation build's mock camera is listed, opens for
// the kiosk's own page as a live video track with a picture, ends when it is
// stopped and opens again. Under automation, and with mock cameras, the
// engine grants camera requests itself without asking the host, so which
// pages get the camera is covered by the host's unit tests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { KioskWindow } from '../lib/kiosk-window.mjs';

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

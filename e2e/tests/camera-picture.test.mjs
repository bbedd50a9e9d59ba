// Camera files made from the hand photos, played by Chromium's fake camera:
// a page's getUserMedia gets the composed 1920 × 1080 frame, and the kiosk's
// default view of it (turned 270° clockwise, then mirrored) shows the photo
// upright, unmirrored and inside the detection zone; a file where the palm
// appears later shows the empty background first. Bad options are refused
// before anything is written.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { cameraFile, cacheDir, defaultBackground, handsDir, oriented, zonePixels } from '../lib/camera-picture.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { root } from '../lib/processes.mjs';

const shots = path.join(root, 'build/screenshots');
const photo = 'open_palm_upright_a.jpg';

// A loopback page (a secure context, so getUserMedia exists) and the photo.
let server;
let origin;
before(async () => {
  server = createServer((req, res) => {
    if (req.url === '/photo.jpg') {
      res.writeHead(200, { 'Content-Type': 'image/jpeg' });
      res.end(readFileSync(path.join(handsDir, photo)));
    } else {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!doctype html><title>camera</title><body style="margin:0;background:#000"></body>');
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${server.address().port}`;
});
after(() => new Promise((r) => server.close(r)));

async function withCamera(file, use) {
  const browser = await launchChromium({ cameraFile: file });
  try {
    const page = await browser.newPage();
    await page.goto(origin + '/');
    await page.evaluate(async () => {
      const stream = await navigator.mediaDevices.getUserMedia({
        video: { width: { ideal: 1920 }, height: { ideal: 1080 } },
      });
      const video = document.createElement('video');
      video.muted = true;
      video.playsInline = true;
      video.srcObject = stream;
      document.body.append(video);
      await video.play();
      window.__video = video;
    });
    return await use(page);
  } finally {
    await browser.close();
  }
}

// Draws the current camera frame as the kiosk shows it by default (on a
// canvas: mirror applied after a 270° clockwise turn) and measures it: the
// frame size, the mean colour of the four corners, the box of pixels that
// differ from the background, and how far that box, scaled to 24 × 24, is
// from the photo and from its mirror image (mean absolute channel difference).
function measureOrientedFrame(page, background) {
  return page.evaluate(
    async ({ background }) => {
      const video = window.__video;
      const w = video.videoWidth;
      const h = video.videoHeight;
      const canvas = document.createElement('canvas');
      canvas.width = h;
      canvas.height = w;
      canvas.dataset.testid = 'oriented';
      canvas.style.cssText = 'width:540px;height:960px;display:block';
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.translate(h / 2, w / 2);
      ctx.scale(-1, 1);
      ctx.rotate((270 * Math.PI) / 180);
      ctx.drawImage(video, -w / 2, -h / 2, w, h);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      document.body.prepend(canvas);
      const { data } = ctx.getImageData(0, 0, h, w);
      const at = (x, y) => data.slice((y * h + x) * 4, (y * h + x) * 4 + 3);
      const corners = [0, 0, 0];
      for (const [x0, y0] of [[0, 0], [h - 40, 0], [0, w - 40], [h - 40, w - 40]])
        for (let y = y0; y < y0 + 40; y++)
          for (let x = x0; x < x0 + 40; x++) at(x, y).forEach((v, i) => (corners[i] += v / 6400));
      let box = { left: h, top: w, right: -1, bottom: -1 };
      for (let y = 0; y < w; y += 2)
        for (let x = 0; x < h; x += 2) {
          const p = at(x, y);
          if (Math.abs(p[0] - background[0]) + Math.abs(p[1] - background[1]) + Math.abs(p[2] - background[2]) > 60) {
            box = { left: Math.min(box.left, x), top: Math.min(box.top, y), right: Math.max(box.right, x), bottom: Math.max(box.bottom, y) };
          }
        }
      const small = (source, sx, sy, sw, sh, mirror) => {
        const c = document.createElement('canvas');
        c.width = c.height = 24;
        const g = c.getContext('2d');
        if (mirror) g.setTransform(-1, 0, 0, 1, 24, 0);
        g.drawImage(source, sx, sy, sw, sh, 0, 0, 24, 24);
        return g.getImageData(0, 0, 24, 24).data;
      };
      const img = new Image();
      img.src = '/photo.jpg';
      await img.decode();
      const shown = small(canvas, box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1, false);
      const distance = (mirror) => {
        const ref = small(img, 0, 0, img.naturalWidth, img.naturalHeight, mirror);
        let sum = 0;
        for (let i = 0; i < ref.length; i += 4) for (let k = 0; k < 3; k++) sum += Math.abs(ref[i + k] - shown[i + k]);
        return sum / (24 * 24 * 3);
      };
      return { width: w, height: h, corners, box, sameAsPhoto: distance(false), asMirroredPhoto: distance(true) };
    },
    { background },
  );
}

test('the camera shows the photo upright and unmirrored inside the detection zone of the kiosk view', async () => {
  const file = await cameraFile({ photo });
  const m = await withCamera(file, async (page) => {
    const result = await measureOrientedFrame(page, defaultBackground);
    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, 'camera-picture-oriented.png'), await page.locator('[data-testid=oriented]').screenshot());
    return result;
  });
  assert.deepEqual([m.width, m.height], [1920, 1080]);
  // A plain background, not the fake camera's built-in pattern.
  m.corners.forEach((v, i) => assert.ok(Math.abs(v - defaultBackground[i]) < 6, `corner colour ${m.corners}`));
  const zone = { left: zonePixels.x, top: zonePixels.y, right: zonePixels.x + zonePixels.width, bottom: zonePixels.y + zonePixels.height };
  assert.ok(
    m.box.left >= zone.left && m.box.right < zone.right && m.box.top >= zone.top && m.box.bottom < zone.bottom,
    `photo box ${JSON.stringify(m.box)} lies in the zone ${JSON.stringify(zone)}`,
  );
  assert.ok(m.box.right - m.box.left > 0.7 * zonePixels.width, `photo fills the zone: ${JSON.stringify(m.box)}`);
  // Centred in the zone, which is centred in the picture.
  assert.ok(Math.abs((m.box.left + m.box.right) / 2 - oriented.width / 2) < 8, JSON.stringify(m.box));
  assert.ok(Math.abs((m.box.top + m.box.bottom) / 2 - oriented.height / 2) < 8, JSON.stringify(m.box));
  // The photo as taken, not its mirror image (nor turned: that box would not match either).
  assert.ok(m.sameAsPhoto < 12 && m.asMirroredPhoto > 2 * m.sameAsPhoto, JSON.stringify(m));
});

test('a palm that appears later shows the empty background first, then the palm', async () => {
  const file = await cameraFile({ photo, emptyFrames: 4, photoFrames: 4, fps: 5 });
  const seen = await withCamera(file, (page) =>
    page.evaluate(async (background) => {
      const video = window.__video;
      const c = document.createElement('canvas');
      c.width = c.height = 1;
      const g = c.getContext('2d', { willReadFrequently: true });
      const states = [];
      const end = performance.now() + 15000;
      // The middle of the frame is the middle of the palm.
      while (performance.now() < end && !(states.includes('empty') && states.at(-1) === 'palm')) {
        g.drawImage(video, video.videoWidth / 2, video.videoHeight / 2, 1, 1, 0, 0, 1, 1);
        const p = g.getImageData(0, 0, 1, 1).data;
        const empty = [0, 1, 2].every((i) => Math.abs(p[i] - background[i]) < 8);
        const state = empty ? 'empty' : 'palm';
        if (states.at(-1) !== state) states.push(state);
        await new Promise((r) => setTimeout(r, 40));
      }
      return states;
    }, defaultBackground),
  );
  assert.deepEqual(seen.slice(seen.indexOf('empty')), ['empty', 'palm']);
});

test('camera files are made once per set of inputs, and bad options are refused before anything is written', async () => {
  const a = await cameraFile({ photo });
  const again = await cameraFile({ photo });
  assert.equal(again, a);
  assert.notEqual(await cameraFile({ photo, fill: 0.5 }), a);
  const before = readdirSync(cacheDir).sort();
  const bad = [
    [{ photo: 'no_such_hand.jpg' }, /no photo .*no_such_hand\.jpg/],
    [{ emptyFrames: -1 }, /emptyFrames must be a whole number/],
    [{ photoFrames: 0 }, /photoFrames must be a whole number/],
    [{ fps: 0 }, /fps must be/],
    [{ fill: 1.5 }, /fill must lie in/],
    [{ background: [0, 0, 300] }, /background must be/],
  ];
  for (const [options, message] of bad) await assert.rejects(cameraFile(options), message, JSON.stringify(options));
  assert.deepEqual(readdirSync(cacheDir).sort(), before);
});

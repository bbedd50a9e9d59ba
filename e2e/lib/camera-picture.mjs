// Camera pictures for Chromium's file-backed fake camera
// (--use-file-for-fake-video-capture): a hand photo of e2e/fixtures/hands
// composed onto a plain 1920 × 1080 camera frame, written as raw Y4M.
//
// The kiosk turns the camera picture 270° clockwise and then mirrors it
// (its default camera settings), so the shopper sees a 1080 × 1920 portrait
// picture; hand detection reads the middle of that oriented picture (the zone
// x 0.2–0.8, y 0.3–0.7, i.e. x 216..864, y 576..1344). The photo is placed
// upright in the middle of that zone of the oriented picture, and the oriented
// picture is then turned back into a camera frame. Turning by 270° and
// mirroring maps the camera pixel (x, y) to (1079 − y, 1919 − x): a transpose
// across the anti-diagonal, which is its own inverse and is ffmpeg's
// `transpose=clock_flip`. So the same filter makes the camera frame from the
// oriented picture and shows the oriented picture of a camera frame.
//
// Files are cached under build/e2e-camera/, named by a hash of the photo,
// the options and this module, so a test run makes each file once.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { root } from './processes.mjs';

export const handsDir = path.join(root, 'e2e/fixtures/hands');
export const cacheDir = process.env.VESTORA_CAMERA_CACHE || path.join(root, 'build/e2e-camera');

// The camera frame and the kiosk's default view of it.
export const frame = { width: 1920, height: 1080 };
export const oriented = { width: frame.height, height: frame.width };
// The detection zone (fractions of the oriented picture) and its pixels there.
export const zone = { x: 0.2, y: 0.3, width: 0.6, height: 0.4 };
export const zonePixels = {
  x: Math.round(oriented.width * zone.x),
  y: Math.round(oriented.height * zone.y),
  width: Math.round(oriented.width * zone.width),
  height: Math.round(oriented.height * zone.height),
};
// Turns an oriented picture into a camera frame, and a camera frame into the
// oriented picture the kiosk shows.
export const orientFilter = 'transpose=clock_flip';
// The kiosk's own steps, one by one: a quarter turn counter-clockwise (270°
// clockwise), then the mirror. Previews use it, so that they check
// orientFilter rather than repeat it.
export const kioskViewFilter = 'transpose=cclock,hflip';
// Plain mid grey, as 8-bit RGB.
export const defaultBackground = [128, 128, 128];

const selfText = readFileSync(fileURLToPath(import.meta.url));

function run(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    child.once('error', (e) => reject(new Error(`${command}: ${e.message} (scripts/setup.sh installs it)`)));
    child.once('exit', (code) =>
      code === 0 ? resolve() : reject(new Error(`${command} failed with ${code}:\n${err.slice(-2000)}`)),
    );
  });
}

const hex = (rgb) => '0x' + rgb.map((c) => c.toString(16).padStart(2, '0')).join('');

function check(condition, message) {
  if (!condition) throw new Error(`camera picture: ${message}`);
}

// Makes (or finds in the cache) a Y4M camera file and returns its path.
//   photo: a file name in e2e/fixtures/hands, a path, or null for the empty
//     background alone;
//   fill: the photo is scaled to fit this fraction of the zone (0 < fill ≤ 1),
//     keeping its aspect, and centred in the zone;
//   emptyFrames: frames of plain background before the photo appears;
//   photoFrames: frames showing the photo (at least 1);
//   fps: frame rate written into the file (Chromium plays it at that rate and
//     starts again at the end);
//   background: RGB triple of the plain background.
// A camera frame is 1920 × 1080 in 4:2:0, 3,110,400 bytes, so keep the frame
// count small.
export async function cameraFile({
  photo = 'open_palm_upright_a.jpg',
  fill = 0.85,
  emptyFrames = 0,
  photoFrames = 1,
  fps = 5,
  background = defaultBackground,
} = {}) {
  check(Number.isInteger(emptyFrames) && emptyFrames >= 0, `emptyFrames must be a whole number ≥ 0, not ${emptyFrames}`);
  check(Number.isInteger(photoFrames) && photoFrames >= 1, `photoFrames must be a whole number ≥ 1, not ${photoFrames}`);
  check(Number.isInteger(fps) && fps >= 1 && fps <= 30, `fps must be a whole number from 1 to 30, not ${fps}`);
  check(fill > 0 && fill <= 1, `fill must lie in (0, 1], not ${fill}`);
  check(
    Array.isArray(background) && background.length === 3 && background.every((c) => Number.isInteger(c) && c >= 0 && c <= 255),
    `background must be three whole numbers 0..255, not ${JSON.stringify(background)}`,
  );
  const photoPath = photo === null ? null : path.isAbsolute(photo) ? photo : path.join(handsDir, photo);
  check(photoPath === null || existsSync(photoPath), `no photo ${photoPath}`);

  const options = { fill, emptyFrames, photoFrames, fps, background };
  const key = createHash('sha256')
    .update(selfText)
    .update(JSON.stringify(options))
    .update(photoPath ? readFileSync(photoPath) : 'no photo')
    .digest('hex')
    .slice(0, 16);
  const name = `${photoPath ? path.basename(photoPath, path.extname(photoPath)) : 'empty'}-${key}.y4m`;
  const out = path.join(cacheDir, name);
  if (existsSync(out)) return out;

  mkdirSync(cacheDir, { recursive: true });
  const total = emptyFrames + photoFrames;
  const boxW = Math.floor(zonePixels.width * fill);
  const boxH = Math.floor(zonePixels.height * fill);
  const plain = `color=c=${hex(background)}:s=${oriented.width}x${oriented.height}:r=${fps}`;
  const inputs = ['-f', 'lavfi', '-i', plain];
  let graph;
  if (photoPath) {
    inputs.push('-loop', '1', '-framerate', String(fps), '-i', photoPath);
    // Centre of the zone in the oriented picture.
    const cx = zonePixels.x + zonePixels.width / 2;
    const cy = zonePixels.y + zonePixels.height / 2;
    graph =
      `[1:v]scale=w=${boxW}:h=${boxH}:force_original_aspect_ratio=decrease,setsar=1[p];` +
      `[0:v][p]overlay=x=${cx}-w/2:y=${cy}-h/2:enable='gte(n,${emptyFrames})':format=rgb,` +
      `${orientFilter},format=yuv420p[v]`;
  } else {
    graph = `[0:v]${orientFilter},format=yuv420p[v]`;
  }
  // Written beside the final name and renamed, so that a parallel run never
  // reads half a file.
  const partial = `${out}.${process.pid}.partial`;
  try {
    await run('ffmpeg', [
      '-nostdin', '-loglevel', 'error', '-y',
      ...inputs,
      '-filter_complex', graph,
      '-map', '[v]',
      '-frames:v', String(total),
      '-f', 'yuv4mpegpipe',
      partial,
    ]);
    renameSync(partial, out);
  } finally {
    rmSync(partial, { force: true });
  }
  return out;
}

// The kiosk's default view of one frame of a camera file, as a PNG (for
// looking at what a test shows the kiosk), made with the kiosk's own steps.
export async function orientedPreview(y4m, png, { frameIndex = 0 } = {}) {
  await run('ffmpeg', [
    '-nostdin', '-loglevel', 'error', '-y',
    '-i', y4m,
    '-vf', `select=eq(n\\,${frameIndex}),${kioskViewFilter}`,
    '-frames:v', '1',
    png,
  ]);
  return png;
}

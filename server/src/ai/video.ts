// Reference fitting video: a deterministic stand-in for an image-to-video model.
//
// How it decides: the fitted picture (the fitting job's own result) becomes a
// 3-second "Ken Burns" clip, a slow centred zoom from 100 % to 115 %, 25
// frames a second, no sound. The picture is first turned upright and fitted
// inside 720 × 1280 (1080 × 1920 with highQuality), never enlarged, with even
// sides; ffmpeg's zoompan filter makes the frames and libx264 encodes them
// (H.264 in MP4, yuv420p, "faststart", so players can start before the whole
// file arrived): the kiosk window's engine plays it through GStreamer's MP4
// demuxer and its libav H.264 decoder.
//
// ffmpeg runs through execFile: no shell, arguments as an array, the input and
// output in a private temporary folder, a time limit, and one video at a time.
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import sharp from 'sharp';
import { openPicture } from '../pictureLimit.ts';
import { Gate } from './common.ts';

export const VIDEO_SECONDS = 3;
const FPS = 25;
const TIMEOUT_MS = 60_000;
const gate = new Gate(1);

/** The ffmpeg program: FFMPEG_PATH when set, else the one on PATH. */
const ffmpegPath = () => process.env.FFMPEG_PATH || 'ffmpeg';

export class VideoUnavailableError extends Error {}

function run(program: string, args: string[]): Promise<void> {
  return new Promise((resolve, reject) => {
    execFile(program, args, { timeout: TIMEOUT_MS, maxBuffer: 1024 * 1024, windowsHide: true }, (error, _stdout, stderr) => {
      if (!error) return resolve();
      if ((error as NodeJS.ErrnoException).code === 'ENOENT') {
        return reject(new VideoUnavailableError('ffmpeg is not installed'));
      }
      const tail = String(stderr).trim().split('\n').slice(-3).join(' | ');
      reject(new Error(error.killed ? 'ffmpeg took too long' : `ffmpeg failed: ${tail || error.message}`));
    });
  });
}

/** Makes the MP4 bytes of the clip. */
export async function pictureToVideo(picture: Buffer, highQuality = false): Promise<Buffer> {
  const [maxW, maxH] = highQuality ? [1080, 1920] : [720, 1280];
  const fitted = await openPicture(picture)
    .rotate()
    .resize({ width: maxW, height: maxH, fit: 'inside', withoutEnlargement: true })
    .removeAlpha()
    .toBuffer({ resolveWithObject: true });
  const even = (n: number) => Math.max(2, n - (n % 2));
  const width = even(fitted.info.width);
  const height = even(fitted.info.height);
  const still = await sharp(fitted.data).resize(width, height, { fit: 'fill' }).png().toBuffer();

  return gate.run(async () => {
    const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'vestora-video-'));
    try {
      const input = path.join(dir, 'still.png');
      const output = path.join(dir, 'clip.mp4');
      await fs.writeFile(input, still);
      const frames = VIDEO_SECONDS * FPS;
      const zoom = `zoompan=z='min(1+0.15*on/${frames - 1},1.15)':d=${frames}` +
        `:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':s=${width}x${height}:fps=${FPS}`;
      await run(ffmpegPath(), [
        '-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
        '-i', input,
        '-vf', `${zoom},format=yuv420p`,
        '-frames:v', String(frames),
        '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '23', '-threads', '2',
        '-pix_fmt', 'yuv420p',
        '-movflags', '+faststart',
        '-an',
        output,
      ]);
      return await fs.readFile(output);
    } finally {
      await fs.rm(dir, { recursive: true, force: true });
    }
  });
}

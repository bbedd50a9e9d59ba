// Time per photo of the pose and face models in the reference back end:
// the body measurement (MoveNet lightning) and the personal colour analysis
// (BlazeFace, with a second look around the head when the whole picture
// shows no face), on the kiosk's sample person (1080 × 1920, the camera's
// portrait size) and on a small real photo. The first call also loads the
// models; it is reported on its own. Figures are printed, never judged.
//
//   cd server && npx tsx bench/vision.ts
//   RUNS=10 npx tsx bench/vision.ts
import fs from 'node:fs';
import { measureBody } from '../src/ai/measure.ts';
import { analysePicture } from '../src/personalColor/analysis.ts';

const RUNS = Number(process.env.RUNS ?? 20);
const photos: [string, Buffer][] = [
  ['sample person 1080x1920 PNG', fs.readFileSync(new URL('../../kiosk/public/images/camera/sample-person-front.png', import.meta.url))],
  ['real photo 90x158 JPEG', fs.readFileSync(new URL('../test/fixtures/people/person.jpg', import.meta.url))],
];

const ms = (from: bigint) => Number(process.hrtime.bigint() - from) / 1e6;
const at = (sorted: number[], q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;

const first = process.hrtime.bigint();
await measureBody(photos[0]![1], 170);
console.log(`first measurement, with model load: ${ms(first).toFixed(0)} ms`);

const tasks: [string, (picture: Buffer) => Promise<unknown>][] = [
  ['measurement', (p) => measureBody(p, 170)],
  ['personal colour', (p) => analysePicture(p)],
];
for (const [task, work] of tasks) {
  for (const [name, picture] of photos) {
    await work(picture);
    const times: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const start = process.hrtime.bigint();
      await work(picture);
      times.push(ms(start));
    }
    times.sort((a, b) => a - b);
    console.log(`${task}, ${name}: median ${at(times, 0.5).toFixed(0)} ms, p90 ${at(times, 0.9).toFixed(0)} ms over ${RUNS} runs`);
  }
}

// Time of the reference back end's fitting work, with the AI pause at 0:
//   - per request: the try-on (pose model and compositing) of the kiosk's
//     sample person (1080 × 1920) in a catalogue top, bottom and accessory;
//     the 3-second video of its result; each of the three style looks;
//   - a run of JOBS fitting jobs sent through GraphQL by KIOSKS simulated
//     kiosks at once, each following one job at a time as a kiosk does
//     (polling every POLL_MS), over loopback to a server in this process:
//     throughput, p50 and p99 job time (accepted to result seen) and the
//     server's own processing time, and whether every job completed with a
//     picture that can be fetched.
// The first try-on also loads the pose model; it is reported on its own.
// Figures are printed, never judged.
//
//   cd server && npx tsx bench/fitting.ts
//   RUNS=3 JOBS=10 KIOSKS=5 npx tsx bench/fitting.ts
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { operations } from '../../kiosk/src/backend/documents.ts';
import { tryOn, type TryOnInput } from '../src/ai/tryOn.ts';
import { LOOKS, styleVariant } from '../src/ai/style.ts';
import { pictureToVideo } from '../src/ai/video.ts';
import { loadConfig } from '../src/config.ts';
import { startServer } from '../src/http.ts';

const RUNS = Number(process.env.RUNS ?? 10);
const VIDEO_RUNS = Number(process.env.VIDEO_RUNS ?? Math.max(1, Math.round(RUNS / 2)));
const JOBS = Number(process.env.JOBS ?? 20);
const KIOSKS = Number(process.env.KIOSKS ?? 5);
const POLL_MS = Number(process.env.POLL_MS ?? 100);

const ms = (from: bigint) => Number(process.hrtime.bigint() - from) / 1e6;
const at = (sorted: number[], q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]!;
const summary = (times: number[]) => {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${at(sorted, 0.5).toFixed(0)} ms, p90 ${at(sorted, 0.9).toFixed(0)} ms over ${sorted.length} runs`;
};
async function timed(runs: number, work: () => Promise<unknown>): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    await work();
    times.push(ms(start));
  }
  return times;
}

const person = fs.readFileSync(new URL('../../kiosk/public/images/camera/sample-person-front.png', import.meta.url));
const asset = (name: string) => fs.readFileSync(new URL(`../assets/garments/${name}.svg`, import.meta.url));
const garments: TryOnInput['garments'] = [
  { role: 'TOP', picture: asset('tshirt-03') },
  { role: 'BOTTOM', picture: asset('jeans-01') },
  { role: 'ACCESSORY', picture: asset('watch-01'), kind: 'Watch' },
];

console.log(`${os.cpus().length} cores; AI pause 0`);
const first = process.hrtime.bigint();
const fitted = await tryOn({ model: person, garments });
console.log(`first try-on, with pose model load: ${ms(first).toFixed(0)} ms`);
console.log(`try-on, sample person 1080x1920 with top, bottom and watch: ${summary(await timed(RUNS, () => tryOn({ model: person, garments })))}`);
console.log(`video, 3 s of the 768x1024 result: ${summary(await timed(VIDEO_RUNS, () => pictureToVideo(fitted)))}`);
for (const look of LOOKS) {
  const times = await timed(RUNS, () => styleVariant({ model: fitted, garment: garments[0]!.picture, look, aspect: 4 / 3 }));
  console.log(`style look ${look}: ${summary(times)}`);
}

// The job run: a server of its own on a fresh data folder.
const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vestora-bench-fitting-'));
const password = crypto.randomBytes(12).toString('base64url');
const server = await startServer({
  ...loadConfig({ PORT: '0', DEMO_PASSWORD: password, AI_DELAY_MS: '0' }),
  dataDir,
  log: () => {},
});
try {
  const gql = async (document: string, variables: Record<string, unknown>, token?: string) => {
    const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'application/json' };
    if (token) headers.Authorization = `Bearer ${token}`;
    const res = await fetch(`${server.url}/graphql`, { method: 'POST', headers, body: JSON.stringify({ query: document, variables }) });
    const body = (await res.json()) as { data?: any; errors?: { message: string }[] };
    if (body.errors) throw new Error(body.errors[0]!.message);
    return body.data;
  };
  const account = await server.app.accounts.create({ email: 'bench@shop.test', password: `${password}-bench`, maxDevices: null });
  const token = server.app.accounts.issueToken(account.id);
  const hex = (text: string) => crypto.createHash('sha256').update(text).digest('hex');
  const deviceIds: string[] = [];
  for (let i = 0; i < KIOSKS; i++) {
    const name = `bench-fitting-${i}`;
    const input = { installId: hex(name).slice(0, 32), hwidHash: hex(`env|${name}`), macHash: hex(`profile|${name}`), hardwareId: hex(`DESKTOP|${name}`), platform: 'DESKTOP', localIp: '192.168.0.20' };
    deviceIds.push((await gql(operations.ResolveOrRegisterDevice.document, { input }, token)).resolveOrRegisterDevice.device.deviceId);
  }
  const item = (category: 'TOP' | 'BOTTOM' | 'ACCESSORY', n: number) => {
    const found = server.app.catalogue.page({ category }, n, 1).items[0]!;
    return { role: category, closetPhotoId: found.closetId, closetPhotoUrl: server.app.files.url(found.imageKey) };
  };
  const model = `data:image/png;base64,${person.toString('base64')}`;

  const jobTimes: number[] = [];
  const outcomes: { code: string | null; ok: boolean; why?: string }[] = [];
  let next = 0;
  const kiosk = async (deviceId: string) => {
    while (next < JOBS) {
      const n = next++;
      const items = [{ role: 'POSE', url: model }, item('TOP', n), item('BOTTOM', n), item('ACCESSORY', n)];
      const submitted = (await gql(operations.VirtualFittingV5.document, { items, deviceId, highQuality: false }, token)).virtualFittingV5;
      const accepted = process.hrtime.bigint();
      if (!submitted.success) {
        outcomes.push({ code: null, ok: false, why: `${submitted.error?.code}: ${submitted.error?.message}` });
        continue;
      }
      const jobCode = submitted.resultId as string;
      for (;;) {
        await new Promise((resolve) => setTimeout(resolve, POLL_MS));
        const status = (await gql(operations.GetJobFittingStatus.document, { jobCode }, token)).getJobFittingStatus;
        if (status.status !== 'COMPLETED' && status.status !== 'FAILED') continue;
        jobTimes.push(ms(accepted));
        const fetched = status.resultImageUrl ? (await fetch(status.resultImageUrl)).status : 0;
        outcomes.push({ code: jobCode, ok: status.status === 'COMPLETED' && fetched === 200, why: status.error ?? `picture ${fetched}` });
        break;
      }
    }
  };
  const started = process.hrtime.bigint();
  await Promise.all(deviceIds.map(kiosk));
  const wall = ms(started) / 1000;
  const stored = server.app.db.prepare(`SELECT status, COUNT(*) AS n, AVG(processing_ms) AS avg FROM fitting_jobs GROUP BY status`).all() as { status: string; n: number; avg: number }[];
  const serverTimes = (server.app.db.prepare(`SELECT processing_ms AS t FROM fitting_jobs WHERE status = 'COMPLETED'`).all() as { t: number }[]).map((r) => r.t);
  const sorted = [...jobTimes].sort((a, b) => a - b);
  const serverSorted = serverTimes.sort((a, b) => a - b);
  const lost = outcomes.filter((o) => !o.ok);
  console.log(
    `fitting jobs: ${JOBS} from ${KIOSKS} kiosks at once in ${wall.toFixed(1)} s: ${(JOBS / wall).toFixed(2)} jobs/s; ` +
      `job time (accepted to result seen, polled every ${POLL_MS} ms) p50 ${at(sorted, 0.5).toFixed(0)} ms, p99 ${at(sorted, 0.99).toFixed(0)} ms; ` +
      `server processing p50 ${at(serverSorted, 0.5).toFixed(0)} ms, p99 ${at(serverSorted, 0.99).toFixed(0)} ms`,
  );
  console.log(
    `fitting jobs stored: ${stored.map((s) => `${s.status} ${s.n}`).join(', ')}; lost or failed: ${lost.length}` +
      (lost.length ? ` (${lost.map((o) => o.why).join('; ')})` : ''),
  );
} finally {
  await server.close();
  fs.rmSync(dataDir, { recursive: true, force: true });
}

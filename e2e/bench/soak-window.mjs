// A day of visits in the real kiosk window: VESTORA_SOAK_VISITS complete
// visits (500 by default; standby, start, the photo by touch on the mock
// camera, a top and a bottom, the fitting, the result screen and its video,
// home) against the reference back end with its AI pause at 0. The resident
// memory of the kiosk's host, web and network processes is read on standby
// after every visit; the curve has a point every VESTORA_SOAK_EVERY visits
// (50): the lowest reading of those visits, and the highest. Then the kiosk
// idles on standby for the hand detector's real five minutes: is the camera
// given back, the detector stopped? Prints the curve; writes
// build/bench/soak-window.json.
import { curveTable, runSoak } from '../lib/soak.mjs';
import { fmt, stats, writeResult } from './common.mjs';

const visits = Number(process.env.VESTORA_SOAK_VISITS || 500);
const every = Number(process.env.VESTORA_SOAK_EVERY || 50);
if (!(Number.isInteger(visits) && visits >= 1 && Number.isInteger(every) && every >= 1)) {
  console.error(`soak: VESTORA_SOAK_VISITS and VESTORA_SOAK_EVERY must be whole numbers from 1, not ${visits} and ${every}`);
  process.exit(2);
}

const started = Date.now();
const soak = await runSoak({ visits, every, log: (line) => console.log(`soak: ${line}`) });
const visitMs = soak.stepMs.map((s) => Object.values(s).reduce((a, b) => a + b, 0));
console.log(curveTable(soak.curve));
console.log(`growth after the first ${every} visits: ${fmt(soak.growthMiB, 1)} MiB; a visit ${fmt(stats(visitMs).median / 1000, 1)} s (median)`);
writeResult('soak-window', {
  visits,
  every,
  curve: soak.curve,
  samples: soak.samples,
  growthMiB: soak.growthMiB,
  visitMs: stats(visitMs),
  idle: soak.idle,
  minutes: (Date.now() - started) / 60000,
});

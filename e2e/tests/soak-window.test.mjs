// Twenty-five whole visits one after another in the real kiosk window (mock
// camera, the reference back end with its AI pause at 0), moving only by the
// page's own buttons: each visit reaches the fitted picture and its playing
// video and comes back to standby, and the next one starts with nothing kept
// from it. The resident memory of the host, web and network processes after
// each visit and its growth are printed, not judged (the memory goal is the
// soak benchmark's, under make soak). The host gives the page a fresh process
// on a quiet standby after every ten visits here (a hundred by default): each
// time, the same host brings the interface back in a new page process. Then
// the kiosk idles on standby with motion wake off: the hand detector stops,
// and the camera is given back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { curveTable, runSoak } from '../lib/soak.mjs';

const visits = 25;
const renewalVisits = 10;

test(`${visits} whole visits in the real window, then the idle kiosk gives back the camera and stops its hand detector`, { timeout: 50 * 60_000 }, async () => {
  // The page's five-minute idle timers run after 5 s once the visits are done.
  const soak = await runSoak({ visits, every: 1, idleStopMs: 5000, renewalVisits, log: (line) => console.log(`soak: ${line}`) });

  assert.equal(soak.stepMs.length, visits, 'every visit came back to standby');
  // A page process that ends is brought back by the host (checked as it
  // happens); on a machine without a GPU the engine's software GL can take
  // one down now and then, and no more than that is let pass.
  const ended = soak.idle.reloads;
  console.log(`page processes ended during the visits: ${ended.length}${ended.map((r) => `\n  visit ${r.visit}: ${r.shell.join(' / ')}`).join('')}`);
  assert.ok(ended.length <= 2, `the page process ended ${ended.length} times in ${visits} visits`);
  // Each renewal was checked as it happened; a page process that ended
  // otherwise starts the count again, so it can take one renewal's place.
  const { renewals } = soak.idle;
  assert.ok(renewals.length >= 2 - ended.length && renewals.length <= 2, `renewals after visits ${renewals.map((r) => r.visit).join(', ') || 'none'}`);
  console.log(curveTable(soak.curve));
  const first = soak.curve[1];
  const last = soak.curve.at(-1);
  console.log(
    `growth from visit ${first.visits} to visit ${last.visits}: ${Math.round(last.total - first.total)} MiB ` +
      `(host ${Math.round(last.host - first.host)}, web ${Math.round(last.web - first.web)}, network ${Math.round(last.network - first.network)})`,
  );

  const { idle } = soak;
  assert.equal(idle.handStopped, true, 'the hand detector stops after its idle time');
  assert.deepEqual(idle.pageCamera.filter((live) => live > 0), [], 'no camera track is left live on the idle page');
  assert.equal(idle.camera, '[Camera] released', `the host reports the camera given back; its last changes:\n${idle.cameraHistory.join('\n')}`);
});

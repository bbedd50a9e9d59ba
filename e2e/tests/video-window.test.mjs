// The fitting video in the real kiosk window (WebKitGTK under Xvfb, driven
// through WebKitWebDriver): the result screen loads a finished fitting from the
// reference back end, has its video made, and plays it straight from the back
// end's http address, silent and looping, with its time advancing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoToken, graphql } from '../lib/backend.mjs';
import { signInWindow } from '../lib/window-sign-in.mjs';
import { KioskWindow, goTo } from '../lib/kiosk-window.mjs';
import { root } from '../lib/processes.mjs';
import { waitFor } from '../lib/webdriver.mjs';

const shots = path.join(root, 'build/screenshots');
const photo = `data:image/png;base64,${readFileSync(path.join(root, 'kiosk/public/images/camera/sample-person-front.png')).toString('base64')}`;

const backend = createBackend();
const kiosk = new KioskWindow();

before(async () => {
  await backend.start();
  await kiosk.start();
});
after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output(), backend.output());
  await kiosk.stop();
  await backend.dispose();
});

/** A finished fitting job of the demo account, made by another kiosk. */
async function fittedJob() {
  const token = await demoToken();
  const { resolveOrRegisterDevice } = await graphql(
    `mutation ($input: ResolveOrRegisterDeviceInput!) { resolveOrRegisterDevice(input: $input) { device { deviceId } } }`,
    {
      input: {
        installId: 'video-window-kiosk',
        hwidHash: 'a'.repeat(64),
        macHash: 'b'.repeat(64),
        hardwareId: 'c'.repeat(64),
        platform: 'DESKTOP',
        localIp: '127.0.0.1',
      },
    },
    { token },
  );
  const { getAllClosetPhotos } = await graphql(
    `query { getAllClosetPhotos(offset: 0, limit: 1, category: "TOP") { items { image_url closetId } } }`,
    {},
    { token },
  );
  const top = getAllClosetPhotos.items[0];
  const { virtualFittingV5: job } = await graphql(
    `mutation ($items: [FittingItemInput!]!, $deviceId: String!) {
       virtualFittingV5(items: $items, deviceId: $deviceId) { success resultId error { message } }
     }`,
    {
      items: [
        { role: 'POSE', url: photo },
        { role: 'TOP', closetPhotoId: top.closetId, closetPhotoUrl: top.image_url },
      ],
      deviceId: resolveOrRegisterDevice.device.deviceId,
    },
    { token },
  );
  assert.ok(job.success, JSON.stringify(job));
  const picture = await waitFor(
    async () => {
      const { getJobFittingStatus: s } = await graphql(
        `query ($jobCode: String!) { getJobFittingStatus(jobCode: $jobCode) { status resultImageUrl error } }`,
        { jobCode: job.resultId },
        { token },
      );
      assert.notEqual(s.status, 'FAILED', s.error);
      return s.status === 'COMPLETED' && s.resultImageUrl;
    },
    { what: 'the fitting job to finish', timeout: 60000 },
  );
  return { jobCode: job.resultId, picture };
}

test('the result screen makes the video of a fitting and plays it over the picture from its http address', { timeout: 240000 }, async () => {
  const { jobCode } = await fittedJob();
  const d = await kiosk.open();
  try {
    assert.match(await d.url(), /^vestora:\/\/app\//);
    await signInWindow(d);
    // Nobody touches the screen while the video is made and played: no return to standby meanwhile.
    await goTo(d, `/result?resultId=${encodeURIComponent(jobCode)}`, {
      prepare: `const key = 'vestora-settings-storage';
       const record = JSON.parse(localStorage.getItem(key) || '{"state":{},"version":0}');
       record.state.autoIdleEnabled = false;
       localStorage.setItem(key, JSON.stringify(record));`,
      ready: `location.pathname === '/result' && !!document.querySelector('[data-testid=result-screen]')`,
      what: 'the result screen',
    });
    await d.execute(`
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective));`);
    // The job is loaded back from the back end, then the video button makes its video.
    await waitFor(
      () => d.execute(`return !!document.querySelector('[data-testid=stage-picture][data-status=shown]')`),
      { what: 'the fitted picture on the result screen', timeout: 60000 },
    );
    // The engine's snapshot leaves out pictures it has not decoded yet.
    await d.executeAsync(`
      const done = arguments[arguments.length - 1];
      Promise.all([...document.images].map((img) => img.decode().catch(() => {}))).then(() => setTimeout(done, 500));`);
    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, 'kiosk-window-result.png'), await d.screenshot());
    await d.execute(`document.querySelector('[data-testid=button-video]').click()`);
    const state = () =>
      d.execute(`
        const v = document.querySelector('[data-testid=fitting-video]');
        if (!v) return { missing: true, progress: !!document.querySelector('[data-testid=video-progress]'),
                         dialog: document.querySelector('[role=dialog]')?.textContent || null };
        return { time: v.currentTime, paused: v.paused, muted: v.muted, loop: v.loop, width: v.videoWidth, error: v.error && v.error.code,
                 src: v.currentSrc, duration: v.duration, violations: window.__violations,
                 qr: document.querySelector('[data-testid=result-qr]')?.dataset.address };`);
    let first;
    await waitFor(
      async () => {
        const s = await state();
        assert.equal(s.dialog ?? null, null, `the error dialog: ${s.dialog}`);
        if (s.missing) return false;
        assert.equal(s.error, null, `media error ${s.error}`);
        first ??= s.time;
        return s.time > first + 0.5;
      },
      { what: 'the video time to advance', timeout: 90000 },
    );
    // Three seconds long and looping: it comes round again rather than ending.
    await waitFor(async () => {
      const s = await state();
      return s.time < 1 && !s.paused;
    }, { what: 'the video to loop', timeout: 20000 });
    const s = await state();
    assert.match(s.src, /^http:\/\/127\.0\.0\.1:4000\/files\//);
    assert.equal(s.qr, s.src, 'the QR code hands out the video while it plays');
    assert.deepEqual({ muted: s.muted, loop: s.loop, violations: s.violations }, { muted: true, loop: true, violations: [] });
    assert.ok(s.width > 0, 'the video has no picture');
    assert.ok(Math.abs(s.duration - 3) < 0.5, `duration ${s.duration}`);
    // The stage's buttons and thumbnails stay above the playing video.
    const onTop = await d.execute(`
      return ['button-video', 'thumb-model'].map((id) => {
        const r = document.querySelector('[data-testid=' + id + ']').getBoundingClientRect();
        return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest('[data-testid=' + id + ']') ? id : null;
      });`);
    assert.deepEqual(onTop, ['button-video', 'thumb-model']);
    // No picture of the playing video: the engine's snapshot leaves a playing
    // video layer out or paints it over everything, and the X display holds
    // none of the window's drawing.
  } finally {
    await kiosk.close();
  }
});

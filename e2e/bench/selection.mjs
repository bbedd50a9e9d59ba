// Selection-screen figures in Chromium, over the archive as the host serves
// it and the reference back end: scrolling the top picker through 10 pages
// (frames per second and the largest main-thread stall, from the gaps
// between animation frames and the long tasks the page reports), reopening
// the picker on its cached first page (catalogue requests sent, time to the
// first tile), and the time from tapping an occasion to its first page
// drawn. Each run is a fresh page, so the page cache starts empty.
// Writes build/bench/selection.json.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createBackend, demoEmail, demoPassword } from '../lib/backend.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { buildDir, start, stop } from '../lib/processes.mjs';
import { fmt, stats, writeResult } from './common.mjs';

const runs = Number(process.env.VESTORA_BENCH_SEL_RUNS || 3);
const pages = 10;
const occasions = ['DATE', 'FORMAL', 'SPORT', 'WORK', 'PARTY'];
const archiveServe = path.join(buildDir, 'vestora-archive-serve');
if (!existsSync(archiveServe)) throw new Error(`${archiveServe} is missing: build the host first`);

const isPageRequest = (r) => r.url().endsWith('/graphql') && (r.postData() ?? '').includes('GetAllClosetPhotos');

const serve = await start(archiveServe, ['--port', '0'], { ready: /listening on (http:\/\/127\.0\.0\.1:\d+)/ });
const origin = serve.match[1];
const backend = createBackend();
await backend.start();
const browser = await launchChromium();
const fps = [];
const worstFrameMs = [];
const longestTaskMs = [];
const reopenRequests = [];
const reopenMs = [];
const filterMs = [];
try {
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext({ viewport: { width: 1080, height: 1920 } });
    const page = await context.newPage();
    page.setDefaultTimeout(60000);
    let requests = 0;
    page.on('request', (r) => {
      if (isPageRequest(r)) requests++;
    });
    await page.goto(`${origin}/login`);
    await page.fill('[data-testid=login-id]', demoEmail);
    await page.fill('[data-testid=login-password]', demoPassword);
    await page.click('[data-testid=login-hide-keyboard]');
    await page.click('[data-testid=login-submit]');
    await page.click('[data-testid=preset-picker] [data-preset-id]:has-text("Main floor")');
    await page.waitForURL((u) => u.pathname === '/');
    await page.goto(`${origin}/selection`);
    await page.waitForSelector('[data-testid=selection-screen][data-restored=true]');

    // Scrolling: 240 px per frame, as a steady finger fling, until page 10 is drawn.
    await page.click('[data-testid=card-top]');
    await page.waitForSelector('[data-testid=catalog-picker] [data-testid=catalog-tile]');
    await page.evaluate(() => {
      const probe = (window.__probe = { frames: [], tasks: [], stop: false });
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) probe.tasks.push(e.duration);
      }).observe({ type: 'longtask' });
      const grid = document.querySelector('[data-testid=catalog-grid]');
      const frame = (t) => {
        probe.frames.push(t);
        grid.scrollTop += 240;
        if (!probe.stop) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    await page.waitForResponse(
      (r) => isPageRequest(r.request()) && JSON.parse(r.request().postData()).variables.offset === (pages - 1) * 15,
      { timeout: 120000 },
    );
    await page.waitForFunction(() => {
      const grid = document.querySelector('[data-testid=catalog-grid]');
      return !document.querySelector('[data-testid=catalog-loading]') && grid.scrollTop + grid.clientHeight >= grid.scrollHeight - 2;
    });
    const probe = await page.evaluate(() => {
      window.__probe.stop = true;
      return window.__probe;
    });
    const gaps = probe.frames.slice(1).map((t, i) => t - probe.frames[i]);
    const span = probe.frames.at(-1) - probe.frames[0];
    fps.push((gaps.length / span) * 1000);
    worstFrameMs.push(Math.max(...gaps));
    longestTaskMs.push(Math.max(0, ...probe.tasks));

    // Reopening on the cached first page.
    await page.click('[data-testid=picker-close]');
    await page.waitForSelector('[data-testid=catalog-picker]', { state: 'detached' });
    const before = requests;
    reopenMs.push(
      await page.evaluate(async () => {
        const t0 = performance.now();
        document.querySelector('[data-testid=card-top]').click();
        while (!document.querySelector('[data-testid=catalog-picker] [data-testid=catalog-tile]')) {
          await new Promise((r) => requestAnimationFrame(r));
        }
        await new Promise((r) => requestAnimationFrame(r));
        return performance.now() - t0;
      }),
    );
    await page.waitForTimeout(500);
    reopenRequests.push(requests - before);

    // Tapping an occasion not asked for yet, to its first page drawn.
    for (const occasion of occasions) {
      filterMs.push(
        await page.evaluate(async (occasion) => {
          const signature = () =>
            [...document.querySelectorAll('[data-testid=catalog-picker] [data-testid=catalog-tile]')]
              .slice(0, 6)
              .map((t) => t.dataset.id)
              .join(',');
          const old = signature();
          const t0 = performance.now();
          document.querySelector(`[data-testid=occasion-${occasion}]`).click();
          for (;;) {
            await new Promise((r) => requestAnimationFrame(r));
            const now = signature();
            if (now !== '' && now !== old && !document.querySelector('[data-testid=catalog-loading]')) break;
          }
          // the frame after the change has been painted
          await new Promise((r) => requestAnimationFrame(r));
          return performance.now() - t0;
        }, occasion),
      );
    }
    await context.close();
  }

  const result = {
    runs,
    pages,
    fps: stats(fps),
    worstFrameMs: stats(worstFrameMs),
    longestTaskMs: stats(longestTaskMs),
    reopenRequests: stats(reopenRequests),
    reopenMs: stats(reopenMs),
    filterMs: stats(filterMs),
  };
  writeResult('selection', result);
  const range = (s, d = 0) => `${s.range.map((v) => fmt(v, d)).join('-')}`;
  console.log(`selection (Chromium, reference back end, ${runs} runs):`);
  console.log(`  top picker through ${pages} pages: ${fmt(result.fps.median, 1)} frames/s median (${range(result.fps, 1)}), worst frame ${fmt(result.worstFrameMs.median, 0)} ms, longest task ${fmt(result.longestTaskMs.median, 0)} ms`);
  console.log(`  reopened on the cached page: ${fmt(result.reopenRequests.median, 0)} requests, first tile in ${fmt(result.reopenMs.median, 0)} ms median (${range(result.reopenMs)})`);
  console.log(`  occasion tapped to its first page drawn: ${fmt(result.filterMs.median, 0)} ms median (${range(result.filterMs)}, ${result.filterMs.n} taps)`);
} finally {
  await browser.close();
  await backend.dispose();
  await stop(serve);
}

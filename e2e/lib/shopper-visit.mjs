// A shopper's complete visit in the real kiosk window (WebKitGTK driven
// through WebKitWebDriver, the automation build's mock camera), moving only by
// the page's own buttons, as a shopper does, so the page is never loaded
// again: standby, the start, the photo taken by touch, a top and a bottom on
// the selection screen, the fitting, the result screen with its video, home.
import { waitFor } from './webdriver.mjs';
import { goTo } from './kiosk-window.mjs';

/**
 * Settings for visits driven by a test, on a signed-in kiosk (its preset
 * chosen, which sets them too): the photo's count starts at once (no spoken
 * intro), and standby does not watch the camera for motion, so that an idle
 * kiosk holds no camera. The page is loaded again to take them; it waits for
 * standby.
 */
export async function storeVisitSettings(d) {
  await goTo(d, null, {
    prepare: `const key = 'vestora-settings-storage';
      const stored = JSON.parse(localStorage.getItem(key) || '{"state":{},"version":0}');
      Object.assign(stored.state, { isVoiceGuideEnabled: false, isAutoWakeEnabled: false });
      localStorage.setItem(key, JSON.stringify(stored));`,
    ready: `!!document.querySelector('[data-testid=standby]')`,
    what: 'standby after loading the settings',
  });
}

/** Taps the element `selector` once it shows (and is enabled). */
async function tap(d, selector, what, timeout = 30000) {
  await waitFor(
    () =>
      d.execute(
        `const el = document.querySelector(arguments[0]);
         if (!el || el.disabled) return false;
         el.click();
         return true;`,
        selector,
      ),
    { what, timeout },
  );
}

/** Waits until `selector` shows; an error dialog opening meanwhile fails the wait at once. */
async function reach(d, selector, what, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const r = await d.execute(
      `const dialog = document.querySelector('[role=dialog]');
       return dialog ? { dialog: dialog.textContent } : { shown: !!document.querySelector(arguments[0]) };`,
      selector,
    );
    if (r.dialog !== undefined) throw new Error(`the error dialog instead of ${what}: ${r.dialog}`);
    if (r.shown) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/** Opens a picker with the button `opener`, taps its first tile and confirms it with NEXT. */
async function pickFirst(d, opener) {
  await tap(d, `[data-testid=${opener}]`, `the ${opener} button`);
  await tap(d, '[data-testid=catalog-picker] [data-testid=catalog-tile]', `a tile of the ${opener} picker`);
  await tap(d, '[data-testid=picker-next]', `NEXT of the ${opener} picker`);
  await reach(d, `[data-testid=${opener}][data-filled=true]`, `the ${opener} card filled`);
}

/**
 * One whole visit from standby (signed in, on standby) back to standby: the
 * steps in order, each failure naming its step. Resolves with the page's time
 * of each step in ms.
 */
export async function runVisit(d) {
  const times = {};
  let at = Date.now();
  const step = async (name, body) => {
    try {
      await body();
    } catch (error) {
      error.message = `${name}: ${error.message}`;
      throw error;
    }
    times[name] = Date.now() - at;
    at = Date.now();
  };

  await step('start', async () => {
    await reach(d, '[data-testid=standby]', 'standby');
    await tap(d, '[data-testid=standby]', 'standby');
    await tap(d, '[data-testid=start-button]', 'the start button of the home screen');
    await reach(d, '[data-testid=capture-screen][data-state=live]', 'the capture screen');
  });
  await step('photo', async () => {
    await tap(d, '[data-testid=capture-start]', 'the capture button');
    await reach(d, '[data-testid=capture-screen][data-state=photo] [data-testid=capture-use]', 'the photo', 30000);
    await tap(d, '[data-testid=capture-use]:not([disabled])', 'use the photo');
  });
  await step('selection', async () => {
    await reach(d, '[data-testid=selection-screen][data-restored=true]', 'the selection screen');
    // A new visit starts empty: nothing kept from the last shopper's outfit.
    const kept = await d.execute(`return [...document.querySelectorAll('[data-testid^=card-]:not([data-testid=card-model])[data-filled=true]')].map((c) => c.dataset.testid)`);
    if (kept.length) throw new Error(`the last visit's outfit was kept: ${kept.join(', ')}`);
    await pickFirst(d, 'card-top');
    await tap(d, '[data-testid=optional-toggle][aria-expanded=false]', 'the optional items');
    await pickFirst(d, 'card-bottom');
  });
  await step('fitting', async () => {
    await tap(d, '[data-testid=start-fitting]', 'Start Virtual Fitting');
    await reach(
      d,
      '[data-testid=result-screen] [data-testid=stage-picture][data-status=shown] [data-testid=stage-image]',
      'the fitted picture on the result screen',
      120000,
    );
  });
  await step('video', async () => {
    await tap(d, '[data-testid=button-video]', 'the video button');
    let first;
    await waitFor(
      async () => {
        const v = await d.execute(`
          const v = document.querySelector('[data-testid=fitting-video]');
          const dialog = document.querySelector('[role=dialog]');
          return { dialog: dialog && dialog.textContent, time: v ? v.currentTime : null, error: v && v.error && v.error.code };`);
        if (v.dialog) throw new Error(`the error dialog: ${v.dialog}`);
        if (v.time === null || v.error) return false;
        first ??= v.time;
        return v.time > first + 0.3;
      },
      { what: 'the video to play', timeout: 120000, interval: 200 },
    );
  });
  await step('home', async () => {
    await tap(d, '[data-testid=pc-home]', 'the home button of the result screen');
    await reach(d, '[data-testid=standby]', 'standby after the visit');
  });
  return times;
}

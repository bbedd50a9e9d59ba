// Steps of a shopper's visit in the real kiosk window, driven through
// WebKitWebDriver: putting an outfit together and fitting it, and reading the
// result screen's video.
import { waitFor } from './webdriver.mjs';
import { goTo } from './kiosk-window.mjs';

/** Waits until `selector` matches an element of the page. */
export const shows = (d, selector, what, timeout = 30000) =>
  waitFor(() => d.execute('return !!document.querySelector(arguments[0])', selector), { what, timeout });

/** Opens a picker with the button `opener`, taps its first tile and confirms it. */
async function choose(d, opener) {
  await d.execute(`document.querySelector('[data-testid=' + arguments[0] + ']').click();`, opener);
  await shows(d, '[data-testid=catalog-picker] [data-testid=catalog-tile]', `the picker of ${opener}`);
  await d.execute(`document.querySelector('[data-testid=catalog-picker] [data-testid=catalog-tile]').click();`);
  await waitFor(
    () =>
      d.execute(`
        const next = document.querySelector('[data-testid=picker-next]');
        if (!next || next.disabled) return false;
        next.click();
        return true;`),
    { what: 'NEXT to open after the tap' },
  );
  await waitFor(() => d.execute(`return !document.querySelector('[data-testid=catalog-picker]')`), { what: 'the picker to close' });
}

/** From a signed-in kiosk: a sample model and a top chosen on the selection screen. */
export async function chooseOutfit(d) {
  await goTo(d, '/selection', {
    ready: `!!document.querySelector('[data-testid=selection-screen][data-restored=true]')`,
    what: 'the selection screen',
  });
  await choose(d, 'sample-model');
  await choose(d, 'card-top');
}

/**
 * Fits the outfit held on the selection screen until the result screen shows
 * the fitted picture: the waiting pictures seen on the fitting screen, in
 * order, and the page's time from the press of the start button to the
 * fitted picture drawn.
 */
export async function fitOutfit(d) {
  await goTo(d, '/selection');
  // Pressed once the restored selection shows it open (the screen may still redraw before then).
  await waitFor(
    () =>
      d.execute(`
        const start = document.querySelector('[data-testid=selection-screen][data-restored=true] [data-testid=start-fitting]:not([disabled])');
        if (!start) return false;
        const fit = (window.__fit = { layers: [], pressed: performance.now(), shown: null });
        const watch = () => {
          const layer = document.querySelector('[data-testid=fitting-panel]')?.dataset.layer;
          if (layer && fit.layers.at(-1) !== layer) fit.layers.push(layer);
          const img = location.pathname === '/result' && document.querySelector('[data-testid=stage-image]');
          if (img && img.complete && img.naturalWidth > 0) fit.shown = performance.now();
          else requestAnimationFrame(watch);
        };
        start.click();
        watch();
        return true;`),
    { what: 'the start button', timeout: 30000 },
  );
  const fit = await waitFor(
    () =>
      d.execute(`
        const dialog = document.querySelector('[role=dialog]');
        if (dialog) throw new Error('the error dialog: ' + dialog.textContent);
        return window.__fit.shown === null ? null : window.__fit;`),
    { what: 'the result screen with the fitted picture', timeout: 120000, interval: 250 },
  );
  return { layers: fit.layers, ms: fit.shown - fit.pressed };
}

/** The result screen's video as the page has it, or what shows instead of it. */
export function videoState(d) {
  return d.execute(`
    const v = document.querySelector('[data-testid=fitting-video]');
    if (!v) return { missing: true, dialog: document.querySelector('[role=dialog]')?.textContent || null };
    return { time: v.currentTime, paused: v.paused, error: v.error && v.error.code, src: v.currentSrc,
             readyState: v.readyState, networkState: v.networkState,
             dialog: document.querySelector('[role=dialog]')?.textContent || null };`);
}

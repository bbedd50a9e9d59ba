// Signs the real kiosk window in to the reference back end's demo account
// through its login screen, as an operator does (a token put in storage
// without signing in would be signed out by the heartbeat).
import { demoEmail, demoPassword } from './backend.mjs';
import { waitFor } from './webdriver.mjs';
import { goTo } from './kiosk-window.mjs';

/**
 * Goes to "/login", signs in, picks the preset named `preset` (the first one
 * listed by default) and waits for standby.
 */
export async function signInWindow(d, { preset = null } = {}) {
  await goTo(d, '/login', { ready: `!!document.querySelector('[data-testid=login-id]')`, what: 'the login screen' });
  // Typed as the page's own input events, which is what the form listens to.
  await d.execute(
    `const type = (selector, value) => {
       const input = document.querySelector(selector);
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
       input.dispatchEvent(new Event('input', { bubbles: true }));
     };
     type('[data-testid=login-id]', arguments[0]);
     type('[data-testid=login-password]', arguments[1]);`,
    demoEmail,
    demoPassword,
  );
  // A sign-in whose first call fails (the network checked at start) leaves the
  // form, and a preset chosen while the sign-in is still settling is not taken:
  // each is pressed again for as long as it shows.
  await waitFor(
    () =>
      d.execute(`
        if (location.pathname === '/' && document.querySelector('[data-testid=standby]')) return true;
        const presets = [...document.querySelectorAll('[data-testid=preset-picker] [data-preset-id]')];
        const next = (arguments[0] === null ? presets[0] : presets.find((p) => p.textContent.includes(arguments[0]))) ||
          document.querySelector('[data-testid=login-submit]:not([disabled])');
        next?.click();
        return false;`, preset),
    { what: 'standby after signing in and choosing a preset', timeout: 60000, interval: 1500 },
  );
}

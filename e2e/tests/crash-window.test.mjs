// A page process that keeps dying, in the real kiosk window: the first crash
// reloads the interface at once; another soon after shows the host's own
// static failure page, which loads the interface again after its wait, and
// the wait grows with each further crash. Each crash is logged. (The driver
// ends its session when the page process dies, so the window is followed
// through the kiosk's log.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../lib/webdriver.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';

const kiosk = new KioskWindow();

before(() => kiosk.start());
after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output());
  await kiosk.stop();
});

test('a crashed page is reloaded once, then replaced by a failure page that tries again', async () => {
  await kiosk.open();
  try {
    const [pid] = kiosk.kioskPids();
    assert.ok(pid, 'the kiosk process is running');
    const webProcess = () => KioskWindow.webProcess(pid);
    // What the kiosk logged after `from` (an offset into its output).
    const logSince = (from) => kiosk.output().slice(from);
    const interfaceShown = /\[Boot\] first paint/;
    const crash = async () => {
      const p = await waitFor(webProcess, { what: 'a live web process' });
      const from = kiosk.output().length;
      process.kill(p, 'SIGKILL');
      return from;
    };

    await waitFor(() => interfaceShown.test(logSince(0)), { what: 'the interface' });
    let from = await crash();
    await waitFor(() => interfaceShown.test(logSince(from)), { what: 'the interface reloaded', timeout: 20000 });
    assert.match(logSince(from), /\[Shell\] web process crashed \(1 in a row\); reloading\n/);

    from = await crash();
    await waitFor(() => interfaceShown.test(logSince(from)), {
      what: 'the interface back after the failure page',
      timeout: 30000,
    });
    const log = logSince(from);
    const failurePage = log.search(/\[Shell\] web process crashed \(2 in a row\); showing the failure page, next try in 5 s\n/);
    assert.ok(failurePage >= 0, log);
    assert.ok(failurePage < log.search(interfaceShown), 'the failure page comes before the interface returns');

    from = await crash();
    await waitFor(() => /\(3 in a row\); showing the failure page, next try in 10 s\n/.test(logSince(from)), {
      what: 'a longer wait after a third crash',
    });
  } finally {
    await kiosk.close();
  }
});

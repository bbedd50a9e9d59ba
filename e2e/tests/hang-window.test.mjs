// A page that stops answering without dying, in the real kiosk window: the
// host notices although nobody touches the screen, ends the page process with
// one log line, and the crash recovery brings the interface back. The kiosk
// runs with a short unresponsive limit (its setting in the environment). (The
// driver's session ends with the page process, so the window is followed
// through the kiosk's log.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from '../lib/webdriver.mjs';
import { KioskWindow } from '../lib/kiosk-window.mjs';

const limitSeconds = 3;
const kiosk = new KioskWindow({ env: { VESTORA_UNRESPONSIVE_LIMIT: String(limitSeconds) } });

before(() => kiosk.start());
after(async () => {
  if (process.env.VESTORA_E2E_VERBOSE) console.log(kiosk.output());
  await kiosk.stop();
});

test('a page that hangs for good is ended by the host and the interface comes back', async () => {
  const d = await kiosk.open();
  try {
    const [pid] = kiosk.kioskPids();
    assert.ok(pid, 'the kiosk process is running');
    const webProcess = () => KioskWindow.webProcess(pid);
    const logSince = (from) => kiosk.output().slice(from);
    const interfaceShown = /\[Boot\] first paint/;
    const hangLine = /\[Shell\] web process not answering for \d+ s; ending it\n/;

    await waitFor(() => interfaceShown.test(logSince(0)), { what: 'the interface' });
    // A page that answers (start-up's heavy work included) is left alone
    // through several of the host's questions.
    await new Promise((r) => setTimeout(r, 12000));
    assert.equal(await d.execute('return 1 + 1'), 2);
    assert.doesNotMatch(logSince(0), hangLine);

    const hung = await waitFor(webProcess, { what: 'a live web process' });
    const from = kiosk.output().length;
    // The endless loop starts well after the driver has had its answer.
    await d.execute('setTimeout(() => { for (;;) {} }, 1000); return true;');
    const hungAt = Date.now() + 1000;

    await waitFor(() => interfaceShown.test(logSince(from)), {
      what: 'the interface back after the hang',
      timeout: 60000,
    });
    console.log(`hung page to interface shown again: ${((Date.now() - hungAt) / 1000).toFixed(1)} s`);
    const log = logSince(from);
    const ended = log.search(hangLine);
    assert.ok(ended >= 0, log);
    const recovery = log.search(/\[Shell\] web process was ended for not answering \(1 in a row\); reloading\n/);
    assert.ok(recovery > ended, log);
    assert.ok(recovery < log.search(interfaceShown), 'the process is ended before the interface returns');
    assert.doesNotMatch(log, /web process crashed/);
    assert.notEqual(webProcess(), hung, 'the hung process is gone');
  } finally {
    await kiosk.close();
  }
});

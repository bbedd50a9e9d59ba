// The real kiosk window under its own Xvfb, driven through WebKitWebDriver.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebDriver, waitFor } from './webdriver.mjs';
import { buildDir, freePort, start, stop } from './processes.mjs';

export const kioskBinary = path.join(buildDir, 'vestora-kiosk-automation');

export class KioskWindow {
  constructor({ binary = kioskBinary, env = {} } = {}) {
    this.binary = binary;
    this.env = env;
    this.profile = mkdtempSync(path.join(tmpdir(), 'vestora-profile-'));
    this.driver = null;
  }

  async start() {
    if (!existsSync(this.binary)) throw new Error(`${this.binary} is missing: build the host first`);
    const number = 100 + Math.floor(Math.random() * 400);
    this.display = `:${number}`;
    this.xvfb = await start('Xvfb', [this.display, '-screen', '0', '1080x1920x24', '-nolisten', 'tcp'], {
      ready: null,
    });
    await waitFor(() => existsSync(`/tmp/.X11-unix/X${number}`), { what: 'Xvfb' });
    const port = await freePort();
    this.webdriver = await start('dbus-run-session', ['--', 'WebKitWebDriver', `--port=${port}`], {
      env: {
        DISPLAY: this.display,
        XDG_DATA_HOME: path.join(this.profile, 'data'),
        XDG_CACHE_HOME: path.join(this.profile, 'cache'),
        ...this.env,
      },
      ready: null,
    });
    this.base = `http://127.0.0.1:${port}`;
    await waitFor(async () => (await fetch(`${this.base}/status`)).ok, { what: 'WebKitWebDriver' });
  }

  // Starts the kiosk and waits for its start page.
  async open() {
    const d = new WebDriver(this.base);
    await d.newSession({ 'webkitgtk:browserOptions': { binary: this.binary, args: [] } });
    this.driver = d;
    await d.setTimeouts(30000);
    await this.waitForPage();
    return d;
  }

  async waitForPage() {
    await waitFor(async () => (await this.driver.execute('return document.readyState')) === 'complete', {
      what: 'the page to load',
    });
  }

  // Ends the session, which closes the window and ends the kiosk process.
  async close() {
    const d = this.driver;
    this.driver = null;
    if (d) await d.deleteSession().catch(() => {});
  }

  // Process ids of the kiosk started for this window (found by its profile).
  kioskPids() {
    const pids = [];
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const exe = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
        if (path.basename(exe) !== path.basename(this.binary)) continue;
        if (readFileSync(`/proc/${entry}/environ`, 'utf8').includes(this.profile)) pids.push(Number(entry));
      } catch {
        // gone meanwhile
      }
    }
    return pids;
  }

  // Children of a process, by name.
  static children(pid) {
    const out = [];
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        if (Number(fields[1]) === pid) {
          const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
          out.push({ pid: Number(entry), name, state: fields[0] });
        }
      } catch {
        // gone meanwhile
      }
    }
    return out;
  }

  // The live page process of the kiosk process `pid` (process names are cut
  // to 15 characters), or nothing.
  static webProcess(pid) {
    return KioskWindow.children(pid).find((c) => c.name.startsWith('WebKitWebProces') && c.state !== 'Z')?.pid;
  }

  // What the kiosk and the driver printed so far (for failure reports).
  output() {
    return this.webdriver ? this.webdriver.output() : '';
  }

  async stop() {
    await this.close();
    await stop(this.webdriver);
    await stop(this.xvfb);
    rmSync(this.profile, { recursive: true, force: true });
  }
}

/**
 * Loads `href` (or the same page again when it is null) in the kiosk window and
 * waits until the new page answers `ready` (a script expression). `prepare` runs
 * first in the page being left, with `args` as its arguments. The load starts
 * only after the script's answer has gone back: a load started inside the
 * script can leave WebKitWebDriver's answer hanging until the script timeout,
 * and the wait is long enough to outlast one such hang.
 */
export async function goTo(d, href, { prepare = '', args = [], ready = 'true', what = href ?? 'the page loaded again', timeout = 90000 } = {}) {
  await d.execute(
    `${prepare}
     const href = ${JSON.stringify(href)};
     window.__leaving = true;
     setTimeout(() => { if (href === null) location.reload(); else location.href = href; }, 0);`,
    ...args,
  );
  return waitFor(() => d.execute(`return !window.__leaving && document.readyState !== 'loading' && (${ready})`), {
    what,
    timeout,
  });
}

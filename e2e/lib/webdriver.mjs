// A small W3C WebDriver client over fetch, enough to drive the kiosk window
// through WebKitWebDriver.
export class WebDriver {
  constructor(base) {
    this.base = base;
    this.session = null;
  }

  async command(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const data = await response.json();
    if (!response.ok || (data.value && data.value.error)) {
      const v = data.value || {};
      throw new Error(`WebDriver ${method} ${path}: ${v.error || response.status}: ${v.message || ''}`);
    }
    return data.value;
  }

  async newSession(capabilities) {
    const value = await this.command('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    this.session = value.sessionId;
    return value;
  }

  sessionPath(path) {
    return `/session/${this.session}${path}`;
  }

  navigate(url) {
    return this.command('POST', this.sessionPath('/url'), { url });
  }

  url() {
    return this.command('GET', this.sessionPath('/url'));
  }

  title() {
    return this.command('GET', this.sessionPath('/title'));
  }

  execute(script, ...args) {
    return this.command('POST', this.sessionPath('/execute/sync'), { script, args });
  }

  // The script's last argument is the callback; errors come back as { error }.
  executeAsync(script, ...args) {
    return this.command('POST', this.sessionPath('/execute/async'), { script, args });
  }

  setTimeouts(ms) {
    return this.command('POST', this.sessionPath('/timeouts'), { script: ms, pageLoad: ms });
  }

  async screenshot() {
    return Buffer.from(await this.command('GET', this.sessionPath('/screenshot')), 'base64');
  }

  async deleteSession() {
    if (!this.session) return;
    try {
      await this.command('DELETE', this.sessionPath(''));
    } finally {
      this.session = null;
    }
  }
}

export async function waitFor(check, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, interval));
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

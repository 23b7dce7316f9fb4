// Drives headless Chromium over its DevTools pipe (file descriptors 3 and 4,
// one JSON message per NUL-terminated string): no network port, no package.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

// Chromium from RAILSNOOP_CHROMIUM, else the first chromium on PATH; null when none.
export function findChromium() {
  const chosen = process.env.RAILSNOOP_CHROMIUM;
  if (chosen) return existsSync(chosen) ? chosen : null;
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(folder, name);
      if (folder && existsSync(path)) return path;
    }
  }
  return null;
}

export class HeadlessBrowser {
  static async launch(executable) {
    const profile = mkdtempSync(join(tmpdir(), 'railsnoop-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--user-data-dir=' + profile, '--remote-debugging-pipe', 'about:blank'];
    // Chromium's sandbox refuses to run as root; as anyone else it stays on.
    if (process.geteuid && process.geteuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new HeadlessBrowser(child, profile);
    await browser.attach();
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.stderr = '';
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-4000); });
    let buffered = '';
    child.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        this.receive(JSON.parse(buffered.slice(0, end)));
        buffered = buffered.slice(end + 1);
      }
    });
    child.on('exit', () => {
      for (const { reject } of this.waiting.values()) {
        reject(new Error('chromium ended: ' + this.stderr));
      }
      this.waiting.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const pending = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (!pending) return;
      if (message.error) pending.reject(new Error(pending.method + ': ' + message.error.message));
      else pending.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  // One DevTools command, to the page once attached.
  send(method, params = {}, session = this.session) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (session) message.sessionId = session;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  on(method, handler) {
    this.listeners.push((message) => { if (message.method === method) handler(message.params); });
  }

  async attach() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' }, null);
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true }, null);
    this.session = sessionId;
    this.requests = [];
    this.on('Network.requestWillBeSent', (params) => this.requests.push(params.request.url));
    // What the page's console shows as an error or warning, the browser's own
    // complaints (a blocked load, a refused policy) included.
    this.console = [];
    this.on('Runtime.consoleAPICalled', (params) => {
      if (params.type === 'error' || params.type === 'warning' || params.type === 'assert') {
        this.console.push(params.type + ': ' + params.args.map((a) => a.value ?? a.description).join(' '));
      }
    });
    this.on('Runtime.exceptionThrown', (params) => {
      const details = params.exceptionDetails;
      this.console.push('exception: ' + (details.exception?.description || details.text));
    });
    this.on('Log.entryAdded', ({ entry }) => {
      if (entry.level === 'error' || entry.level === 'warning') {
        this.console.push(entry.source + ' ' + entry.level + ': ' + entry.text);
      }
    });
    this.loaded = () => {};
    this.on('Page.loadEventFired', () => this.loaded());
    await this.send('Page.enable');
    await this.send('Network.enable');
    await this.send('Runtime.enable');
    await this.send('Log.enable');
  }

  async setViewport(width, height) {
    await this.send('Emulation.setDeviceMetricsOverride',
                    { width, height, deviceScaleFactor: 1, mobile: false });
  }

  // Navigates and returns once the new document has loaded, so that nothing
  // after it can see the page before.
  async open(url) {
    this.requests = [];
    this.console = [];
    const loaded = new Promise((resolve) => { this.loaded = resolve; });
    await this.send('Page.navigate', { url });
    await loaded;
  }

  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send(
      'Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (exceptionDetails) throw new Error('page script failed: ' + JSON.stringify(exceptionDetails));
    return result.value;
  }

  // Waits until expression is true in the page, polling; throws after timeoutMs.
  async waitFor(expression, timeoutMs = 60000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      if (await this.evaluate('!!(' + expression + ')')) return;
      if (Date.now() > until) throw new Error('timed out waiting for ' + expression);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // Runs after the page has drawn the frame its last change asked for.
  async settled() {
    await this.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))');
  }

  async wheel(x, y, deltaY) {
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseWheel', x, y, deltaX: 0, deltaY });
  }

  async click(x, y) {
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  }

  async drag(fromX, toX, y) {
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: fromX, y });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mousePressed', x: fromX, y, button: 'left', clickCount: 1 });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mouseMoved', x: toX, y, button: 'left', buttons: 1 });
    await this.send('Input.dispatchMouseEvent',
                    { type: 'mouseReleased', x: toX, y, button: 'left', clickCount: 1 });
  }

  async key(key, code = key) {
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key.length === 1 ? key : undefined });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
  }

  async type(text) {
    await this.send('Input.insertText', { text });
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
    return Buffer.from(data, 'base64');
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close', {}, null), new Promise((r) => setTimeout(r, 3000))]);
    } catch { /* already gone */ }
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    // Chromium's helper processes may still be writing the profile for a while
    // after the browser itself has gone: try again for a few seconds, then
    // leave the temporary folder rather than fail the run over it.
    for (let attempt = 0; ; attempt++) {
      try {
        rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (error) {
        if (attempt >= 25) {
          console.error('note: could not remove ' + this.profile + ': ' + error.message);
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    }
  }
}

// A small W3C WebDriver client over fetch(), for WebKitWebDriver.
import { spawnReaped } from './reap.mjs';
import { createServer } from 'node:net';

/** A free TCP port on the loopback interface. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {
  constructor(status, error, message) {
    super(`${error}: ${message}`);
    this.status = status;
    this.error = error;
  }
}

async function request(base, method, path, body, answerWithinMs = undefined) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: answerWithinMs === undefined ? undefined : AbortSignal.timeout(answerWithinMs),
  }).catch((error) => {
    if (error?.name === 'TimeoutError') throw new Error(`WebKitWebDriver gave no answer to ${method} ${path} within ${answerWithinMs / 1000} s`);
    throw error;
  });
  const reply = await response.json();
  if (!response.ok) throw new WebDriverError(response.status, reply.value?.error, reply.value?.message);
  return reply.value;
}

/**
 * WebKitWebDriver on a free port; `env` is what the application inherits.
 * With `target` (an inspector server's "ip:port"), the driver drives the
 * application already running there instead of starting one.
 */
export async function startDriver({ env, log, target = null }) {
  const port = await freePort();
  const args = [`--port=${port}`, ...(target ? [`--target=${target}`] : [])];
  const driver = spawnReaped('WebKitWebDriver', args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  driver.stdout.on('data', (chunk) => log(String(chunk)));
  driver.stderr.on('data', (chunk) => log(String(chunk)));
  const base = `http://127.0.0.1:${port}`;
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      await request(base, 'GET', '/status');
      return {
        base,
        stop: () =>
          new Promise((resolve) => {
            if (driver.exitCode !== null) return resolve();
            driver.once('exit', resolve);
            driver.kill('SIGTERM');
          }),
      };
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  driver.kill('SIGKILL');
  throw new Error('WebKitWebDriver did not start');
}

const SESSION_START_LIMIT_MS = 120_000;

/** A frame's worth of change that nobody sees: a transparent pixel in the corner, gone two frames later. */
const REPAINT_NUDGE = `
  const mark = document.createElement('div');
  mark.setAttribute('aria-hidden', 'true');
  mark.setAttribute('data-repaint-nudge', '');
  mark.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;pointer-events:none';
  document.documentElement.appendChild(mark);
  requestAnimationFrame(() => requestAnimationFrame(() => mark.remove()));`;
const REPAINT_NUDGE_GONE = `for (const mark of document.querySelectorAll('[data-repaint-nudge]')) mark.remove();`;

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  /** A session on an application the driver starts, or (with no `binary`) on the one it targets. */
  static async create(base, { binary, args } = {}) {
    // An application that dies while starting can leave the driver waiting for
    // it for good; the walk then ends with a clear error instead of the run.
    const capabilities = binary ? { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } } : {};
    const value = await request(base, 'POST', '/session', { capabilities }, SESSION_START_LIMIT_MS);
    return new Session(base, value.sessionId);
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  delete() {
    return this.call('DELETE', '');
  }

  url() {
    return this.call('GET', '/url');
  }

  title() {
    return this.call('GET', '/title');
  }

  navigate(url) {
    return this.call('POST', '/url', { url });
  }

  windowRect() {
    return this.call('GET', '/window/rect');
  }

  /**
   * The window's content as a PNG (base64). The driver shoots after the web
   * view's next painted frame, and a window that draws without compositing
   * paints only when something on it changes: a still screen would keep the
   * shot waiting for good. So until the shot arrives, a one-pixel mark that
   * cannot be seen or reached is put on the page and taken off again, which
   * asks for a frame and leaves the screen as it was.
   */
  async screenshot() {
    let done = false;
    const shot = this.call('GET', '/screenshot').finally(() => {
      done = true;
    });
    const nudge = async () => {
      while (!done) {
        await this.execute(REPAINT_NUDGE).catch(() => undefined);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    };
    const [png] = await Promise.all([shot, nudge()]);
    // The page is left as the shot found it, for the checks that follow.
    await this.execute(REPAINT_NUDGE_GONE).catch(() => undefined);
    return png;
  }

  closeWindow() {
    return this.call('DELETE', '/window');
  }

  windowHandles() {
    return this.call('GET', '/window/handles');
  }

  /** Runs `script` (a function body) in the page and returns its value. */
  execute(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }

  /** Runs `script` with a callback as its last argument and returns what it passes. */
  executeAsync(script, ...args) {
    return this.call('POST', '/execute/async', { script, args });
  }

  async find(css) {
    const element = await this.call('POST', '/element', { using: 'css selector', value: css });
    return Object.values(element)[0];
  }

  click(elementId) {
    return this.call('POST', `/element/${elementId}/click`, {});
  }

  setTimeouts(timeouts) {
    return this.call('POST', '/timeouts', timeouts);
  }
}

// The end-to-end harness: one WebKitWebDriver, applications launched through
// it with a temporary home, and small helpers for talking to a page.
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { spawnReaped } from './reap.mjs';
import { Session, startDriver } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '../..');

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** Polls `check` until it returns something truthy, or fails after `timeout` ms. */
export async function waitFor(check, { timeout = 10_000, interval = 50, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// Objects compare by their members whatever their order (WebDriver does not
// keep member order on its way back); arrays compare in order.
function canonical(value) {
  if (Array.isArray(value)) return value.map(canonical);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.keys(value).sort().map((key) => [key, canonical(value[key])]));
  }
  return value;
}

export function assertEqual(actual, expected, what = 'value') {
  const a = JSON.stringify(canonical(actual));
  const e = JSON.stringify(canonical(expected));
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

// A recording URL handler registered with GIO for the temporary home, so the
// shell's URL opener can be observed without a browser.
function installRecordingOpener(home) {
  const record = join(home, 'opened.txt');
  const script = join(home, 'record-url.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 });
  const applications = join(home, 'data', 'applications');
  mkdirSync(applications, { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel'];
  writeFileSync(
    join(applications, 'kavra-e2e-opener.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Kavra e2e URL recorder',
      `Exec=${script} %u`,
      'NoDisplay=true',
      `MimeType=${schemes.map((s) => `x-scheme-handler/${s}`).join(';')};`,
      '',
    ].join('\n'),
  );
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(
    join(home, 'config', 'mimeapps.list'),
    ['[Default Applications]', ...schemes.map((s) => `x-scheme-handler/${s}=kavra-e2e-opener.desktop`), ''].join('\n'),
  );
  return record;
}

/** The application identifier: the keyring's service name for every secret of the application. */
export const APP_IDENTIFIER = 'com.kavra.desktop';

const PRIVATE_KEYRING_PASSWORD = 'e2e-keyring';

/**
 * Unlocks the login keyring of the daemon listening in `runtimeDir`, through
 * its control socket, as the desktop's login does. (`gnome-keyring-daemon
 * --unlock` would start a second daemon, which unlocks only its own copy of
 * the keyring and waits in the bus's queue for the name the first one keeps.)
 */
function unlockThroughControl(runtimeDir, password) {
  const secret = Buffer.from(password, 'utf8');
  const request = Buffer.alloc(12 + secret.length);
  request.writeUInt32BE(request.length, 0);
  request.writeUInt32BE(1, 4); // unlock
  request.writeUInt32BE(secret.length, 8);
  secret.copy(request, 12);
  return new Promise((done, fail) => {
    const socket = createConnection(join(runtimeDir, 'keyring', 'control'));
    let reply = Buffer.alloc(0);
    // A zero byte first: the daemon reads the caller's credentials with it.
    socket.once('connect', () => socket.write(Buffer.concat([Buffer.from([0]), request])));
    socket.on('data', (chunk) => {
      reply = Buffer.concat([reply, chunk]);
      if (reply.length < 8) return;
      socket.destroy();
      const result = reply.readUInt32BE(4);
      if (result === 0) done();
      else fail(new Error(`the keyring daemon refused to unlock the keyring (result ${result})`));
    });
    socket.once('error', fail);
    socket.once('close', () => fail(new Error('the keyring daemon closed its control socket without an answer')));
  });
}

/**
 * A D-Bus session and an unlocked keyring of the suite's own, so a suite may
 * lock the keyring without touching the one other suites use. Both go when
 * the suite ends.
 */
async function privateKeyring(env) {
  const bus = spawnReaped('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    env,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise((done, fail) => {
    let text = '';
    bus.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) done(text.split('\n')[0].trim());
    });
    bus.once('exit', () => fail(new Error('dbus-daemon ended before giving its address')));
  });
  env.DBUS_SESSION_BUS_ADDRESS = address;
  // One daemon, ours, in the foreground: it creates the login keyring with
  // the password and unlocks it before it takes the keyring's name on the bus.
  const daemon = spawnReaped('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  daemon.stdin.end(PRIVATE_KEYRING_PASSWORD);
  const call = (dest, path, method, ...args) =>
    execFileSync('gdbus', ['call', '--session', '--dest', dest, '--object-path', path, '--method', method, ...args], {
      env,
      encoding: 'utf8',
    });
  // Asked of the bus itself, so nothing is started to answer it: any call to
  // the keyring before the daemon has its name would have the bus start another.
  await waitFor(
    () => call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.secrets').includes('true'),
    { timeout: 20_000, what: 'the keyring daemon on the bus' },
  );
  const login = '/org/freedesktop/secrets/collection/login';
  const locked = () =>
    call('org.freedesktop.secrets', login, 'org.freedesktop.DBus.Properties.Get', 'org.freedesktop.Secret.Collection', 'Locked').includes('true');
  return {
    bus,
    daemon,
    lock: () => call('org.freedesktop.secrets', '/org/freedesktop/secrets', 'org.freedesktop.Secret.Service.Lock', `[objectpath '${login}']`),
    /** Unlocks the keyring as its owner would; resolves once the keyring says it is unlocked. */
    async unlock() {
      // Closing the application while the system asks must leave the keyring running.
      const ended = daemon.exitCode ?? daemon.signalCode;
      assert(ended === null, `the keyring daemon has ended (${ended})`);
      await unlockThroughControl(env.XDG_RUNTIME_DIR, PRIVATE_KEYRING_PASSWORD);
      assert(!locked(), 'the keyring is still locked after the daemon unlocked it');
    },
  };
}

export class Harness {
  /**
   * `display` runs the application on another X display than the one the run
   * has; `cleanups` run once the harness has stopped; `ownKeyring` gives the
   * suite a session bus and keyring of its own.
   */
  static async start({ app, display, cleanups = [], ownKeyring = false } = {}) {
    // Every suite starts on a new computer: its own data folder, and none of
    // the application's secrets left in the session keyring by an earlier
    // suite (a stored session would open the store without signing in).
    try {
      execFileSync('secret-tool', ['clear', 'service', APP_IDENTIFIER], { stdio: 'ignore' });
    } catch {
      // No keyring in this session: nothing can be left in it either.
    }
    const h = new Harness();
    h.cleanups = cleanups;
    h.app = app ?? process.env.KAVRA_APP ?? join(repo, 'build', 'kavra');
    if (!existsSync(h.app)) throw new Error(`${h.app} does not exist: build the application first`);
    h.home = mkdtempSync(join(tmpdir(), 'kavra-e2e-'));
    h.dataHome = join(h.home, 'data');
    h.openedFile = installRecordingOpener(h.home);
    h.launchLog = join(h.home, 'launches.log');
    h.dialogAnswers = join(h.home, 'dialog-answers.json');
    writeFileSync(h.launchLog, '');
    h.launchScript = join(h.home, 'launch-env.sh');
    writeFileSync(h.launchScript, '');
    h.log = '';
    const env = {
      ...process.env,
      XDG_DATA_HOME: h.dataHome,
      XDG_CONFIG_HOME: join(h.home, 'config'),
      XDG_CACHE_HOME: join(h.home, 'cache'),
      KAVRA_E2E_APP: h.app,
      KAVRA_E2E_LOG: h.launchLog,
      // Read by the application only while WebDriver drives it.
      KAVRA_AUTOMATION_DIALOG_ANSWERS: h.dialogAnswers,
      ...(display ? { DISPLAY: display } : {}),
      KAVRA_E2E_ENV: h.launchScript,
    };
    if (ownKeyring) {
      env.XDG_RUNTIME_DIR = join(h.home, 'runtime');
      mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
      h.keyring = await privateKeyring(env);
    }
    h.env = env;
    h.driver = await startDriver({
      env,
      log: (text) => {
        h.log += text;
        if (process.env.KAVRA_E2E_VERBOSE) process.stderr.write(text);
      },
    });
    h.sessions = [];
    h.attachedDrivers = [];
    h.webProcessesKilled = 0;
    return h;
  }

  /** Starts the application through WebDriver; `args` defaults to automation mode. */
  async launch(args = ['--automation']) {
    // The driver holds one session at a time; earlier applications have ended.
    for (const earlier of this.sessions.splice(0)) await earlier.delete().catch(() => {});
    const session = await Session.create(this.driver.base, { binary: join(repo, 'e2e', 'lib', 'launch.sh'), args });
    this.sessions.push(session);
    await session.setTimeouts({ script: 30_000 });
    return new App(this, session);
  }

  /**
   * A new WebDriver session on the running application, for when the driver
   * that started it gave up its session: WebKitWebDriver ends a session whose
   * page's web process died, though the application lives on. The second
   * driver reaches the application through the inspector server the first
   * one opened in it.
   */
  async reattach() {
    const target = readFileSync(`/proc/${this.lastPid()}/environ`, 'utf8')
      .split('\0')
      .find((entry) => entry.startsWith('WEBKIT_INSPECTOR_SERVER='))
      ?.slice('WEBKIT_INSPECTOR_SERVER='.length);
    if (!target) throw new Error('the application has no inspector server to reach it through');
    const driver = await startDriver({ env: this.env, log: (text) => (this.log += text), target });
    this.attachedDrivers.push(driver);
    const session = await Session.create(driver.base);
    this.sessions.push(session);
    await session.setTimeouts({ script: 30_000 });
    return new App(this, session);
  }

  /** The application's lines about web processes that crashed, as it logged them. */
  crashLines() {
    return this.log.split('\n').filter((line) => /the web process of window .* ended \(crashed\)/.test(line));
  }

  /** Shell lines run before each later start of the application (an empty text for none). */
  launchWith(lines) {
    writeFileSync(this.launchScript, lines ? `${lines}\n` : '');
  }

  /**
   * Starts the application directly, as a user would (no WebDriver), on this
   * harness's folders; resolves with its exit status and how long it ran.
   */
  runPlain(args = [], timeout = 30_000) {
    const started = Date.now();
    return new Promise((done) => {
      const child = execFile(this.app, args, { env: this.env, timeout, killSignal: 'SIGKILL' }, (error, stdout, stderr) => {
        this.log += stderr;
        done({ status: child.exitCode ?? error?.signal ?? null, ms: Date.now() - started });
      });
    });
  }

  /** The process id of the application started `index`-th (0-based). */
  pid(index) {
    const started = this.launches().filter(([kind]) => kind === 'start')[index];
    return started ? Number(started[1]) : null;
  }

  /** The process id of the application started last. */
  lastPid() {
    return this.pid(this.launches().filter(([kind]) => kind === 'start').length - 1);
  }

  launches() {
    return readFileSync(this.launchLog, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => line.split(' '));
  }

  /** The exit status of the application started `index`-th (0-based), once it has ended. */
  async exitStatus(index, timeout = 10_000) {
    return waitFor(
      () => {
        const started = this.launches().filter(([kind]) => kind === 'start')[index];
        if (!started) return null;
        const ended = this.launches().find(([kind, pid]) => kind === 'exit' && pid === started[1]);
        return ended ? { status: Number(ended[2]) } : null;
      },
      { timeout, what: 'the application to end' },
    ).then((r) => r.status);
  }

  /** Presets what the next file choosers answer, in order: a path, or null for cancel. */
  answerFileChoosers(answers) {
    writeFileSync(this.dialogAnswers, JSON.stringify(answers));
  }

  /** The answers no chooser has taken yet. */
  fileChooserAnswersLeft() {
    return existsSync(this.dialogAnswers) ? JSON.parse(readFileSync(this.dialogAnswers, 'utf8')) : [];
  }

  opened() {
    return existsSync(this.openedFile) ? readFileSync(this.openedFile, 'utf8').split('\n').filter(Boolean) : [];
  }

  async stop() {
    try {
      await this.stopOwn();
    } finally {
      // Servers the suite started (the second-monitor display) go even when
      // stopping the rest failed.
      for (const cleanup of this.cleanups) await Promise.resolve().then(cleanup).catch(() => {});
    }
  }

  async stopOwn() {
    for (const session of this.sessions) await session.delete().catch(() => {});
    for (const driver of this.attachedDrivers) await driver.stop();
    await this.driver.stop();
    this.keyring?.daemon.kill();
    this.keyring?.bus.kill();
    // Nothing started here may outlive the run.
    for (const [kind, pid] of this.launches()) {
      if (kind === 'start') {
        try {
          process.kill(Number(pid), 'SIGKILL');
        } catch {
          // already gone
        }
      }
    }
    if (!process.env.KAVRA_E2E_KEEP) rmSync(this.home, { recursive: true, force: true });
  }
}

/** One running application and its WebDriver session. */
export class App {
  constructor(harness, session) {
    this.harness = harness;
    this.session = session;
  }

  /** Calls a command or shell operation through the page's bridge: {ok, value} or {ok, error}. */
  invoke(cmd, args = {}) {
    return this.session.executeAsync(
      `const [cmd, args, done] = arguments;
       window.webkit.messageHandlers.kavra
         .postMessage(JSON.stringify({ key: window.__KAVRA__.key, cmd, args }))
         .then((text) => done(JSON.parse(text)), (error) => done({ thrown: String(error) }));`,
      cmd,
      args,
    );
  }

  /** The member names of a call's value in the order the page received them. */
  memberOrder(cmd, args = {}) {
    return this.session.executeAsync(
      `const [cmd, args, done] = arguments;
       window.webkit.messageHandlers.kavra
         .postMessage(JSON.stringify({ key: window.__KAVRA__.key, cmd, args }))
         .then((text) => done(Object.keys(JSON.parse(text).value)), (error) => done({ thrown: String(error) }));`,
      cmd,
      args,
    );
  }

  /** Like invoke, but fails unless the call succeeds, and gives its value. */
  async value(cmd, args = {}) {
    const reply = await this.invoke(cmd, args);
    if (!reply.ok) throw new Error(`${cmd} failed: ${reply.error ?? reply.thrown}`);
    return reply.value;
  }

  /** Records native events in the page (keeping any listener the page has). */
  recordEvents() {
    return this.session.execute(`
      if (!window.__e2eEvents) {
        window.__e2eEvents = [];
        const previous = window.__kavraEmit;
        window.__kavraEmit = (name, payload) => {
          window.__e2eEvents.push([name, payload]);
          if (previous) previous(name, payload);
        };
      }`);
  }

  events() {
    return this.session.execute('return window.__e2eEvents || []');
  }

  /** Ends the application at once with SIGKILL, as a power cut would, and waits until it is gone. */
  async kill() {
    const starts = this.harness.launches().filter(([kind]) => kind === 'start');
    const [, pid] = starts.at(-1);
    process.kill(Number(pid), 'SIGKILL');
    await this.harness.exitStatus(starts.length - 1, 15_000);
  }

  /**
   * Ends the web processes of the running application with SIGKILL, as a
   * crash of the system's graphics driver would; gives how many it ended.
   */
  killWebProcesses() {
    const app = String(this.harness.lastPid());
    let killed = 0;
    for (const name of readdirSync('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      try {
        // The parent's id is the field after the name, which is in parentheses.
        const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
        const parent = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
        if (parent !== app || !readFileSync(`/proc/${name}/cmdline`, 'utf8').includes('WebKitWebProcess')) continue;
        process.kill(Number(name), 'SIGKILL');
        killed++;
        this.harness.webProcessesKilled++;
      } catch {
        // The process ended while it was read.
      }
    }
    return killed;
  }

  /** Waits for a window titled `title` to appear and closes it with its close button. */
  async closeWhenShown(title, timeout = 10_000) {
    await waitFor(() => this.closeButton(title).then(() => true, () => false), { timeout, what: `a window "${title}"` });
  }

  /** Sends WM_DELETE_WINDOW to the window titled `title`, as the close button does. */
  closeButton(title = 'Kavra Desktop') {
    return this.x11(title);
  }

  /** Gives the window titled `title` the keyboard focus, as a click on it would. */
  focusWindow(title) {
    return this.x11('--focus', title);
  }

  /** Gives the window titled `title` the focus and presses Enter in it. */
  pressEnter(title) {
    return this.x11('--enter', title);
  }

  x11(...args) {
    const title = args.at(-1);
    return new Promise((done, fail) => {
      execFile('python3', [join(repo, 'e2e', 'lib', 'xclose.py'), ...args], (error) =>
        error ? fail(new Error(`no window titled "${title}"`)) : done(),
      );
    });
  }
}

/** A tiny test runner: named cases, run in order, counted. */
export class Runner {
  constructor() {
    this.passed = 0;
    this.failed = 0;
  }

  async test(name, body) {
    const started = Date.now();
    try {
      await body();
      this.passed += 1;
      console.log(`ok - ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      this.failed += 1;
      console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
    }
  }

  /**
   * A case that could not run. Under CI every case must run, so a skip there is
   * a failure that says which case and why; on a developer's machine it is only
   * reported.
   */
  skip(name, why) {
    if (process.env.CI) {
      this.failed += 1;
      console.log(`not ok - ${name}: skipped under CI, where every case must run: ${why}`);
      return;
    }
    console.log(`skip - ${name}: ${why}`);
  }
}

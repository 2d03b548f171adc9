// A display with two monitors side by side, for the customer display. GTK sees
// no monitors made with `xrandr --setmonitor` on Xvfb, so this runs TigerVNC's
// Xvnc and asks it, as a VNC client would, for a desktop of two screens
// (the RFB SetDesktopSize message); GTK then lists two monitors.
import { spawnSync } from 'node:child_process';
import { connect } from 'node:net';

import { Harness } from './harness.mjs';
import { spawnReaped } from './reap.mjs';
import { Ui } from './ui.mjs';
import { freePort } from './webdriver.mjs';

export const MAIN_MONITOR = { x: 0, y: 0, width: 1280, height: 800 };
export const SECOND_MONITOR = { x: 1280, y: 0, width: 1024, height: 768 };

export const hasXvnc = () => spawnSync('Xvnc', ['-version'], { stdio: 'ignore' }).error === undefined;

/** Reads exactly `n` bytes from the socket's stream. */
function reader(socket) {
  let buffered = Buffer.alloc(0);
  let waiting = null;
  const feed = () => {
    if (waiting && buffered.length >= waiting.n) {
      const chunk = buffered.subarray(0, waiting.n);
      buffered = buffered.subarray(waiting.n);
      const { done } = waiting;
      waiting = null;
      done(chunk);
    }
  };
  socket.on('data', (chunk) => {
    buffered = Buffer.concat([buffered, chunk]);
    feed();
  });
  return (n) =>
    new Promise((done, fail) => {
      waiting = { n, done };
      socket.once('error', fail);
      feed();
    });
}

/** Connects to the VNC port and asks for the two screens. */
async function askForTwoScreens(port) {
  const socket = connect(port, '127.0.0.1');
  await new Promise((done, fail) => socket.once('connect', done).once('error', fail));
  const read = reader(socket);
  try {
    await read(12); // "RFB 003.008\n"
    socket.write('RFB 003.008\n');
    const count = (await read(1))[0];
    const types = [...(await read(count))];
    if (!types.includes(1)) throw new Error(`the VNC server offers no open access (${types})`);
    socket.write(Buffer.from([1]));
    if ((await read(4)).readUInt32BE(0) !== 0) throw new Error('the VNC server refused the connection');
    socket.write(Buffer.from([1])); // shared
    const init = await read(24);
    await read(init.readUInt32BE(20)); // the desktop's name
    // SetEncodings: raw, and the extended desktop size pseudo-encoding (-308).
    const encodings = Buffer.alloc(12);
    encodings.writeUInt8(2, 0);
    encodings.writeUInt16BE(2, 2);
    encodings.writeInt32BE(0, 4);
    encodings.writeInt32BE(-308, 8);
    socket.write(encodings);
    const screens = [MAIN_MONITOR, SECOND_MONITOR];
    const width = Math.max(...screens.map((s) => s.x + s.width));
    const height = Math.max(...screens.map((s) => s.y + s.height));
    const message = Buffer.alloc(8 + 16 * screens.length);
    message.writeUInt8(251, 0);
    message.writeUInt16BE(width, 2);
    message.writeUInt16BE(height, 4);
    message.writeUInt8(screens.length, 6);
    screens.forEach((s, i) => {
      const at = 8 + 16 * i;
      message.writeUInt32BE(i + 1, at);
      message.writeUInt16BE(s.x, at + 4);
      message.writeUInt16BE(s.y, at + 6);
      message.writeUInt16BE(s.width, at + 8);
      message.writeUInt16BE(s.height, at + 10);
      message.writeUInt32BE(0, at + 12);
    });
    socket.write(message);
    // Ask for an update: the server answers the new layout in it.
    const update = Buffer.alloc(10);
    update.writeUInt8(3, 0);
    update.writeUInt8(1, 1);
    update.writeUInt16BE(width, 6);
    update.writeUInt16BE(height, 8);
    socket.write(update);
    await read(4); // the update's header: the layout is in place
  } finally {
    socket.destroy();
  }
}

/**
 * Starts an X server that names its display on fd 3 (`-displayfd 3` among
 * `args`); gives {display, stop, log}. `log()` is what the server has said.
 */
export async function startDisplayServer(command, args) {
  const server = spawnReaped(command, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  server.stderr.on('data', (chunk) => {
    log += chunk;
  });
  const display = await new Promise((done, fail) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) done(`:${text.trim()}`);
    });
    server.once('exit', (code) => fail(new Error(`${command} ended (${code}): ${log.slice(-600)}`)));
  });
  const stop = () =>
    new Promise((done) => {
      if (server.exitCode !== null) return done();
      server.once('exit', done);
      server.kill('SIGTERM');
    });
  return { display, stop, log: () => log };
}

/**
 * Starts Xvnc with two monitors; gives {display, stop}. The caller checks the
 * monitors the application sees, which is what counts.
 */
export async function startTwoMonitorDisplay() {
  const port = await freePort();
  const { display, stop, log } = await startDisplayServer('Xvnc', [
    '-displayfd', '3', '-geometry', '2304x800', '-depth', '24', '-SecurityTypes', 'None', '-rfbport', String(port),
    '-localhost', '-nolisten', 'tcp', '-AcceptSetDesktopSize=1',
  ]);
  try {
    await askForTwoScreens(port);
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\n${log().slice(-600)}`);
  }
  return { display, stop };
}

/** Runs `step` with WebDriver on the window `handle`, then goes back to the window `main`. */
export async function onWindow(app, handle, main, step) {
  await app.session.call('POST', '/window', { handle });
  try {
    return await step(new Ui(app.session));
  } finally {
    await app.session.call('POST', '/window', { handle: main });
  }
}

/**
 * A harness on a display of two monitors (`twoMonitors` set), or on the usual
 * single screen where Xvnc is not installed, where the suite then says so.
 */
export async function startTwoMonitorHarness() {
  if (!hasXvnc()) return Harness.start();
  const screens = await startTwoMonitorDisplay();
  try {
    const h = await Harness.start({ display: screens.display, cleanups: [screens.stop] });
    h.twoMonitors = true;
    return h;
  } catch (error) {
    await screens.stop();
    throw error;
  }
}

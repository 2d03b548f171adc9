// Pieces the suites against the cloud stand-in share: the stand-in on port 80
// of a loopback address of its own (the shell lets the page reach only standard
// ports, and any 127.x.y.z is this machine), the server address and
// client id saved before the first start, and waiting for the application's
// frame past the start and download screens.
//
// In a private network namespace the web view counts itself offline unless
// the namespace has a default route; `ip route add default dev lo` after
// `ip link set lo up` gives it one without reaching anywhere.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { startCloudStandin } from '../../tools/cloud-standin/standin.mjs';
import { waitFor } from './harness.mjs';

/**
 * A loopback address no other walk of this run, nor of another run on this
 * machine, is likely to hold: 127.a.b.c with a, b, c from this process and a
 * counter, so two suites (or two runs side by side) never share port 80.
 */
let addressesGiven = 0;
export function ownLoopbackAddress() {
  addressesGiven += 1;
  const seed = (process.pid * 131 + addressesGiven * 7919 + Math.floor(Math.random() * 65_536)) >>> 0;
  return `127.${2 + (seed % 250)}.${(seed >>> 8) % 256}.${1 + (addressesGiven % 250)}`;
}

/**
 * The stand-in on port 80 of a loopback address of its own, with `address`, the
 * server address the page is given. A few addresses are tried; a stand-in that
 * cannot start at all throws, so the walk fails rather than skips.
 */
export async function startOwnStandin(options) {
  let lastError = null;
  for (let attempt = 0; attempt < 5; attempt++) {
    const host = ownLoopbackAddress();
    try {
      const standin = await startCloudStandin({ ...options, port: 80, host });
      return Object.assign(standin, { host, address: `http://${host}/api/v1` });
    } catch (error) {
      lastError = error;
    }
  }
  throw new Error(`the cloud stand-in could not listen on port 80 of any loopback address: ${lastError?.message ?? lastError}`);
}

/**
 * The settings a user saved on this computer (server address, client id), written
 * before the first start. The once-per-computer offer of a PIN lock was already
 * answered, so it does not cover the screens these suites walk.
 */
export function saveCloudSettings(h, settings) {
  const folder = join(h.dataHome, 'com.kavra.desktop');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'kavra-desktop-store.json'), JSON.stringify({ settings: { pinPrompted: true, ...settings } }), { mode: 0o600 });
}

/** Waits for the application's own frame (its sidebar), past the start and download screens. */
export const appShown = (app, what) =>
  waitFor(() => app.session.execute(`return document.querySelector('aside[aria-label="Sidebar"]') !== null`), {
    timeout: 60_000,
    what,
  });

/** The requests the stand-in received for this method and path. */
export const callsTo = (standin, method, path) =>
  standin.requests.filter((request) => request.method === method && request.path === path).length;

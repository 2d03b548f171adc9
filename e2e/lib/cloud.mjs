// Pieces the suites against the cloud stand-in share: the stand-in on port 80
// (the shell lets the page reach only standard ports), the server address and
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

export const STANDIN_ADDRESS = 'http://127.0.0.1/api/v1';

/** The stand-in on 127.0.0.1:80, or null when the port is taken or not allowed here. */
export async function standinOnPort80(options) {
  try {
    return await startCloudStandin({ ...options, port: 80, host: '127.0.0.1' });
  } catch {
    return null;
  }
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

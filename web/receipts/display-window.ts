// The customer display's window: open full screen on the other monitor while
// the customer screen is wanted and a second monitor is attached, closed
// otherwise. Opening, closing and syncing run one after another through one
// queue, so two checks started together never open two windows and a close
// is never overtaken by an open asked for before it.

import { loadShellService } from '../frame/shellServices';
import type { Monitor } from '../frame/shell/window';
import { hasShell } from '../frame/shell/transport';
import { CUSTOMER_WINDOW_LABEL } from './display-channel';

type WindowModule = typeof import('../frame/shell/window');
type WebviewModule = typeof import('../frame/shell/webviewWindow');

export const CUSTOMER_DISPLAY_TITLE = 'Customer display';
export const CUSTOMER_DISPLAY_HASH = '#/customer-display';
const SINGLE_SCREEN = { width: 1024, height: 600 };

let queue: Promise<unknown> = Promise.resolve();

function queued<T>(work: () => Promise<T>): Promise<T> {
  const run = queue.then(work, work);
  queue = run.catch(() => {});
  return run;
}

const windows = () => loadShellService<WindowModule>('window');
const webviews = () => loadShellService<WebviewModule>('webviewWindow');

/** Where the display goes: the first monitor that is not the till's own. */
export function displayTarget(monitors: readonly Monitor[], current: Monitor | null): Monitor | null {
  if (!current) return monitors[0] ?? null;
  return monitors.find((m) => m.position.x !== current.position.x || m.position.y !== current.position.y) ?? null;
}

/** The window's place: full screen on the target in logical pixels, else a window in the middle. */
export function displayWindowPlace(monitors: readonly Monitor[], current: Monitor | null) {
  const target = displayTarget(monitors, current);
  if (monitors.length > 1 && target) {
    const scale = target.scaleFactor > 0 ? target.scaleFactor : 1;
    return {
      x: target.position.x / scale,
      y: target.position.y / scale,
      width: target.size.width / scale,
      height: target.size.height / scale,
      fullscreen: true,
      decorations: false,
    };
  }
  return { ...SINGLE_SCREEN, center: true };
}

async function openInShell(): Promise<void> {
  const [{ WebviewWindow }, { availableMonitors, currentMonitor }] = await Promise.all([webviews(), windows()]);
  const existing = await WebviewWindow.getByLabel(CUSTOMER_WINDOW_LABEL);
  if (existing) {
    await existing.show();
    return;
  }
  const [monitors, current] = await Promise.all([availableMonitors(), currentMonitor().catch(() => null)]);
  const created = new WebviewWindow(CUSTOMER_WINDOW_LABEL, {
    ...displayWindowPlace(monitors, current),
    url: 'index.html',
    title: CUSTOMER_DISPLAY_TITLE,
    // The cashier keeps typing into the till.
    focus: false,
  });
  await new Promise<void>((resolve) => {
    void created.once('created', () => resolve());
    void created.once('error', () => resolve());
  });
}

async function closeInShell(): Promise<void> {
  const { WebviewWindow } = await webviews();
  const existing = await WebviewWindow.getByLabel(CUSTOMER_WINDOW_LABEL);
  if (existing) await existing.close();
}

// Outside the shell (development) the display is a browser window of our own.
let browserDisplay: Window | null = null;

function openInBrowser(): void {
  if (browserDisplay && !browserDisplay.closed) {
    browserDisplay.focus();
  } else {
    const address = `${window.location.pathname}${CUSTOMER_DISPLAY_HASH}`;
    browserDisplay = window.open(address, CUSTOMER_WINDOW_LABEL, 'width=1024,height=600');
  }
  window.focus();
}

/** Opens or shows the display window; resolves once it exists or its creation failed. */
export function openCustomerDisplay(): Promise<void> {
  if (!hasShell()) {
    openInBrowser();
    return Promise.resolve();
  }
  return queued(openInShell).catch(() => {});
}

/** Closes the display window if there is one. */
export function closeCustomerDisplay(): Promise<void> {
  if (!hasShell()) {
    browserDisplay?.close();
    browserDisplay = null;
    return Promise.resolve();
  }
  return queued(closeInShell).catch(() => {});
}

/**
 * Keeps the display window open exactly while it is wanted and more than one
 * monitor is attached. Only inside the shell; failures wait for the next check.
 */
export function syncCustomerDisplayWindow(wanted = true): Promise<void> {
  if (!hasShell()) return Promise.resolve();
  return queued(async () => {
    const [{ WebviewWindow }, { availableMonitors }] = await Promise.all([webviews(), windows()]);
    const [monitors, existing] = await Promise.all([availableMonitors(), WebviewWindow.getByLabel(CUSTOMER_WINDOW_LABEL)]);
    const want = wanted && monitors.length > 1;
    if (want && !existing) await openInShell();
    else if (!want && existing) await existing.close();
  }).catch(() => {});
}

// The channel between the till and the customer display. Inside the desktop
// shell: the shell's events between the windows "main" and "customer"; in a
// plain browser (development): a broadcast channel between tabs. Sending
// never fails and never retries: a lost record is made good by the next
// change, or by the display's hello when it starts.

import { loadShellService } from '../frame/shellServices';
import { hasShell } from '../frame/shell/transport';
import type { CustomerDisplayState } from './display-state';

export const CUSTOMER_WINDOW_LABEL = 'customer';
export const MAIN_WINDOW_LABEL = 'main';
export const CUSTOMER_DISPLAY_EVENT = 'kavra:customer-display';
export const CUSTOMER_DISPLAY_HELLO_EVENT = 'kavra:customer-display-hello';
export const CUSTOMER_DISPLAY_CHANNEL = 'kavra-customer-display';

type EventModule = typeof import('../frame/shell/event');
const events = () => loadShellService<EventModule>('event');

type ChannelMessage =
  | { type: typeof CUSTOMER_DISPLAY_EVENT; state: CustomerDisplayState }
  | { type: typeof CUSTOMER_DISPLAY_HELLO_EVENT };

// One channel for the page's life; null when the browser has none.
let channel: BroadcastChannel | null | undefined;

function browserChannel(): BroadcastChannel | null {
  if (channel === undefined) {
    try {
      channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(CUSTOMER_DISPLAY_CHANNEL) : null;
    } catch {
      channel = null;
    }
  }
  return channel;
}

function post(message: ChannelMessage): void {
  try {
    browserChannel()?.postMessage(message);
  } catch {
    // A closed channel loses this message; the next one brings the display up to date.
  }
}

function onChannel(type: ChannelMessage['type'], handler: (message: ChannelMessage) => void): () => void {
  const target = browserChannel();
  if (!target) return () => {};
  const listener = (event: MessageEvent) => {
    const data: unknown = event.data;
    if (typeof data === 'object' && data !== null && (data as { type?: unknown }).type === type) {
      handler(data as ChannelMessage);
    }
  };
  target.addEventListener('message', listener);
  return () => target.removeEventListener('message', listener);
}

/**
 * Listens for a shell event. The shell's listener arrives later; when the
 * registration is removed before then, it is removed as soon as it arrives.
 */
function onShellEvent(name: string, handler: (payload: unknown) => void, ready?: () => void): () => void {
  let removed = false;
  let unlisten: (() => void) | null = null;
  void events()
    .then((module) => module.listen(name, (event) => handler(event.payload)))
    .then((stop) => {
      if (removed) {
        safely(stop);
        return;
      }
      unlisten = stop;
      ready?.();
    })
    .catch(() => {});
  return () => {
    removed = true;
    if (unlisten) safely(unlisten);
    unlisten = null;
  };
}

function safely(stop: () => void): void {
  try {
    stop();
  } catch {
    // Removing a listener that the shell already forgot is no failure.
  }
}

/** Sends one record to the display. Never fails. */
export async function publishCustomerDisplay(state: CustomerDisplayState): Promise<void> {
  if (!hasShell()) {
    post({ type: CUSTOMER_DISPLAY_EVENT, state });
    return;
  }
  try {
    const module = await events();
    await module.emitTo(CUSTOMER_WINDOW_LABEL, CUSTOMER_DISPLAY_EVENT, state);
  } catch {
    // No display window, or the shell refused: this record is lost.
  }
}

/** Till side: calls back when the display asks for the state; returns the remover. */
export function onCustomerDisplayHello(callback: () => void): () => void {
  if (!hasShell()) return onChannel(CUSTOMER_DISPLAY_HELLO_EVENT, () => callback());
  return onShellEvent(CUSTOMER_DISPLAY_HELLO_EVENT, () => callback());
}

/** Display side: calls back with every record, says hello once, and returns the remover. */
export function subscribeCustomerDisplay(callback: (state: CustomerDisplayState) => void): () => void {
  if (!hasShell()) {
    const remove = onChannel(CUSTOMER_DISPLAY_EVENT, (message) => {
      if (message.type === CUSTOMER_DISPLAY_EVENT) callback(message.state);
    });
    post({ type: CUSTOMER_DISPLAY_HELLO_EVENT });
    return remove;
  }
  return onShellEvent(
    CUSTOMER_DISPLAY_EVENT,
    (payload) => callback(payload as CustomerDisplayState),
    () => {
      void events()
        .then((module) => module.emitTo(MAIN_WINDOW_LABEL, CUSTOMER_DISPLAY_HELLO_EVENT, null))
        .catch(() => {});
    },
  );
}

/** Drops the page's broadcast channel (tests). */
export function closeCustomerDisplayChannel(): void {
  channel?.close();
  channel = undefined;
}

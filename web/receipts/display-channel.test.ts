import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../frame/shell/testShell';
import {
  closeCustomerDisplayChannel,
  CUSTOMER_DISPLAY_CHANNEL,
  onCustomerDisplayHello,
  publishCustomerDisplay,
  subscribeCustomerDisplay,
} from './display-channel';
import { customerDisplayStore, idleDisplayState } from './display-state';
import { RECEIPT_DEFAULTS } from './settings';

const state = idleDisplayState(customerDisplayStore({ name: 'Shop' }, RECEIPT_DEFAULTS));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('inside the shell', () => {
  let shell: FakeShell | null = null;
  afterEach(() => {
    shell?.remove();
    shell = null;
  });

  function eventShell(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
    let next = 1;
    return installFakeShell({
      'plugin:event|listen': () => next++,
      'plugin:event|unlisten': () => null,
      'plugin:event|emit_to': () => null,
      ...overrides,
    });
  }

  it('sends a record to the display window only', async () => {
    shell = eventShell();
    await publishCustomerDisplay(state);
    expect(shell.calls).toEqual([
      { cmd: 'plugin:event|emit_to', args: { target: 'customer', event: 'kavra:customer-display', payload: state } },
    ]);
  });

  it('swallows a refused send', async () => {
    shell = eventShell({
      'plugin:event|emit_to': () => {
        throw 'The window does not exist';
      },
    });
    await expect(publishCustomerDisplay(state)).resolves.toBeUndefined();
  });

  it('display side: says hello to the till once listening, and receives records until removed', async () => {
    shell = eventShell();
    const got = vi.fn();
    const stop = subscribeCustomerDisplay(got);
    await settle();
    expect(shell.calls.map((c) => c.cmd)).toEqual(['plugin:event|listen', 'plugin:event|emit_to']);
    expect(shell.calls[0].args).toEqual({ event: 'kavra:customer-display' });
    expect(shell.calls[1].args).toEqual({ target: 'main', event: 'kavra:customer-display-hello', payload: null });
    shell.emit('kavra:customer-display', state);
    expect(got).toHaveBeenCalledWith(state);
    stop();
    shell.emit('kavra:customer-display', state);
    expect(got).toHaveBeenCalledTimes(1);
    await settle();
    expect(shell.calls.at(-1)).toEqual({ cmd: 'plugin:event|unlisten', args: { event: 'kavra:customer-display', eventId: 1 } });
  });

  it('till side: a registration removed before its listener arrived is removed once it does', async () => {
    shell = eventShell();
    const hello = vi.fn();
    const stop = onCustomerDisplayHello(hello);
    stop();
    await settle();
    shell.emit('kavra:customer-display-hello', null);
    expect(hello).not.toHaveBeenCalled();
    expect(shell.calls.map((c) => c.cmd)).toEqual(['plugin:event|listen', 'plugin:event|unlisten']);
  });

  it('till side: answers every hello', async () => {
    shell = eventShell();
    const hello = vi.fn();
    const stop = onCustomerDisplayHello(hello);
    await settle();
    shell.emit('kavra:customer-display-hello', null);
    shell.emit('kavra:customer-display-hello', null);
    expect(hello).toHaveBeenCalledTimes(2);
    stop();
  });
});

describe('outside the shell', () => {
  afterEach(() => closeCustomerDisplayChannel());

  /** The other tab: a channel of its own on the same name. */
  function otherTab() {
    const tab = new BroadcastChannel(CUSTOMER_DISPLAY_CHANNEL);
    const seen: unknown[] = [];
    tab.onmessage = (event) => seen.push(event.data);
    return { tab, seen };
  }

  const until = async (check: () => boolean) => {
    for (let i = 0; i < 50 && !check(); i += 1) await new Promise((resolve) => setTimeout(resolve, 5));
  };

  it('posts records and the hello as typed messages', async () => {
    const { tab, seen } = otherTab();
    await publishCustomerDisplay(state);
    const stop = subscribeCustomerDisplay(() => {});
    await until(() => seen.length === 2);
    expect(seen).toEqual([{ type: 'kavra:customer-display', state }, { type: 'kavra:customer-display-hello' }]);
    stop();
    tab.close();
  });

  it('acts only on messages of its own type', async () => {
    const { tab } = otherTab();
    const got = vi.fn();
    const hello = vi.fn();
    const stopDisplay = subscribeCustomerDisplay(got);
    const stopHello = onCustomerDisplayHello(hello);
    tab.postMessage({ type: 'something-else', state });
    tab.postMessage({ type: 'kavra:customer-display-hello' });
    tab.postMessage({ type: 'kavra:customer-display', state });
    await until(() => got.mock.calls.length > 0 && hello.mock.calls.length > 0);
    expect(got.mock.calls).toEqual([[state]]);
    expect(hello).toHaveBeenCalledTimes(1);
    stopDisplay();
    stopHello();
    tab.close();
  });
});

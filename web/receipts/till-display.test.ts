import { describe, expect, it, vi } from 'vitest';
import type { Cart } from '../till/cart';
import type { TillDisplayFeed } from '../till/extras';
import { toCustomerDisplayState, type CustomerDisplayState } from './display-state';
import { createTillDisplayLink, tillDisplayBank, tillDisplayInput } from './till-display';

const cart = (quantity = 2): Cart => ({
  lines: quantity > 0 ? [{ item: { id: 'rice', name: 'Rice', price: 1500 }, quantity }] : [],
  customer: { id: 'c1', name: 'Chidi Okafor' },
  discount: null,
});

const ACCOUNT = { account_number: '0123456789', account_name: 'Mama Put Ltd', bank_name: 'Wema Bank' };
const settings: { message: string; font: 'sans' | 'mono' } = { message: 'Come again', font: 'sans' };

function feed(over: Partial<TillDisplayFeed> = {}): TillDisplayFeed {
  return {
    taxConfig: null,
    cart: cart(),
    method: 'cash',
    tendered: null,
    reviewing: false,
    hasDeposit: false,
    latestKey: 'rice|',
    operatorName: 'Ngozi Eze',
    depositAccount: ACCOUNT,
    store: {
      name: 'Mama Put',
      logo: 'https://example.test/logo.png',
      address: { street: '12 Allen Ave', city: 'Ikeja' },
      phone: '0803',
    },
    at: '2026-12-14T09:05:00.000Z',
    done: null,
    waiting: null,
    ...over,
  };
}

const record = (over: Partial<TillDisplayFeed> = {}, s = settings) => toCustomerDisplayState(tillDisplayInput(feed(over), s));

describe('the till state as the display sees it', () => {
  it('takes the store block from the till and the receipt settings', () => {
    expect(record({}, { message: 'Open on Sundays', font: 'mono' }).store).toEqual({
      name: 'Mama Put',
      logo: 'https://example.test/logo.png',
      address: '12 Allen Ave, Ikeja',
      phone: '0803',
      foot: 'Open on Sundays',
      welcome: "Welcome. We're glad you're here.",
      mono: true,
    });
  });

  it.each([
    ['an account', ACCOUNT, { number: '0123456789', name: 'Mama Put Ltd', bank: 'Wema Bank' }],
    ['an account without name or bank', { account_number: '0123456789' }, { number: '0123456789', name: null, bank: null }],
    ['an account switched off', { ...ACCOUNT, configured: false }, null],
    ['no account number', { account_name: 'Mama Put Ltd' }, null],
    ['no reply yet', null, null],
  ])('reads the transfer account from %s', (_, reply, expected) => {
    expect(tillDisplayBank(reply)).toEqual(expected);
  });

  it('shows a paid-in transfer on the current sale as come in', () => {
    expect(record({ method: 'transfer', hasDeposit: true })).toMatchObject({
      stage: 'transfer',
      transferIn: true,
      bank: { number: '0123456789' },
    });
  });

  it('shows another sale waiting for a transfer while the till is empty, until it comes in', () => {
    const waiting = { cart: cart(1), matched: false };
    const empty = cart(0);
    expect(record({ cart: empty, waiting })).toMatchObject({ stage: 'transfer', total: 1500, transferIn: false, waiting: null });
    expect(record({ cart: empty, waiting: { ...waiting, matched: true } })).toMatchObject({ stage: 'transfer', transferIn: true });
    expect(record({ waiting }).waiting).toEqual({
      total: 1500,
      bank: { number: '0123456789', name: 'Mama Put Ltd', bank: 'Wema Bank' },
    });
  });

  it('turns the finished sale into the thank-you summary', () => {
    const sold = cart(2);
    const done = { cart: sold, customer: sold.customer, discount: null, method: 'cash' as const, tendered: null, taxConfig: null };
    expect(record({ cart: cart(0), done })).toMatchObject({
      stage: 'done',
      paidWith: 'cash',
      total: 3000,
      cashGiven: 3000,
      change: 0,
      customer: 'Chidi',
      servedBy: 'Ngozi Eze',
    });
  });
});

describe('the link to the display', () => {
  function link() {
    const sent: CustomerDisplayState[] = [];
    const hellos: Array<() => void> = [];
    const current = { ...settings };
    const display = createTillDisplayLink({
      send: (state) => sent.push(state),
      onHello: (callback) => {
        hellos.push(callback);
        return () => hellos.splice(hellos.indexOf(callback), 1);
      },
      settings: () => current,
    });
    return { display, sent, hellos, current };
  }

  it('sends a record only when it reads differently from the last one', () => {
    const { display, sent } = link();
    display.publish(feed());
    // A different till state that the customer sees the same way.
    display.publish(feed({ tendered: '  ' }));
    display.publish(feed({ latestKey: 'rice|', depositAccount: { ...ACCOUNT } }));
    expect(sent).toHaveLength(1);
    display.publish(feed({ tendered: '5000' }));
    expect(sent.map((s) => s.stage)).toEqual(['items', 'cash']);
  });

  it('sends the latest record again on hello, before the till is called back', () => {
    const { display, sent, hellos } = link();
    const listener = vi.fn(() => display.publish(feed({ reviewing: true })));
    display.onHello(listener);
    display.publish(feed({ reviewing: true }));
    hellos[0]();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(sent.map((s) => s.stage)).toEqual(['review', 'review']);
  });

  it('sends the idle view when the till closes, and the sale again if the same till listens once more', () => {
    const { display, sent } = link();
    const stop = display.onHello(() => undefined);
    display.publish(feed());
    stop();
    display.idle(feed().store);
    expect(sent.at(-1)).toMatchObject({ stage: 'idle', lines: [], store: { name: 'Mama Put', foot: 'Come again' } });
    display.onHello(() => undefined);
    expect(sent.map((s) => s.stage)).toEqual(['items', 'idle', 'items']);
  });

  it('redraws the store block when the receipt settings change, but not after the till closed', () => {
    const { display, sent, current } = link();
    display.publish(feed());
    current.message = 'Open on Sundays';
    display.refresh();
    expect(sent.at(-1)?.store.foot).toBe('Open on Sundays');
    display.idle(feed().store);
    current.message = 'Closed on Mondays';
    display.refresh();
    expect(sent.at(-1)).toMatchObject({ stage: 'idle', store: { foot: 'Open on Sundays' } });
  });
});

import { describe, expect, it } from 'vitest';
import type { TaxConfig } from '../engine/tax';
import type { Cart, CartLine } from '../till/cart';
import {
  CUSTOMER_DISPLAY_WELCOME,
  customerDisplayStore,
  doneDisplayState,
  idleDisplayState,
  toCustomerDisplayState,
  type TillDisplayInput,
} from './display-state';
import { RECEIPT_DEFAULTS } from './settings';

const vat = (included: boolean): TaxConfig => ({
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, active: true, position: 1 }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: 'std',
  prices_include_tax: included,
});

const line = (id: string, name: string, price: number, quantity: number, variant?: string): CartLine => ({
  item: { id, name, price, ...(variant ? { variant_sku: variant } : {}) },
  quantity,
});

const cart = (lines: CartLine[], over: Partial<Cart> = {}): Cart => ({ lines, customer: null, discount: null, ...over });

const store = customerDisplayStore(
  { name: ' Mama Put ', address: { street: '12 Allen Ave', city: 'Ikeja' }, phone_no: '0803', profile_photo_url: null },
  { ...RECEIPT_DEFAULTS, font: 'mono' },
);
const bank = { number: '0123456789', name: 'Mama Put Ltd', bank: 'Wema Bank' };
const AT = '2026-12-14T09:05:00.000Z';

function input(over: Partial<TillDisplayInput> = {}): TillDisplayInput {
  return {
    tax: null,
    draft: cart([line('p1', 'Rice', 1500, 2), line('p2', 'Shirt (Red)', 2500.5, 1, 'SH-R')]),
    method: 'cash',
    tendered: null,
    reviewing: false,
    transferIn: false,
    latestKey: 'p2|SH-R',
    servedBy: '  Ngozi  Eze ',
    bank,
    store,
    at: AT,
    done: null,
    waiting: null,
    ...over,
  };
}

describe('the store block and the idle record', () => {
  it('builds the store block from the profile and the receipt settings', () => {
    expect(store).toEqual({
      name: 'Mama Put',
      logo: null,
      address: '12 Allen Ave, Ikeja',
      phone: '0803',
      foot: RECEIPT_DEFAULTS.message,
      welcome: CUSTOMER_DISPLAY_WELCOME,
      mono: true,
    });
  });

  it('shows the idle record while the cart is empty and nothing waits', () => {
    const state = toCustomerDisplayState(input({ draft: cart([]) }));
    expect(state).toMatchObject({ stage: 'idle', store, lines: [], total: 0, count: 0, waiting: null, servedBy: '' });
    expect(idleDisplayState(store).transferIn).toBe(false);
  });
});

describe('a sale in progress', () => {
  it('lists the lines with their keys, totals and count, the cashier and customer by first name', () => {
    const state = toCustomerDisplayState(input({ draft: { ...input().draft, customer: { id: 'c', name: ' Bola  Ade' } } }));
    expect(state).toMatchObject({
      stage: 'items',
      latestKey: 'p2|SH-R',
      lines: [
        { key: 'p1|', name: 'Rice', qty: 2, price: 1500, amount: 3000 },
        { key: 'p2|SH-R', name: 'Shirt (Red)', qty: 1, price: 2500.5, amount: 2500.5 },
      ],
      subtotal: 5500.5,
      total: 5500.5,
      count: 3,
      servedBy: 'Ngozi',
      customer: 'Bola',
      at: AT,
      bank: null,
    });
  });

  it.each([
    ['no cash typed', { tendered: null }, { stage: 'items', cashGiven: null, change: null }],
    ['a blank text', { tendered: '  ', reviewing: true }, { stage: 'review', cashGiven: null }],
    ['"0"', { tendered: '0', reviewing: true }, { stage: 'review', cashGiven: null }],
    ['not enough cash', { tendered: '5,000' }, { stage: 'cash', cashGiven: 5000, change: null, latestKey: null }],
    ['enough cash', { tendered: '₦6,000' }, { stage: 'cash', cashGiven: 6000, change: 499.5 }],
    ['exact cash', { tendered: '5500.5' }, { stage: 'cash', cashGiven: 5500.5, change: 0 }],
    ['a card payment', { method: 'card', tendered: '9000' }, { stage: 'card', cashGiven: null, bank: null }],
    ['a transfer', { method: 'transfer', transferIn: true }, { stage: 'transfer', bank, transferIn: true, latestKey: null }],
  ])('stage with %s', (_, over, expected) => {
    expect(toCustomerDisplayState(input(over))).toMatchObject(expected);
  });

  it('keeps the transfer account and flag out of other stages', () => {
    expect(toCustomerDisplayState(input({ method: 'card', transferIn: true }))).toMatchObject({ bank: null, transferIn: false });
  });

  it('labels a percentage discount only', () => {
    const percent = toCustomerDisplayState(input({ draft: cart([line('p1', 'Rice', 1000, 2)], { discount: { mode: 'percent', value: 10 } }) }));
    expect(percent).toMatchObject({ subtotal: 2000, discount: 200, discountLabel: '10% off', total: 1800 });
    const amount = toCustomerDisplayState(input({ draft: cart([line('p1', 'Rice', 1000, 2)], { discount: { mode: 'amount', value: 150 } }) }));
    expect(amount).toMatchObject({ discount: 150, discountLabel: '', total: 1850 });
  });

  it('adds taxes on top to the total, and lists none when prices include them', () => {
    const draft = cart([line('p1', 'Rice', 1000, 2)], { discount: { mode: 'percent', value: 10 } });
    expect(toCustomerDisplayState(input({ draft, tax: vat(false) }))).toMatchObject({
      taxes: [{ label: 'VAT (7.5%)', amount: 135 }],
      total: 1935,
    });
    expect(toCustomerDisplayState(input({ draft, tax: vat(true) }))).toMatchObject({ taxes: [], total: 1800 });
  });
});

describe('a sale waiting for a transfer', () => {
  const other = { draft: cart([line('p9', 'Fan', 20000, 1)]), transferIn: false };

  it('shows the waiting sale itself when the current cart is empty', () => {
    const state = toCustomerDisplayState(input({ draft: cart([]), waiting: other }));
    expect(state).toMatchObject({ stage: 'transfer', total: 20000, bank, transferIn: false, waiting: null, latestKey: null });
    expect(state.lines.map((l) => l.name)).toEqual(['Fan']);
    const matched = toCustomerDisplayState(input({ draft: cart([]), waiting: { ...other, transferIn: true } }));
    expect(matched).toMatchObject({ stage: 'transfer', transferIn: true, waiting: null });
  });

  it('notes the waiting sale under a current transfer, and ignores one without lines', () => {
    const state = toCustomerDisplayState(input({ method: 'transfer', waiting: other, tax: vat(false) }));
    expect(state).toMatchObject({ stage: 'transfer', waiting: { total: 21500, bank } });
    expect(toCustomerDisplayState(input({ waiting: { draft: cart([]), transferIn: false } })).waiting).toBeNull();
  });
});

describe('a finished sale', () => {
  it('summarises cash without a typed amount as paid exactly', () => {
    const done = doneDisplayState(cart([line('p1', 'Rice', 1000, 2)], { customer: { id: '', name: 'Bola Ade' } }), 'cash', null, vat(false));
    expect(done).toMatchObject({ paidWith: 'cash', total: 2150, cashGiven: 2150, change: 0, customer: 'Bola', count: 2 });
  });

  it.each([
    ['cash with change', 'cash', 5000, { cashGiven: 5000, change: 3000 }],
    ['cash short (never a negative change)', 'cash', 1000, { cashGiven: 1000, change: 0 }],
    ['card', 'card', 5000, { paidWith: 'card', cashGiven: null, change: null }],
    ['an unknown method', 'voucher', null, { paidWith: null, cashGiven: null }],
  ])('%s', (_, method, tendered, expected) => {
    expect(doneDisplayState(cart([line('p1', 'Rice', 1000, 2)]), method, tendered, null)).toMatchObject(expected);
  });

  it('shows the done summary once the cart is empty, with the cashier named as given', () => {
    const done = doneDisplayState(cart([line('p1', 'Rice', 1000, 2)]), 'card', null, null);
    const state = toCustomerDisplayState(input({ draft: cart([]), done, servedBy: 'Ngozi Eze' }));
    expect(state).toMatchObject({ stage: 'done', total: 2000, paidWith: 'card', servedBy: 'Ngozi Eze', at: AT, store });
    // A new line on the cart replaces the summary.
    expect(toCustomerDisplayState(input({ done })).stage).toBe('items');
  });
});

describe('names on the display', () => {
  it('are on one line and within the bound, whatever an older record holds', () => {
    const long = `\u202e${'n'.repeat(10_000)}`;
    const state = toCustomerDisplayState(
      input({
        draft: cart([line('p1', `Zobo\r\n50cl`, 100, 1), line('p2', long, 100, 1)], { customer: { id: 'c', name: `${'a'.repeat(500)} Obi` } }),
        store: customerDisplayStore({ name: `Mama\nPut\u202e`, phone_no: null, profile_photo_url: null }, RECEIPT_DEFAULTS),
      }),
    );
    expect(state.lines.map((l) => l.name)).toEqual(['Zobo 50cl', `${'n'.repeat(119)}…`]);
    expect(state.store.name).toBe('Mama Put');
    expect(state.customer).toBe(`${'a'.repeat(119)}…`);
  });
});

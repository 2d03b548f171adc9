import { act, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CustomerDisplayState } from './display-state';

let deliver: ((state: CustomerDisplayState) => void) | null = null;
const unsubscribe = vi.fn();

vi.mock('./display-channel', async (original) => ({
  ...(await original<typeof import('./display-channel')>()),
  subscribeCustomerDisplay: (callback: (state: CustomerDisplayState) => void) => {
    deliver = callback;
    return unsubscribe;
  },
}));

// jsdom does not upgrade the rolling-number element on updates; draw the amount plainly.
vi.mock('@number-flow/react', () => ({
  default: ({ value, locales, format }: { value: number; locales: string; format: Intl.NumberFormatOptions }) => (
    <span>{new Intl.NumberFormat(locales, format).format(value)}</span>
  ),
}));

const { CustomerDisplay, groupAccountNumber, paperTotalSize } = await import('./CustomerDisplay');

const store = {
  name: 'Mama Put',
  logo: null,
  address: '12 Allen Ave, Ikeja',
  phone: '0803 123 4567',
  foot: 'Thank you for shopping with us',
  welcome: "Welcome. We're glad you're here.",
  mono: false,
};

function record(over: Partial<CustomerDisplayState> = {}): CustomerDisplayState {
  return {
    stage: 'review',
    store,
    lines: [
      { key: 'p1|', name: 'Rice', qty: 2, price: 1500, amount: 3000 },
      { key: 'p2|', name: 'Oil', qty: 1, price: 2500, amount: 2500 },
    ],
    latestKey: null,
    subtotal: 5500,
    discount: 0,
    discountLabel: '',
    taxes: [],
    total: 5500,
    count: 3,
    servedBy: 'Ngozi',
    customer: null,
    cashGiven: null,
    change: null,
    bank: null,
    transferIn: false,
    paidWith: null,
    at: '2026-12-14T09:05:00.000Z',
    waiting: null,
    ...over,
  };
}

function show(state: CustomerDisplayState) {
  act(() => deliver?.(state));
}

const paper = () => document.querySelector('[data-paper]') as HTMLElement;
const panelText = () => document.querySelector('[data-view]')?.textContent ?? '';

beforeEach(() => {
  deliver = null;
  render(<CustomerDisplay />);
});
afterEach(() => vi.restoreAllMocks());

describe('CustomerDisplay', () => {
  it('shows only its background before the till has sent anything, and names the window', () => {
    const root = document.querySelector('[data-customer-display]');
    expect(root).not.toBeNull();
    expect(root?.childElementCount).toBe(0);
    expect(document.title).toBe('Customer display');
  });

  it('shows the idle view with the built-in picture when the store has no logo', () => {
    show(record({ stage: 'idle', lines: [] }));
    expect(screen.getByRole('heading', { name: 'Mama Put' })).toBeInTheDocument();
    expect(screen.getByText("Welcome. We're glad you're here.")).toBeInTheDocument();
    expect(document.querySelector('[data-display-logo]')?.getAttribute('src')).toBe('/kavra.jpg');
    expect(screen.getByText('12 Allen Ave, Ikeja')).toBeInTheDocument();
    expect(document.querySelector('[data-view="idle"]')?.textContent).toContain('Pay by cash, transfer or card');
  });

  it('falls back to the built-in picture when the store logo fails to load', () => {
    show(record({ stage: 'idle', lines: [], store: { ...store, logo: 'https://img.example/logo.png' } }));
    const logo = document.querySelector('[data-display-logo]') as HTMLImageElement;
    expect(logo.getAttribute('src')).toBe('https://img.example/logo.png');
    act(() => {
      logo.dispatchEvent(new Event('error'));
    });
    expect(logo.getAttribute('src')).toBe('/kavra.jpg');
  });

  it('draws the receipt paper and the headline of a sale in progress', () => {
    show(record({ stage: 'items', latestKey: 'p2|', discount: 500, total: 5000 }));
    expect(within(paper()).getByText('Rice')).toBeInTheDocument();
    expect(within(paper()).getByText('Served by Ngozi')).toBeInTheDocument();
    // No totals on the paper while items are still being added.
    expect(within(paper()).queryByText('Total')).toBeNull();
    expect(panelText()).toContain('Total');
    expect(panelText()).toContain('3 items, ₦500 off');
  });

  it.each([
    ['review', {}, ["That's everything", 'To pay']],
    ['card', { stage: 'card' as const }, ['Pay on the card machine (POS)', 'Never tell anyone your PIN.']],
    ['transfer without an account', { stage: 'transfer' as const }, ['Pay by transfer', 'The cashier will give you the account']],
    ['a matched transfer', { stage: 'transfer' as const, transferIn: true }, ['Your transfer is in', 'The cashier is finishing your sale.']],
  ])('panel for %s', (_, over, texts) => {
    show(record(over));
    for (const text of texts) expect(panelText()).toContain(text);
  });

  it('shows the account card, grouping a 10-digit number', () => {
    show(record({ stage: 'transfer', bank: { number: '0123456789', name: 'Mama Put Ltd', bank: 'Wema Bank' } }));
    const card = document.querySelector('[data-account-card]') as HTMLElement;
    expect(card.textContent).toContain('Account number012 345 6789');
    expect(card.textContent).toContain('Mama Put Ltd');
    expect(card.textContent).toContain('Wema Bank');
  });

  it('shows cash given without a change panel when the cash is not enough', () => {
    show(record({ stage: 'cash', cashGiven: 5000, change: null }));
    expect(panelText()).toContain('Cash given');
    expect(document.querySelector('[data-change-panel]')).toBeNull();
    show(record({ stage: 'cash', cashGiven: 6000, change: 500 }));
    expect(document.querySelector('[data-change-panel]')?.textContent).toContain('₦500');
  });

  it('finishes a card sale with "Paid by card" on the paper and no change panel', () => {
    show(record({ stage: 'done', paidWith: 'card', customer: 'Bola' }));
    expect(screen.getByRole('heading', { name: 'Thank you, Bola' })).toBeInTheDocument();
    expect(within(paper()).getByText('Paid by card')).toBeInTheDocument();
    expect(within(paper()).getByText('Thank you for shopping with us')).toBeInTheDocument();
    expect(document.querySelector('[data-change-panel]')).toBeNull();
  });

  it('finishes an exactly paid cash sale with a change of 0 on the paper and no change panel', () => {
    show(record({ stage: 'done', paidWith: 'cash', cashGiven: 5500, change: 0 }));
    const rows = within(paper());
    expect(rows.getByText('Paid in cash').nextSibling?.textContent).toBe('₦5,500');
    expect(rows.getByText('Change').nextSibling?.textContent).toBe('₦0');
    expect(document.querySelector('[data-change-panel]')).toBeNull();
  });

  it('notes a sale waiting for a transfer', () => {
    show(record({ waiting: { total: 20000, bank: { number: '0123456789', bank: 'Wema Bank' } } }));
    expect(document.querySelector('[data-waiting]')?.textContent).toBe('Waiting for a transfer of ₦20,000 to 012 345 6789, Wema Bank');
  });

  it('leaves the background for a record it cannot draw, and draws the next one', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    show(record({ lines: null as unknown as CustomerDisplayState['lines'] }));
    expect(document.querySelector('[data-customer-display]')?.textContent).toBe('');
    show(record());
    expect(within(paper()).getByText('Rice')).toBeInTheDocument();
  });
});

describe('display texts', () => {
  it.each([
    ['0123456789', '012 345 6789'],
    ['01234567890', '01234567890'],
    ['012345678', '012345678'],
    ['01234abcde', '01234abcde'],
  ])('account number %s is shown as %s', (number, shown) => {
    expect(groupAccountNumber(number)).toBe(shown);
  });

  it('shrinks a long total on the paper', () => {
    expect(paperTotalSize('₦5,500')).toBe('min(1.5em, calc((100cqw - 2.8em) / 7.44))');
    expect(paperTotalSize('₦1,234,567,890.50')).toBe('min(1.5em, calc((100cqw - 2.8em) / 14.26))');
  });
});

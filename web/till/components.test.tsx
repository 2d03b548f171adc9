import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import type { TaxConfig } from '../engine/tax';

const customers = vi.hoisted(() => ({ list: vi.fn(), create: vi.fn() }));
vi.mock('../cloud/endpoints', () => ({ customersApi: customers }));

import { CustomerPicker, DiscountDialog, heldSaleTotal, HeldSalesDialog } from './dialogs';
import { Keypad } from './Keypad';
import { ClearDialog } from './parts';
import { TillHeader } from './TillHeader';
import { pickCartItem } from './cart';
import type { HeldCart } from './open-sales';

const harness = (ui: React.ReactNode, values: HarnessValues = {}) => render(<FrameHarness values={values}>{ui}</FrameHarness>);

describe('Keypad', () => {
  function Pad(props: { maxLength?: number; onOk?: (v: number) => void; onScan?: (c: string) => void; secret?: boolean; onOkText?: (t: string) => void }) {
    const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
    return (
      <>
        <button ref={setAnchor}>field</button>
        {anchor ? (
          <Keypad
            anchor={anchor}
            title="Quantity"
            start={3}
            maxLength={props.maxLength ?? 5}
            check={(v) => ({ ok: v >= 1 })}
            onOk={props.onOk}
            onCancel={() => undefined}
            onScan={props.onScan}
            secret={props.secret}
            checkText={props.secret ? (t) => ({ ok: t.length === 4 }) : undefined}
            onOkText={props.onOkText}
          />
        ) : null}
      </>
    );
  }
  const typeKeys = (keys: string) => {
    for (const key of keys) fireEvent.keyDown(window, { key });
  };

  it.each([
    ['4006381333931', 5, 'scan'],
    ['AB12', 9, 'scan'],
    ['12', 5, 'ok'],
    ['123456', 5, 'scan'],
  ])('a burst of %j then Enter on a %s-digit pad goes to %s', (keys, maxLength, where) => {
    const onOk = vi.fn();
    const onScan = vi.fn();
    render(<Pad maxLength={maxLength} onOk={onOk} onScan={onScan} />);
    typeKeys(keys);
    fireEvent.keyDown(window, { key: 'Enter' });
    if (where === 'scan') {
      expect(onScan).toHaveBeenCalledWith(keys);
      expect(onOk).not.toHaveBeenCalled();
    } else {
      expect(onOk).toHaveBeenCalledWith(12);
      expect(onScan).not.toHaveBeenCalled();
    }
  });

  it('refuses OK while the check fails, and shows the start value until a key is typed', () => {
    const onOk = vi.fn();
    render(<Pad onOk={onOk} />);
    const pad = screen.getByRole('dialog', { name: 'Quantity' });
    expect(pad).toHaveTextContent('3');
    fireEvent.keyDown(window, { key: '0' });
    expect(within(pad).getByRole('button', { name: 'OK' })).toBeDisabled();
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(onOk).not.toHaveBeenCalled();
  });

  it('keeps a PIN’s leading zero and shows dots', async () => {
    const onOkText = vi.fn();
    render(<Pad secret onOkText={onOkText} />);
    typeKeys('0427');
    expect(screen.getByText('••••')).toBeInTheDocument();
    expect(screen.getByText('4 digits typed')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(onOkText).toHaveBeenCalledWith('0427');
  });

  it('leaves no key-press timer behind once it closes', () => {
    vi.useFakeTimers();
    try {
      const { unmount } = render(<Pad />);
      typeKeys('12');
      expect(vi.getTimerCount()).toBeGreaterThan(0);
      unmount();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('CustomerPicker', () => {
  beforeEach(() => {
    customers.list.mockReset();
    customers.create.mockReset();
  });

  it('warns about a phone already on the list, normalised numbers compared, and creates nothing', async () => {
    const user = userEvent.setup();
    customers.list.mockImplementation(async ({ search_term }: { search_term?: string }) => ({
      customers: search_term === undefined || /\d/.test(search_term)
        ? [{ id: 'c1', name: 'Ada Obi', phone_no: '08031234567', email: null, address: 'Lagos' }]
        : [],
    }));
    const onSelect = vi.fn();
    harness(<CustomerPicker open onClose={() => undefined} onSelect={onSelect} canSave />);
    await user.type(screen.getByRole('searchbox', { name: 'Search customers' }), 'Chidi');
    await screen.findByText('No one with that name or number.');
    await user.click(screen.getByRole('button', { name: '+ New customer' }));
    expect(screen.getByLabelText('Name')).toHaveValue('Chidi');
    await user.type(screen.getByLabelText('Phone number (optional)'), '+234 803 123 4567');
    await user.click(screen.getByRole('button', { name: 'Use this customer' }));
    await screen.findByText(/Ada Obi already has this phone number\./);
    expect(customers.create).not.toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: 'Use Ada Obi' }));
    expect(onSelect).toHaveBeenCalledWith({ id: 'c1', name: 'Ada Obi', phone_no: '08031234567', email: null, address: 'Lagos' });
  });

  it('puts a new name on this receipt only for a role that may not add customers', async () => {
    const user = userEvent.setup();
    customers.list.mockResolvedValue({ customers: [] });
    const onSelect = vi.fn();
    harness(<CustomerPicker open onClose={() => undefined} onSelect={onSelect} canSave={false} />);
    await user.click(await screen.findByRole('button', { name: '+ New customer' }));
    expect(screen.getByText('Your role cannot add customers to the list, so this name goes on this receipt only.')).toBeInTheDocument();
    await user.type(screen.getByLabelText('Name'), '  Tunde ');
    await user.click(screen.getByRole('button', { name: 'Use this customer' }));
    expect(onSelect).toHaveBeenCalledWith({ id: '', name: 'Tunde', phone_no: null, email: null });
    expect(customers.create).not.toHaveBeenCalled();
  });

  it('creates a customer and keeps the form when that fails', async () => {
    const user = userEvent.setup();
    customers.list.mockResolvedValue({ customers: [] });
    customers.create.mockRejectedValueOnce(new Error('Enter the customer\'s name.'));
    customers.create.mockResolvedValueOnce({ id: 'n1', name: 'Kemi', phone_no: null, email: 'k@x.ng', address: { city: 'Abuja' } });
    const onSelect = vi.fn();
    harness(<CustomerPicker open onClose={() => undefined} onSelect={onSelect} canSave />);
    await user.click(await screen.findByRole('button', { name: '+ New customer' }));
    await user.type(screen.getByLabelText('Name'), 'Kemi');
    await user.type(screen.getByLabelText('Email (optional)'), 'k@x.ng');
    await user.click(screen.getByRole('button', { name: 'Use this customer' }));
    expect(await screen.findByRole('alert')).toHaveTextContent("Enter the customer's name.");
    await user.click(screen.getByRole('button', { name: 'Use this customer' }));
    await waitFor(() => expect(onSelect).toHaveBeenCalledWith({ id: 'n1', name: 'Kemi', phone_no: null, email: 'k@x.ng', address: null }));
    expect(customers.create).toHaveBeenLastCalledWith({ name: 'Kemi', email: 'k@x.ng' });
  });
});

describe('DiscountDialog', () => {
  it.each([
    ['percent', '100', 'A discount must be less than 100%.', null],
    ['percent', '12.5', null, 'Takes ₦250 off. The customer pays ₦1,750.'],
    ['amount', '500', null, 'Takes ₦500 off. The customer pays ₦1,500.'],
    ['amount', '2000', 'A discount must be less than the whole sale.', null],
  ])('%s %s on ₦2,000', async (mode, value, problem, takes) => {
    const user = userEvent.setup();
    const onApply = vi.fn();
    harness(<DiscountDialog open onClose={() => undefined} subtotal={2000} current={null} onApply={onApply} />);
    if (mode === 'amount') await user.click(screen.getByRole('button', { name: 'Naira amount (₦)' }));
    await user.type(screen.getByRole('textbox'), value);
    const apply = screen.getByRole('button', { name: 'Apply discount' });
    if (problem) {
      expect(screen.getByRole('alert')).toHaveTextContent(problem);
      expect(apply).toBeDisabled();
    } else {
      expect(screen.getByText(takes!)).toBeInTheDocument();
      await user.click(apply);
      expect(onApply).toHaveBeenCalledWith({ mode, value: Number(value) });
    }
  });
});

describe('HeldSalesDialog', () => {
  const held: HeldCart = {
    id: 'h1',
    heldAt: '2026-03-09T14:05:00',
    heldBy: 'Ada',
    draft: {
      lines: [
        { item: pickCartItem({ id: 'a', name: 'Soap', price: 100 }), quantity: 2 },
        { item: pickCartItem({ id: 'b', name: 'Rice', price: 50.5 }), quantity: 1 },
        { item: pickCartItem({ id: 'c', name: 'Oil', price: 10 }), quantity: 1 },
      ],
      customer: { id: '', name: 'Bola' },
      discount: { mode: 'amount', value: 10 },
    },
  };

  it('lists a held cart and confirms a delete', async () => {
    const user = userEvent.setup();
    const onDelete = vi.fn();
    harness(<HeldSalesDialog open onClose={() => undefined} held={[held]} onRecall={() => undefined} onDelete={onDelete} cartHasItems taxConfig={null} />);
    expect(screen.getByText('4 items · ₦260.50')).toBeInTheDocument();
    expect(screen.getByText('Bola · Soap, Rice and 1 more')).toBeInTheDocument();
    expect(screen.getByText('Held at 14:05 by Ada')).toBeInTheDocument();
    expect(screen.getByText('The sale on your screen will be put on hold when you bring one back.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Delete this held sale' }));
    await user.click(screen.getByRole('button', { name: 'Delete it' }));
    expect(onDelete).toHaveBeenCalledWith('h1');
  });

  it('totals a held cart as the plain sum when prices include tax, else as the amount due', () => {
    const onTop: TaxConfig = {
      taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 1000, active: true }],
      groups: [{ id: 'g', name: 'G', treatment: 'taxable', tax_ids: ['vat'] }],
      default_group_id: 'g',
      prices_include_tax: false,
    };
    expect(heldSaleTotal(held, null)).toBe(260.5);
    expect(heldSaleTotal(held, onTop)).toBe(250.5 + 25.05);
  });
});

describe('TillHeader', () => {
  const shiftBase = { active: true, user: { id: 'u1', name: 'Ada', role: 'cashier' } };

  it.each([
    [{ shift: null, sellBlock: 'Start your shift to sell. Count the cash in your drawer first.' }, 'Start your shift to sell. Count the cash in your drawer first.', true],
    [
      { shift: { id: 's', status: 'open', openedAt: '2026-03-09T08:00:00Z', openedBy: { id: 'u2', name: 'Bola' } }, sellBlock: "Bola's shift is open on this till. Ask them to end it, or ask a manager to close it." },
      "Bola's shift is open on this till.",
      false,
    ],
    [{ shift: null, sellBlock: null }, 'No shift open', true],
  ])('shows %#', (shift, text, startButton) => {
    harness(<TillHeader />, { entries: ['/pos'], shift: { ...shiftBase, ...shift } });
    const status = screen.getByRole('status', { name: 'Your shift' });
    expect(status).toHaveTextContent(text);
    expect(within(status).queryByRole('button', { name: 'Start shift' }) !== null).toBe(startButton);
  });

  it('shows an own shift with its cash in the drawer', () => {
    const openedAt = new Date(2026, 2, 9, 8, 5).toISOString();
    harness(<TillHeader />, {
      entries: ['/pos'],
      shift: { ...shiftBase, shift: { id: 's', status: 'open', openedAt, openedBy: { id: 'u1', name: 'Ada' }, expectedCash: 2550000 } },
    });
    expect(screen.getByRole('status', { name: 'Your shift' })).toHaveTextContent('Shift since 8:05 · ₦25,500 in the drawer');
    expect(screen.getByRole('button', { name: 'End shift' })).toBeInTheDocument();
  });

  it('switches between the till and my sales, and gives the Alt hint only on the till', async () => {
    const user = userEvent.setup();
    harness(<TillHeader />, { entries: ['/pos'] });
    expect(screen.getByRole('button', { name: 'Till' })).toHaveAttribute('aria-current', 'page');
    expect(screen.getByText('Press C, T or K with Alt held to pick how they pay')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'My sales' }));
    expect(screen.getByRole('button', { name: 'My sales' })).toHaveAttribute('aria-current', 'page');
    expect(screen.queryByText('Press C, T or K with Alt held to pick how they pay')).toBeNull();
  });
});

describe('ClearDialog', () => {
  it.each([
    [1, 'The 1 item comes off the sale.'],
    [3, 'All 3 items come off the sale.'],
  ])('words %i line(s) as one would say it', (lines, text) => {
    render(<ClearDialog open lines={lines} onKeep={() => undefined} onClear={() => undefined} />);
    expect(within(screen.getByRole('dialog', { name: 'Clear this sale?' })).getByText(`${text} Use "Hold" instead if you want to come back to it.`)).toBeInTheDocument();
  });
});

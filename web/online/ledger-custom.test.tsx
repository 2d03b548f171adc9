import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CustomOrdersScreen } from './CustomOrdersScreen';
import { gatherLedger, LedgerScreen } from './LedgerScreen';
import { ExportCancelled } from './paged-export';
import { cloud, json, queryOf, sentTo, show, useFakeCloud } from './test-kit';

useFakeCloud();
const dialog = () => screen.getByRole('dialog');

describe('ledger', () => {
  it('shows outflows as negative and red, and asks for the month by default', async () => {
    cloud.routes['GET /business-ledger/summary/slim'] = () => json({ money_in: 1000, business_expenses: 1200, withdrawals: 0 });
    cloud.routes['GET /business-ledger/audit-trail/slim'] = () =>
      json({ entries: [{ id: 'a', reference_type: 'refund', amount: 300, summary: 'Refund NGN 300', date: '2025-03-02' }], total: 1 });
    show(<LedgerScreen />);
    expect(await screen.findByText('−₦300')).toHaveStyle({ color: '#B42020' });
    expect(await screen.findByText('−₦200')).toBeInTheDocument();
    const query = queryOf(sentTo('GET /business-ledger/audit-trail/slim')[0]);
    expect(query.limit).toBe('20');
    expect(query.start_date).toMatch(/-01$/);
  });

  it('keeps paging while rows are dropped, until an empty page', async () => {
    const pages = [
      { entries: [{ label: 'Sale', amount: 5 }, { label: 'Sale' }], total: 4 },
      { entries: [{ label: 'Sale', amount: 6 }, { label: 'Sale' }], total: 4 },
      { entries: [], total: 4 },
    ];
    const fetchPage = vi.fn(async (page: number) => pages[page - 1]);
    const { lines } = await gatherLedger('lines', {}, fetchPage);
    expect(lines.map((l) => l.amount)).toEqual([5, 6]);
    expect(fetchPage).toHaveBeenCalledTimes(3);
  });

  it.each([
    ['lines', (id: string, n: number) => ({ id, label: 'Sale', amount: n })],
    ['accounts', (id: string, n: number) => ({ transaction_id: id, account_category: 'Cash', debit_amount: n, credit_amount: 0 })],
  ] as const)('in the %s view keeps a row the list pushed onto the next page once, and says the list moved', async (view, row) => {
    const pages = [
      { entries: [row('t1', 1), row('t2', 2)], total: 3 },
      { entries: [row('t2', 2), row('t3', 3)], total: 4 },
      { entries: [], total: 4 },
    ];
    const result = await gatherLedger(view, {}, async (page: number) => pages[page - 1]);
    const amounts = view === 'lines' ? result.lines.map((l) => l.amount) : result.entries.map((e) => e.debit);
    expect([amounts, result.moved]).toEqual([[1, 2, 3], true]);
    const steady = await gatherLedger(view, {}, async (page: number) => [{ entries: [row('t1', 1)], total: 2 }, { entries: [row('t2', 2)], total: 2 }][page - 1]);
    expect(steady.moved).toBe(false);
  });

  it('stops against a list that repeats its page, and when cancelled', async () => {
    const same = { entries: [{ id: 'a', label: 'Sale', amount: 5 }], total: 900 };
    const repeating = vi.fn(async () => same);
    expect((await gatherLedger('lines', {}, repeating)).lines).toHaveLength(1);
    expect(repeating).toHaveBeenCalledTimes(2);

    const controller = new AbortController();
    const progress: number[] = [];
    const growing = vi.fn(async (page: number) => {
      if (page === 4) controller.abort();
      return { entries: [{ id: `e${page}`, reference_type: 'sale', amount: page }], total: 900 };
    });
    await expect(
      gatherLedger('accounts', {}, growing, { signal: controller.signal, onProgress: (p) => progress.push(p.count) }),
    ).rejects.toBeInstanceOf(ExportCancelled);
    expect(growing).toHaveBeenCalledTimes(4);
    expect(progress).toEqual([1, 2, 3]);
  });

  it('records an expense only with a valid amount and a description', async () => {
    cloud.routes['POST /business-ledger/expenses'] = () => json({});
    show(<LedgerScreen />);
    await userEvent.click(screen.getByRole('button', { name: /Add an expense/ }));
    const add = within(dialog()).getByRole('button', { name: 'Add expense' });
    await userEvent.type(within(dialog()).getByLabelText('Amount (₦)'), '1500.505');
    expect(within(dialog()).getByText('Type an amount like 1500 or 1500.50.')).toBeInTheDocument();
    expect(add).toBeDisabled();
    await userEvent.clear(within(dialog()).getByLabelText('Amount (₦)'));
    await userEvent.type(within(dialog()).getByLabelText('Amount (₦)'), '1,500.50');
    await userEvent.type(within(dialog()).getByLabelText('What was it?'), 'ok');
    await userEvent.click(add);
    expect(within(dialog()).getByText('Say what it was, in a few words.')).toBeInTheDocument();
    await userEvent.type(within(dialog()).getByLabelText('What was it?'), 'a');
    await userEvent.click(add);
    expect(await screen.findByText('Expense of ₦1,500.50 added.')).toBeInTheDocument();
    expect(sentTo('POST /business-ledger/expenses')[0].body).toEqual({
      amount: 1500.5,
      description: 'oka',
      expense_type: 'manual',
      expense_category: 'operations',
    });
  });
});

describe('custom orders', () => {
  it('adds a request with its quantity in the description and offers only the other statuses', async () => {
    cloud.routes['GET /custom-orders/'] = () =>
      json({ data: [{ id: 'c1', reference: 'CO-1', name: 'Bisi', status: 'settled', description: 'Cake', created_at: '2025-03-01' }], total: 1 });
    cloud.routes['POST /custom-orders/'] = () => json({ id: 'c2', reference: 'CO-2' });
    show(<CustomOrdersScreen />);
    await userEvent.click(await screen.findByText('CO-1'));
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Update status' }));
    const radios = within(screen.getByRole('radiogroup', { name: 'New status' })).getAllByRole('radio');
    expect(radios.map((r) => r.textContent)).toEqual(['Pending', 'Reviewing', 'Archived']);
    await userEvent.keyboard('{Escape}');
    await userEvent.keyboard('{Escape}');

    await userEvent.click(screen.getByRole('button', { name: /New request/ }));
    const add = within(dialog()).getByRole('button', { name: 'Add request' });
    await userEvent.type(within(dialog()).getByLabelText('Name'), 'Tunde');
    await userEvent.type(within(dialog()).getByLabelText('Phone'), '08031234567');
    expect(add).toBeDisabled();
    await userEvent.type(within(dialog()).getByLabelText('What they want'), 'Agbada  ');
    await userEvent.clear(within(dialog()).getByLabelText('How many'));
    await userEvent.type(within(dialog()).getByLabelText('How many'), '3');
    await userEvent.click(add);
    expect(await screen.findByText('Request added')).toBeInTheDocument();
    expect(sentTo('POST /custom-orders/')[0].body).toEqual({
      name: 'Tunde',
      phone_no: '08031234567',
      email: null,
      description: 'Agbada\n\nQuantity: 3',
    });
  });
  it('changes an invoice line with the number keypad, never below 1', async () => {
    cloud.routes['GET /custom-orders/'] = () =>
      json({
        data: [{ id: 'c1', reference: 'CO-1', name: 'Bisi', email: 'bisi@example.com', status: 'pending', description: 'Cake', item_id: 'p1', created_at: '2025-03-01' }],
        total: 1,
      });
    cloud.routes['GET /inventory/p1'] = () => json({ id: 'p1', name: 'Chocolate cake', price: 2500 });
    cloud.routes['POST /custom-orders/c1/invoice'] = () => json({});
    show(<CustomOrdersScreen />);
    await userEvent.click(await screen.findByText('CO-1'));
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Send invoice' }));
    await userEvent.click(await screen.findByRole('button', { name: 'How many Chocolate cake: 1. Change it' }));
    const keypad = screen.getByRole('dialog', { name: 'Chocolate cake: how many' });
    await userEvent.click(within(keypad).getByRole('button', { name: 'Clear' }));
    expect(within(keypad).getByRole('alert')).toHaveTextContent('At least 1');
    expect(within(keypad).getByRole('button', { name: 'OK' })).toBeDisabled();
    await userEvent.click(within(keypad).getByRole('button', { name: '3' }));
    await userEvent.click(within(keypad).getByRole('button', { name: 'OK' }));
    expect(screen.queryByRole('dialog', { name: 'Chocolate cake: how many' })).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'How many Chocolate cake: 3. Change it' }));
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Chocolate cake: how many' })).not.toBeInTheDocument();
    const invoice = screen.getByRole('dialog', { name: 'Send invoice' });
    await userEvent.click(within(invoice).getByRole('button', { name: 'Send invoice' }));
    expect(await screen.findByText('Invoice sent to bisi@example.com')).toBeInTheDocument();
    expect(sentTo('POST /custom-orders/c1/invoice')[0].body).toMatchObject({ items: [{ item_id: 'p1', name: 'Chocolate cake', quantity: 3 }] });
  });
});

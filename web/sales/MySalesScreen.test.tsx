import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OfflineUnavailableError } from '../cloud/connectivity';
import type { HarnessValues } from '../frame/contracts/FrameHarness';
import type { OpenShift } from '../frame/contracts/shift';
import { MySalesScreen } from './MySalesScreen';
import { ReceiptToolsContext } from './receipt-tools';
import { installFakeStore, removeFakeStore, renderWith, sale } from './test-kit';

afterEach(removeFakeStore);

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' as const };
const yesterdayEvening = () => {
  const d = new Date();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1, 19, 30);
};
const shiftOf = (id: string, openedAt = yesterdayEvening()): OpenShift => ({
  id: 's1',
  status: 'open',
  openedAt: openedAt.toISOString(),
  openedBy: { id, name: id === 'u1' ? 'Ada' : 'Bisi' },
});

function values(shift: Partial<HarnessValues['shift']> = {}): HarnessValues {
  return {
    entries: ['/my-sales'],
    operator: { operator: ADA, can: () => true },
    shift: { active: true, user: ADA, shift: shiftOf('u1'), ...shift },
  };
}

function show(v: HarnessValues = values(), print = vi.fn(async () => true)) {
  renderWith(
    <ReceiptToolsContext.Provider value={{ print, save: vi.fn() }}>
      <MySalesScreen />
    </ReceiptToolsContext.Provider>,
    v,
  );
  return print;
}

const now = () => new Date().toISOString();

describe('My sales', () => {
  it.each([
    ['no shift is open', null, true],
    ["someone else's shift is open", shiftOf('u2'), false],
  ])('is blocked when %s', async (_name, shift, startButton) => {
    const store = installFakeStore();
    const requestStart = vi.fn();
    show(values({ shift, requestStart }));
    // The till header has its own shift button; this is the one of the blocked view.
    const view = within(screen.getByText('Start a shift to see your sales').parentElement!);
    expect(view.queryByRole('button', { name: 'Start shift' }) !== null).toBe(startButton);
    if (startButton) {
      await userEvent.setup().click(view.getByRole('button', { name: 'Start shift' }));
      expect(requestStart).toHaveBeenCalled();
    }
    expect(store.find).not.toHaveBeenCalled();
  });

  it('lists the own shift from its opening time, adding up the sale totals', async () => {
    const store = installFakeStore();
    const opened = yesterdayEvening();
    store.find.mockResolvedValue({
      sales: [
        sale({ id: 'a', total: 12, created_at: now() }),
        // Returned in full, yet its total still counts in the figure.
        sale({ id: 'b', total: 18, status: 'refunded', return_state: 'full', net_total: 0, created_at: now() }),
      ],
      total: 2,
    });
    show(values({ shift: shiftOf('u1', opened) }));
    expect(await screen.findByText(/2 sales ·/)).toHaveTextContent('2 sales · ₦30');
    expect(store.find).toHaveBeenCalledWith({ from: opened.toISOString(), operator: 'Ada' }, { limit: 200, offset: 0 });
  });

  it('lists today without shifts, with the day’s empty text', async () => {
    const store = installFakeStore();
    show(values({ active: false, shift: null }));
    expect(await screen.findByText('No sales yet today. Each sale you complete shows here.')).toBeInTheDocument();
    const from = new Date(String(store.find.mock.calls[0][0].from));
    expect([from.getHours(), from.getMinutes(), from.getDate()]).toEqual([0, 0, new Date().getDate()]);
    expect(screen.getByText(/0 sales/)).toBeInTheDocument();
  });

  it('falls back to the newest sales where the local ones cannot be read, keeping only this person’s since the start', async () => {
    const store = installFakeStore();
    store.find.mockRejectedValue(new OfflineUnavailableError('The Sales screen reads the sales kept on this computer, which are not available here.'));
    const before = new Date(yesterdayEvening().getTime() - 60_000).toISOString();
    store.list.mockResolvedValue({
      total_items: 4,
      total_revenue: 0,
      sales: [
        sale({ id: 'mine', operator: { id: 'x', name: 'ADA' }, customer_info: { name: 'Mine' }, created_at: now() }),
        sale({ id: 'nobody', operator: null, customer_info: { name: 'Unnamed' }, created_at: now() }),
        sale({ id: 'theirs', operator: { id: 'y', name: 'Bisi' }, customer_info: { name: 'Theirs' }, created_at: now() }),
        sale({ id: 'old', customer_info: { name: 'Old' }, created_at: before }),
      ],
    });
    show();
    expect(await screen.findByText('Mine')).toBeInTheDocument();
    expect(screen.getByText('Unnamed')).toBeInTheDocument();
    expect(screen.queryByText('Theirs')).not.toBeInTheDocument();
    expect(screen.queryByText('Old')).not.toBeInTheDocument();
    expect(store.list).toHaveBeenCalledWith({ page_size: 100 });
  });

  it('shows the load error for any other failure', async () => {
    const store = installFakeStore();
    store.find.mockRejectedValue(new Error('disk I/O error'));
    show();
    expect(await screen.findByText('Could not load your sales')).toBeInTheDocument();
  });

  it('shows the status column for every row once any sale has a return', async () => {
    const store = installFakeStore();
    store.find.mockResolvedValue({
      sales: [
        sale({ id: 'a', customer_info: null, created_at: now() }),
        sale({ id: 'b', payment: { ...sale().payment, method: 'wallet' }, status: 'refunded', return_state: 'partial', created_at: now() }),
      ],
      total: 2,
    });
    show();
    await screen.findByText('Walk-in customer');
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Time', 'Customer', 'Items', 'Paid by', 'Status', 'Amount']);
    const [, first, second] = within(table).getAllByRole('row');
    expect(within(first).getAllByRole('cell')[4]).toBeEmptyDOMElement();
    expect(within(second).getAllByRole('cell')[4]).toHaveTextContent('Partly returned');
    expect(within(second).getAllByRole('cell')[3]).toHaveTextContent('Paid');
  });

  it('shows the chosen receipt, prints it with Ctrl+P, and leaves the key to an open dialog', async () => {
    const store = installFakeStore();
    store.find.mockResolvedValue({ sales: [sale({ created_at: now() })], total: 1 });
    const user = userEvent.setup();
    const print = show();
    expect(await screen.findByText('No sale picked')).toBeInTheDocument();

    // With nothing chosen the shortcut is swallowed.
    const idle = fireEvent.keyDown(window, { key: 'p', code: 'KeyP', ctrlKey: true });
    expect(idle).toBe(false);
    expect(print).not.toHaveBeenCalled();

    await user.click(screen.getByText('Bola'));
    expect(within(screen.getByRole('complementary', { name: 'Receipt' })).getAllByText(/R-0001/).length).toBeGreaterThan(0);
    fireEvent.keyDown(window, { key: 'p', code: 'KeyP', ctrlKey: true });
    expect(print).toHaveBeenCalledTimes(1);
    expect(print.mock.calls[0]).toEqual([expect.any(HTMLElement), 'Receipt R-0001']);
    // Shift or Alt with it is some other shortcut.
    fireEvent.keyDown(window, { key: 'P', code: 'KeyP', ctrlKey: true, shiftKey: true });
    expect(print).toHaveBeenCalledTimes(1);

    await user.click(screen.getByRole('button', { name: 'More' }));
    await user.click(screen.getByRole('menuitem', { name: 'Take goods back' }));
    expect(screen.getByRole('dialog', { name: 'Take goods back' })).toBeInTheDocument();
    const inDialog = fireEvent.keyDown(window, { key: 'p', code: 'KeyP', ctrlKey: true });
    expect(inDialog).toBe(true);
    expect(print).toHaveBeenCalledTimes(1);
  });

  it('warns about a chosen sale Kavra would not accept, in a linked store', async () => {
    const store = installFakeStore();
    store.find.mockResolvedValue({ sales: [sale({ created_at: now(), sync_state: 'attention' })], total: 1 });
    const user = userEvent.setup();
    show();
    await user.click(await screen.findByText('Bola'));
    await waitFor(() => expect(screen.getByText(/Kavra could not accept this sale/)).toBeInTheDocument());
  });
});

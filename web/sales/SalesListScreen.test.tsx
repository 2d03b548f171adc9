import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dismissToasts, toasts } from '../access/screens/test-kit';
import { routerProbe, type HarnessValues } from '../frame/contracts/FrameHarness';
import type { SaleView } from '../store-api/types';
import { exportSalesList, NOTHING_TO_EXPORT } from './export';
import { SalesListScreen } from './SalesListScreen';
import { EMPTY_FACETS, insight, installFakeStore, removeFakeStore, renderWith, sale } from './test-kit';

beforeEach(() => window.localStorage.clear());
afterEach(() => {
  removeFakeStore();
  dismissToasts();
});

const OWNER = { id: 'u1', name: 'Ada', role: 'owner' as const };

function show(values: HarnessValues = {}) {
  renderWith(<SalesListScreen />, { entries: ['/sales'], operator: { operator: OWNER, can: () => true }, ...values });
}

const manySales = (n: number, from = 0): SaleView[] =>
  Array.from({ length: n }, (_, i) => sale({ id: `s${from + i}`, reference: `R-${from + i}` }));

describe('the Sales screen', () => {
  it('opens the payments to confirm from the address, then leaves the address clean', async () => {
    const store = installFakeStore();
    store.find.mockResolvedValue({
      sales: [sale({ payment: { ...sale().payment, method: 'transfer', reference: null }, payment_unverified: true })],
      total: 1,
    });
    show({ entries: ['/sales?view=unconfirmed'], operator: { operator: OWNER, can: (p: string) => p !== 'sales:update' } });
    expect(await screen.findByRole('heading', { name: 'Payments to confirm' })).toBeInTheDocument();
    await waitFor(() => expect(routerProbe.path).toBe('/sales'));
    expect(store.find).toHaveBeenCalledWith({ status: 'unconfirmed' }, { limit: 15, offset: 0 });
    expect(screen.getByText('Ask a manager or the owner to mark payments as received.')).toBeInTheDocument();
    const row = within(screen.getByRole('table')).getAllByRole('row')[1];
    expect(within(row).getAllByRole('cell')[4]).toHaveTextContent('—');
    await userEvent.setup().click(screen.getByRole('button', { name: 'All sales' }));
    expect(screen.getByRole('heading', { name: 'Sales' })).toBeInTheDocument();
  });

  it('narrows the list by status and search while the summary keeps every sale of the period', async () => {
    const store = installFakeStore();
    const user = userEvent.setup();
    show();
    await waitFor(() => expect(store.insight).toHaveBeenCalled());
    await user.click(screen.getByRole('button', { name: 'Status' }));
    await user.click(screen.getByRole('menuitemradio', { name: 'Returned' }));
    await user.type(screen.getByRole('searchbox', { name: 'Search sales' }), 'Bola');

    await waitFor(() => expect(store.find).toHaveBeenLastCalledWith(expect.objectContaining({ status: 'returned', search: 'Bola' }), { limit: 15, offset: 0 }));
    for (const [query] of store.insight.mock.calls) {
      expect(query).not.toHaveProperty('status');
      expect(query).not.toHaveProperty('search');
    }
    expect(await screen.findByText('No sales match')).toBeInTheDocument();
  });

  it('goes back to the first page when the period changes', async () => {
    const store = installFakeStore();
    store.find.mockImplementation(async (_q, page) => ({ sales: manySales(15, page?.offset ?? 0), total: 50 }));
    const user = userEvent.setup();
    show();
    await screen.findByText('#R-0');
    await user.click(screen.getByRole('button', { name: /next/i }));
    await screen.findByText('#R-15');
    await user.click(screen.getByRole('button', { name: /next/i }));
    await screen.findByText('#R-30');
    await user.click(screen.getByRole('button', { name: /Period: This month/ }));
    await user.click(screen.getByRole('button', { name: 'Today' }));
    await waitFor(() => expect(store.find).toHaveBeenLastCalledWith(expect.anything(), { limit: 15, offset: 0 }));
    expect(await screen.findByText('#R-0')).toBeInTheDocument();
  });

  it('shows the summary against the period before', async () => {
    const store = installFakeStore();
    store.insight.mockResolvedValueOnce(insight(11_500_00, { completed: { count: 2, total: 11_500_00, discount: 500_00, units: 7 } }));
    store.netRevenue.mockResolvedValueOnce(10_000_00);
    show();
    const card = await screen.findByRole('region', { name: 'Sales numbers, compared with last month' });
    await waitFor(() => expect(card).toHaveTextContent('₦11,500'));
    expect(card).toHaveTextContent('up 15% vs last month');
    expect([...card.querySelectorAll('dd')].map((dd) => dd.textContent)).toEqual(['2', '₦5,750', '7']);
    expect(card).toHaveTextContent('Discounts ₦500');
  });

  it('does not compare a period this computer keeps too little history for', async () => {
    const store = installFakeStore();
    store.facets.mockResolvedValue({ ...EMPTY_FACETS, coverage: { oldest: null, historyDays: 1, synced: true } });
    const user = userEvent.setup();
    show();
    await user.click(await screen.findByRole('button', { name: /Period: This month/ }));
    await user.click(screen.getByRole('button', { name: 'Last month' }));
    expect(await screen.findByRole('img', { name: 'These numbers may be incomplete' })).toBeInTheDocument();
    // The month before last month is never asked for.
    const today = new Date();
    const monthBefore = new Date(today.getFullYear(), today.getMonth() - 2, 1).toISOString();
    const lastMonth = new Date(today.getFullYear(), today.getMonth() - 1, 1).toISOString();
    const asked = () => [...store.insight.mock.calls, ...store.netRevenue.mock.calls].map(([q]) => q?.from);
    await waitFor(() => expect(asked()).toContain(lastMonth));
    expect(asked()).not.toContain(monthBefore);
    expect(screen.queryByText(/vs the month before/)).not.toBeInTheDocument();
  });

  it('shows the load error when the list cannot be read', async () => {
    const store = installFakeStore();
    store.find.mockRejectedValue(new Error('disk I/O error'));
    show();
    expect(await screen.findByText('Could not load sales')).toBeInTheDocument();
  });

  it('exports every matching sale into one file, a page of 500 at a time', async () => {
    const store = installFakeStore();
    store.find.mockImplementation(async (_q, page) => {
      const offset = page?.offset ?? 0;
      if ((page?.limit ?? 0) === 15) return { sales: manySales(1), total: 1234 };
      return { sales: manySales(Math.min(500, 1234 - offset), offset), total: 1234 };
    });
    const saveFileText = vi.fn(async () => '/home/ada/sales.csv');
    const user = userEvent.setup();
    show({ desktop: { native: { appInfo: vi.fn(), saveFileText } } });
    await user.click(await screen.findByRole('button', { name: 'Export' }));
    await waitFor(() => expect(toasts()).toContain('Saved 1234 sales: /home/ada/sales.csv'));
    const exportPages = store.find.mock.calls.filter(([, page]) => page?.limit === 500).map(([, page]) => page?.offset);
    expect(exportPages).toEqual([0, 500, 1000]);
    const [name, text, extension] = saveFileText.mock.calls[0] as unknown as [string, string, string];
    expect(name).toMatch(/^kavra-sales-\d{4}-\d{2}-01-to-\d{4}-\d{2}-\d{2}\.csv$/);
    expect(extension).toBe('csv');
    expect(text.trimEnd().split('\r\n')).toHaveLength(1235);
  });

  it('exports nothing from an empty list', async () => {
    installFakeStore();
    const saveFileText = vi.fn();
    const user = userEvent.setup();
    show({ desktop: { native: { appInfo: vi.fn(), saveFileText } } });
    await user.click(await screen.findByRole('button', { name: 'Export' }));
    await waitFor(() => expect(toasts()).toContain(NOTHING_TO_EXPORT));
    expect(saveFileText).not.toHaveBeenCalled();
  });

  it.each([
    ['an offline store', 'offline', ['Partly returned', 'Returned'], false],
    ['a linked store', 'linked', ['Partly returned', 'Returned', 'Waiting to be sent', 'Needs review'], true],
  ] as const)('offers %s its statuses and columns', async (_name, mode, statuses, syncColumn) => {
    installFakeStore();
    const user = userEvent.setup();
    show({ desktop: { mode, can: () => true } });
    await user.click(await screen.findByRole('button', { name: 'Status' }));
    expect(screen.getAllByRole('menuitemradio').map((r) => r.textContent)).toEqual(['All statuses', ...statuses]);
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: 'Columns' }));
    expect(screen.queryByRole('menuitemcheckbox', { name: 'Sent to Kavra' }) !== null).toBe(syncColumn);
  });

  it('keeps the chosen columns for the person', async () => {
    const store = installFakeStore();
    store.find.mockResolvedValue({ sales: [sale({ operator: { id: 'u9', name: 'Bisi' } })], total: 1 });
    const user = userEvent.setup();
    show();
    await screen.findByText('#R-0001');
    await user.click(screen.getByRole('button', { name: 'Columns' }));
    await user.click(screen.getByRole('menuitemcheckbox', { name: 'Sold by' }));
    expect(window.localStorage.getItem('kavra.sales.columns.u1')).toBe('["soldBy"]');
    expect(within(screen.getByRole('table')).getByRole('columnheader', { name: 'Sold by' })).toBeInTheDocument();
    expect(screen.getByText('Bisi')).toBeInTheDocument();
  });

  it('shows the chosen sale in the side panel and steps through the page', async () => {
    const store = installFakeStore();
    const rows = [sale({ id: 'a', reference: 'A-1' }), sale({ id: 'b', reference: 'B-2' })];
    store.find.mockResolvedValue({ sales: rows, total: 2 });
    store.get.mockImplementation(async (id) => rows.find((r) => r.id === id)!);
    const user = userEvent.setup();
    show();
    await user.click(await screen.findByText('#A-1'));
    expect(await screen.findByText('Sale #A-1')).toBeInTheDocument();
    expect(routerProbe.path).toBe('/sales?sale=a');
    expect(screen.getByRole('button', { name: 'Sale above (↑)' })).toBeDisabled();
    await user.click(screen.getByRole('button', { name: 'Sale below (↓)' }));
    expect(await screen.findByText('Sale #B-2')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Sale below (↓)' })).toBeDisabled();
    await user.click(screen.getByRole('button', { name: 'Open as a page' }));
    expect(routerProbe.path).toBe('/sales/b');
  });
});

describe('exportSalesList', () => {
  const range = { from: new Date(2026, 2, 1), to: new Date(2026, 3, 1) };
  const deps = (patch: Partial<Parameters<typeof exportSalesList>[0]> = {}) => {
    const download = vi.fn<(text: string, name: string) => void>();
    const toast = { success: vi.fn<(m: string) => void>(), error: vi.fn<(m: string) => void>() };
    return { find: vi.fn(async () => ({ sales: [sale()] })), saveFileText: vi.fn(async () => '/tmp/x.csv'), ...patch, download, toast };
  };

  it.each([
    ['the save dialog fails: downloads instead', { saveFileText: vi.fn(async () => Promise.reject('no dialog')) }, true, 'Saved 1 sale: kavra-sales-2026-03-01-to-2026-03-31.csv'],
    ['no save dialog here: downloads', { saveFileText: null }, true, 'Saved 1 sale: kavra-sales-2026-03-01-to-2026-03-31.csv'],
    ['the dialog is cancelled: says nothing', { saveFileText: vi.fn(async () => null) }, false, null],
  ])('%s', async (_name, patch, downloaded, success) => {
    const d = deps(patch);
    await exportSalesList(d, {}, range, new Date(2026, 3, 2));
    expect(d.download).toHaveBeenCalledTimes(downloaded ? 1 : 0);
    if (downloaded) expect(d.download.mock.calls[0]).toEqual([expect.stringMatching(/^\uFEFFReceipt,/), 'kavra-sales-2026-03-01-to-2026-03-31.csv']);
    expect(d.toast.success.mock.calls.map(([m]) => m)).toEqual(success ? [success] : []);
  });

  it.each([
    [new Error('disk full'), 'disk full'],
    [new Error(''), 'The list could not be exported.'],
  ])('reports a failed read: %s', async (failure, text) => {
    const d = deps({ find: vi.fn(async () => Promise.reject(failure)) });
    await exportSalesList(d, {}, range, new Date());
    expect(d.toast.error).toHaveBeenCalledWith(text);
  });
});

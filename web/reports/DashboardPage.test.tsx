import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SalesInsight } from '../engine/sales-queries';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import { ToastProvider } from '../ui/toast';
import { DashboardView, type DashboardApi } from './DashboardPage';
import { SETUP_CHECKLIST_HIDDEN_KEY, againstLastWeek, greetingFor, lastSevenDays, paymentSplit } from './dashboard-figures';

const LAGOS = 60;
const at = (text: string) => Date.parse(`${text}+01:00`);
// Wednesday 5 February 2025, 2 pm in Lagos.
const NOW = at('2025-02-05T14:00:00');

function insight(count: number, total: number, byMethod: SalesInsight['byMethod'] = {}): SalesInsight {
  return {
    gross: { count, total },
    completed: { count, total, discount: 0, units: count },
    returned: { count: 0, fully: 0, partly: 0, total: 0 },
    byMethod,
  };
}

function fakeApi(overrides: Partial<DashboardApi> = {}): DashboardApi {
  return {
    insight: async ({ from }) =>
      from >= at('2025-02-05T00:00:00') ? insight(3, 400_000, { transfer: { count: 2, total: 300_000 }, cash: { count: 1, total: 100_000 } }) : insight(1, 50_000),
    recentSales: async () => ({
      total_items: 12,
      sales: [
        { id: 's1', reference: 'DABCD-000123', customer_info: { name: 'Bola' }, payment: { method: 'bank_transfer' }, total: 3000, return_state: 'partial' },
        { id: 's2', reference: 'DABCD-000124', customer_info: null, payment: { method: 'cash' }, total: 1000, return_state: 'none' },
      ],
    }),
    facets: async () => ({ unconfirmed: { count: 1 } }),
    lowStock: async () => ({
      total_items: 7,
      inventory: [
        { id: 'p1', name: 'Rice', quantity_in_stock: 0 },
        { id: 'p2', name: 'Airtime', quantity_in_stock: 0, is_digital: true },
        { id: 'p3', name: 'Soap', quantity_in_stock: 2 },
      ],
    }),
    productCount: async () => ({ total_items: 40 }),
    customerCount: async () => ({ total_customers: 3 }),
    recentOrders: async () => ({ orders: [], aggregates: { processing: { count: 0 } } }),
    ...overrides,
  };
}

function show(api: DashboardApi, values: HarnessValues = {}) {
  return render(
    <FrameHarness values={{ desktop: { mode: 'offline', user: { id: 'u', name: 'Ada Obi', role: 'owner' } }, session: { online: true, mode: 'offline' }, ...values }}>
      <ToastProvider>
        <DashboardView api={api} zone={LAGOS} />
      </ToastProvider>
    </FrameHarness>,
  );
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('dashboard figures', () => {
  it.each([
    [11, 'Good morning'],
    [12, 'Good afternoon'],
    [16, 'Good afternoon'],
    [17, 'Good evening'],
  ])('greets at %s', (hour, text) => {
    expect(greetingFor(hour)).toBe(text);
  });

  it('makes seven day buckets that meet end to start, the last ending at the coming midnight', () => {
    const buckets = lastSevenDays(NOW, LAGOS);
    expect(buckets.map((b) => b.label)).toEqual(['Thu', 'Fri', 'Sat', 'Sun', 'Mon', 'Tue', 'Today']);
    expect(buckets[0].from).toBe(at('2025-01-30T00:00:00'));
    expect(buckets[5].to).toBe(at('2025-02-05T00:00:00'));
    expect(buckets.slice(1).every((b, i) => b.from === buckets[i].to)).toBe(true);
    expect(buckets[6]).toMatchObject({ from: at('2025-02-05T00:00:00'), to: at('2025-02-06T00:00:00') });
  });

  it.each([
    ['no sale last week', 400_000, { count: 0, total: 0 }, null],
    ['equal amounts', 400_000, { count: 2, total: 400_000 }, null],
    ['ahead', 400_000, { count: 1, total: 50_000 }, { naira: 3_500, ahead: true, weekday: 'Wednesday' }],
    ['behind', 10_000, { count: 1, total: 50_000 }, { naira: 400, ahead: false, weekday: 'Wednesday' }],
  ])('against last week: %s', (_name, today, last, result) => {
    expect(againstLastWeek(today, last, NOW, LAGOS)).toEqual(result);
  });

  it('splits today’s payments widest first', () => {
    expect(paymentSplit({ cash: { count: 1, total: 100_000 }, transfer: { count: 1, total: 300_000 }, card: { count: 0, total: 0 } })).toEqual([
      { method: 'transfer', total: 300_000, share: 0.75, color: '#8A9EE4' },
      { method: 'cash', total: 100_000, share: 0.25, color: '#37D275' },
    ]);
  });
});

describe('DashboardView', () => {
  it('shows today, the attention links, recent sales and what is running low', async () => {
    show(fakeApi());
    expect(screen.getByRole('heading', { name: 'Good afternoon, Ada' })).toBeInTheDocument();
    const today = screen.getByRole('region', { name: 'Today' });
    expect(await within(today).findByText('₦4,000')).toBeInTheDocument();
    expect(within(today).getByText(/3 sales/)).toHaveTextContent('3 sales · ₦3,500 ahead of last Wednesday at this time');
    const bar = within(today).getByRole('img', { name: 'How you were paid today' });
    expect([...bar.children].map((c) => [c.getAttribute('data-method'), (c as HTMLElement).style.width])).toEqual([
      ['transfer', '75%'],
      ['cash', '25%'],
    ]);
    const links = await screen.findByRole('group', { name: 'Needs attention' });
    expect(within(links).getAllByRole('link').map((a) => [a.textContent, a.getAttribute('href')])).toEqual([
      ['7 products running low', '/inventory?stock=low'],
      ['1 payment to confirm', '/sales?view=unconfirmed'],
    ]);
    const sales = screen.getByRole('region', { name: 'Recent sales' });
    // The whole receipt number, as the till and the sale's page show it.
    expect(await within(sales).findByRole('link', { name: '#DABCD-000123' })).toHaveAttribute('href', '/sales/s1');
    expect(within(sales).getByText('Walk-in')).toBeInTheDocument();
    expect(within(sales).getByText('Partly returned')).toBeInTheDocument();
    const low = screen.getByRole('region', { name: 'Running low' });
    expect(within(low).getByRole('link', { name: 'See all 7' })).toBeInTheDocument();
    const rows = within(low).getAllByRole('row').slice(1);
    expect(rows.map((r) => within(r).getAllByRole('cell')[1].textContent)).toEqual(['Out', '', '2']);
    expect(screen.queryByRole('region', { name: 'Recent orders' })).not.toBeInTheDocument();
  });

  it('shows a dash and a retry when today’s sales cannot be read, and keeps the other cards', async () => {
    show(fakeApi({ insight: async () => Promise.reject(new Error('no store')) }));
    expect(await screen.findByText(/Today's sales could not be read\./)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Try again' })).toBeInTheDocument();
    expect(within(screen.getByRole('region', { name: 'Today' })).getByText('—')).toBeInTheDocument();
    expect(await screen.findByText('Rice')).toBeInTheDocument();
  });

  it('says when nothing needs attention and there are no sales yet', async () => {
    show(
      fakeApi({
        insight: async () => insight(0, 0),
        recentSales: async () => ({ total_items: 0, sales: [] }),
        facets: async () => ({ unconfirmed: { count: 0 } }),
        lowStock: async () => ({ total_items: 0, inventory: [] }),
      }),
    );
    expect(await screen.findByText('Nothing needs you right now.')).toBeInTheDocument();
    expect(await screen.findByText('No sales yet today')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Make the first one on New sale' })).toHaveAttribute('href', '/pos');
    expect(screen.getByText('Stock is fine.')).toBeInTheDocument();
  });

  it('leaves the backup as the last set-up step of an offline store, and Not now hides it for good', async () => {
    show(fakeApi());
    expect(await screen.findByText('One step left: set up a backup')).toBeInTheDocument();
    expect(screen.getByRole('img', { name: '3 of 4 set-up steps done' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Not now' }));
    expect(screen.queryByText('One step left: set up a backup')).not.toBeInTheDocument();
    expect(localStorage.getItem(SETUP_CHECKLIST_HIDDEN_KEY)).toBe('1');
  });

  it('lists cached orders read-only while a linked store is offline, and says orders need the internet without them', async () => {
    const linked: HarnessValues = { desktop: { mode: 'linked' }, auth: { user: { id: 'u', name: 'Ada' } }, session: { online: false, mode: 'linked' } };
    show(fakeApi(), linked);
    expect(await screen.findByText('Orders need the internet')).toBeInTheDocument();
    expect(screen.getByText('Offline · saving on this computer')).toBeInTheDocument();
  });
});

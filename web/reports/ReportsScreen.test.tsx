import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameHarness, routerProbe, type HarnessValues } from '../frame/contracts/FrameHarness';
import type { SaleReportRow } from '../engine/sales-report';
import { downloadCsv } from '../ui/files';
import { localOffset } from '../ui/format';
import { ToastProvider } from '../ui/toast';
import { loadReportCatalog, loadReportData } from './data';
import { EXPORT_GROUPS } from './ExportMenu';
import { reportRange } from './periods';
import { ReportsScreen, type ReportsEngine } from './ReportsScreen';
import { catalogueEngine, feedEngine, WEEK_CATEGORIES, WEEK_NOW, WEEK_PRODUCTS, WEEK_SALES, WEEK_SHIFTS } from './test-kit';

vi.mock('../ui/files', async (original) => ({ ...(await original<typeof import('../ui/files')>()), downloadCsv: vi.fn() }));

function fakeEngine(sales: SaleReportRow[] = WEEK_SALES, overrides: Partial<ReportsEngine> = {}): ReportsEngine {
  return {
    ...feedEngine(sales),
    ...catalogueEngine(sales, WEEK_PRODUCTS),
    listCategories: async () => WEEK_CATEGORIES,
    stockMovementTotals: async () => [],
    newCustomers: async () => ({ total: 2, customers: [] }),
    historyDays: async () => null,
    getMeta: async () => null,
    listShifts: vi.fn(async () => WEEK_SHIFTS),
    setHistoryDays: vi.fn(async () => undefined),
    ...overrides,
  };
}

function show(engine: ReportsEngine | null, values: HarnessValues = {}, entry = '/reports') {
  const can = (permission: string) => permission !== 'never';
  return render(
    <FrameHarness
      values={{
        entries: [entry],
        session: { engine, ready: !!engine, phase: engine ? 'ready' : 'off', mode: 'offline', online: true },
        operator: { can },
        ...values,
      }}
    >
      <ToastProvider>
        <ReportsScreen />
      </ToastProvider>
    </FrameHarness>,
  );
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(WEEK_NOW);
});
afterEach(() => vi.useRealTimers());

describe('ReportsScreen', () => {
  it('sends someone who may not see reports to End of day', () => {
    show(fakeEngine(), { operator: { can: (p: string) => p === 'reports:day' } });
    expect(routerProbe.path).toBe('/reports/end-of-day');
  });

  it('shows the overview with its figures and what needs attention', async () => {
    show(fakeEngine());
    const tiles = await screen.findByLabelText('This period at a glance');
    expect(within(tiles).getByText('₦100')).toBeInTheDocument();
    expect(within(tiles).getByText('20% margin')).toBeInTheDocument();
    expect(within(tiles).getByText('₦3 short')).toBeInTheDocument();
    expect(screen.getByText('6 things')).toBeInTheDocument();
    expect(screen.getByText('1 card or transfer payment isn’t confirmed')).toBeInTheDocument();
    const more = screen.getByRole('button', { name: 'Show 2 more: 1 product in stock didn’t sell; sales left out of your profit' });
    fireEvent.click(more);
    expect(screen.getByText('Sales left out of your profit')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Show fewer' })).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByText(/Worked out on this computer at/)).toBeInTheDocument();
  });

  it('keeps the tab in the address and switches from an attention action', async () => {
    const catalogue = catalogueEngine(WEEK_SALES, WEEK_PRODUCTS);
    const engine = fakeEngine(WEEK_SALES, { listDocFields: vi.fn(catalogue.listDocFields), reportMadeFacts: vi.fn(feedEngine(WEEK_SALES).reportMadeFacts) });
    show(engine);
    await screen.findByLabelText('This period at a glance');
    // The overview reads only the products its figures name, and the period only as far as it shows it; the money tab
    // lists every product and every payment, so it reads them all.
    const wholeReads = () => vi.mocked(engine.listDocFields).mock.calls.filter(([, , ids]) => ids === undefined).length;
    const periodReads = () => vi.mocked(engine.reportMadeFacts).mock.calls.map(([, , detail]) => detail ?? 'whole');
    expect(wholeReads()).toBe(0);
    expect(periodReads()).toContain('overview');
    expect(periodReads()).not.toContain('whole');
    fireEvent.click(screen.getByRole('tab', { name: 'Money' }));
    expect(routerProbe.path).toBe('/reports?tab=money');
    const money = await screen.findByLabelText('Money at a glance');
    expect(within(money).getByText('1 payment ·', { exact: false })).toBeInTheDocument();
    expect(screen.getByText('Bank transfer')).toBeInTheDocument();
    expect(wholeReads()).toBe(1);
    expect(periodReads().filter((detail) => detail === 'whole')).toHaveLength(1);
    fireEvent.click(screen.getByRole('tab', { name: 'Overview' }));
    expect(routerProbe.path).toBe('/reports');
    fireEvent.click(await screen.findByRole('button', { name: 'Show 2 more: 1 product in stock didn’t sell; sales left out of your profit' }));
    fireEvent.click(screen.getByRole('button', { name: 'See them' }));
    expect(routerProbe.path).toBe('/reports?tab=products');
    expect(await screen.findByLabelText('Products and stock at a glance')).toBeInTheDocument();
    expect(screen.getByText('None left · sold 2 in this period')).toBeInTheDocument();
  });

  it('builds a file from the period read whole, with every product, though the overview read less', async () => {
    const engine = fakeEngine(WEEK_SALES, { reportMadeFacts: vi.fn(feedEngine(WEEK_SALES).reportMadeFacts) });
    show(engine);
    await screen.findByLabelText('This period at a glance');
    const periodReads = () => vi.mocked(engine.reportMadeFacts).mock.calls.map(([, , detail]) => detail ?? 'whole');
    expect(periodReads()).not.toContain('whole');
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Export' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Products sold' }));
    await waitFor(() => expect(downloadCsv).toHaveBeenCalledTimes(1));
    expect(periodReads()).toContain('whole');
    const range = reportRange('this_week', WEEK_NOW, localOffset)!;
    const whole = { ...(await loadReportData(engine, range)), catalog: await loadReportCatalog(engine) };
    const products = EXPORT_GROUPS.flatMap((group) => group.entries).find((entry) => entry.label === 'Products sold')!;
    const text = vi.mocked(downloadCsv).mock.calls[0][0];
    expect(text).toBe(products.build(whole, WEEK_SHIFTS, localOffset, WEEK_NOW));
    expect(text.trimEnd().split(/\r?\n/).length).toBeGreaterThan(2);
  });

  it('shows the people tab with staff drawers and customers', async () => {
    show(fakeEngine(), {}, '/reports?tab=people');
    expect(await screen.findByLabelText('People at a glance')).toBeInTheDocument();
    expect(screen.getByText('₦3 short')).toBeInTheDocument();
    expect(screen.getByText('1 of 2 shifts')).toBeInTheDocument();
    expect(screen.getByText('Bola')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Open' })).toHaveAttribute('href', '/customers?customer=c1');
  });

  it('offers other periods when nothing was sold, but still shows stock on the products tab', async () => {
    show(fakeEngine([]));
    expect(await screen.findByText('Nothing was sold this week')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Show this month' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Show last month' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'Products and stock' }));
    expect(await screen.findByLabelText('Products and stock at a glance')).toBeInTheDocument();
    expect(screen.getByText('Lamp')).toBeInTheDocument();
  });

  it('shows a load error with a retry when the report cannot be read', async () => {
    show(fakeEngine(WEEK_SALES, { stockMovementTotals: async () => Promise.reject(new Error('disk')) }));
    expect(await screen.findByText('Could not load the report')).toBeInTheDocument();
  });

  it('says reports are not available without a store on this computer', () => {
    show(null);
    expect(screen.getByText("Reports aren't available here")).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Export' })).toBeDisabled();
  });

  it('asks only for the operator’s own shifts without the right to see all', async () => {
    const engine = fakeEngine();
    show(engine, { operator: { can: (p: string) => p !== 'shifts:view_all' } });
    await screen.findByLabelText('This period at a glance');
    expect(engine.listShifts).toHaveBeenCalledWith(expect.objectContaining({ operatorId: '-', limit: 1000 }));
  });

  it('offers to keep all history when a linked store keeps less than the period', async () => {
    const engine = fakeEngine(WEEK_SALES, { getMeta: async () => '2025-02-05T00:00:00Z' });
    show(engine, { session: { engine, ready: true, phase: 'ready', mode: 'linked', online: false } });
    const alert = await screen.findByText(/This computer only keeps 90 days of sales \(from 5 Feb 2025\)/);
    expect(alert).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Keep all history on this computer' })).toBeDisabled();
    expect(screen.getByText('Needs an internet connection.')).toBeInTheDocument();
  });
});

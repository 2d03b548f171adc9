import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ReactNode } from 'react';
import { Route, Routes } from 'react-router-dom';
import { dismissToasts, toasts } from '../access/screens/test-kit';
import { madeFactsOf } from '../engine/report-facts';
import type { ShiftRecord } from '../engine/shift-store';
import { FrameHarness } from '../frame/contracts/FrameHarness';
import type { Person } from '../frame/contracts/operator';
import { QuitGuard } from '../store/close-quit-guard';
import { ToastProvider } from '../ui/toast';
import { line, sale } from '../reports/test-kit';
import type { DayView } from './end-of-day';
import { EndOfDayScreen } from './EndOfDayScreen';
import { FakeShiftEngine } from './fake-engine';
import { ShiftPage, ShiftsScreen } from './ShiftsScreen';
import { ShiftProvider } from './ShiftProvider';
import { ShiftServicesProvider, type ShiftServices } from './services';
import { ShiftSettingsSection } from './ShiftSettingsSection';
import { shiftOf } from './test-fixtures';

const ada: Person = { id: 'u1', name: 'Ada', role: 'cashier' };
const femi: Person = { id: 'u2', name: 'Femi', role: 'manager' };

function renderWith(
  ui: ReactNode,
  { engine, operator = ada, permissions = [], services = {}, entries = ['/'] }: {
    engine: FakeShiftEngine;
    operator?: Person;
    permissions?: string[];
    services?: Partial<ShiftServices>;
    entries?: string[];
  },
) {
  return render(
    <ToastProvider>
      <FrameHarness
        values={{
          entries,
          session: { ready: true, engine },
          // Every role keeps its own shift; anything more is listed.
          operator: { operator, can: (p: string) => p === 'shifts:own' || permissions.includes(p) },
        }}
      >
        <ShiftServicesProvider services={services}>
          <ShiftProvider closeDeps={{ inShell: false, quitGuard: new QuitGuard() }}>{ui}</ShiftProvider>
        </ShiftServicesProvider>
      </FrameHarness>
    </ToastProvider>,
  );
}

function storeWith(shifts: Partial<ShiftRecord>[]): FakeShiftEngine {
  const engine = new FakeShiftEngine();
  engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
  engine.shifts = shifts.map((over, i) => shiftOf({ id: `s${i + 1}`, openedAtMs: Date.now() - (10 - i) * 60_000, ...over }));
  return engine;
}

afterEach(() => dismissToasts());

describe('the shifts screen', () => {
  const mixed = () =>
    storeWith([
      { openedBy: { id: 'u1', name: 'Ada' }, status: 'closed', countedCash: 800_000, variance: 0 },
      { openedBy: { id: 'u2', name: 'Femi' }, status: 'forced', countedCash: 700_000, variance: -100_000 },
      { openedBy: { id: 'u2', name: 'Femi' }, leftOpenAt: new Date().toISOString() },
    ]);

  it("a cashier sees only their own shifts, and is told so", async () => {
    const engine = mixed();
    renderWith(<ShiftsScreen />, { engine });
    await screen.findByText("You see your own shifts. A manager can see everyone's.");
    await waitFor(() => expect(screen.getAllByText('Ada').length).toBeGreaterThan(0));
    expect(screen.queryByText('Femi')).toBeNull();
    expect(screen.queryByText('Open now')).toBeNull();
  });

  it('a manager sees every shift with its badge, and the open one in "Open now"', async () => {
    const engine = mixed();
    renderWith(<ShiftsScreen />, { engine, operator: femi, permissions: ['shifts:view_all', 'shifts:close_any'] });
    const openNow = (await screen.findByText('Open now')).closest('div')!.parentElement!;
    expect(within(openNow).getByText('1 shift')).toBeInTheDocument();
    expect(within(openNow).getByText('Left open')).toBeInTheDocument();
    expect(within(openNow).getByRole('button', { name: 'End shift' })).toBeInTheDocument();
    expect(await screen.findByText('Ended by a manager')).toBeInTheDocument();
    expect(screen.getByText('Short by ₦1,000')).toBeInTheDocument();
  });

  it("the panel steps through the page and stops at its last row", async () => {
    const engine = mixed();
    renderWith(<ShiftsScreen />, { engine, operator: femi, permissions: ['shifts:view_all'] });
    const cell = await screen.findByText('Ended by a manager');
    fireEvent.click(cell);
    const below = await screen.findByRole('button', { name: 'Shift below (↓)' });
    expect(below).toBeEnabled();
    fireEvent.click(below);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Shift below (↓)' })).toBeDisabled());
    expect(screen.getByRole('button', { name: 'Shift above (↑)' })).toBeEnabled();
  });

  it("someone else's shift as a page is not shown to a cashier", async () => {
    const engine = mixed();
    const page = (
      <Routes>
        <Route path="/shifts/:id" element={<ShiftPage />} />
      </Routes>
    );
    renderWith(page, { engine, entries: ['/shifts/s2'] });
    expect(await screen.findByText("You can see your own shifts. A manager can see everyone's.")).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Print/ })).toBeNull();
  });
});

describe('the end of day', () => {
  const view: DayView = {
    ...madeFactsOf([sale({ id: 's1', atMs: Date.now(), total: 10_000, method: 'cash', lines: [line({ quantity: 1, subtotal: 10_000 })] })]),
    returns: [],
  };

  it('a cashier gets the whole day but only their drawers, no staff and no back button', async () => {
    const engine = storeWith([
      { openedBy: { id: 'u1', name: 'Ada' }, status: 'closed', expectedCash: 800_000, countedCash: 770_000, variance: -30_000, openedAtMs: Date.now() - 3 },
      { openedBy: { id: 'u1', name: 'Ada' }, status: 'closed', expectedCash: 100_000, countedCash: 110_000, variance: 10_000, openedAtMs: Date.now() - 2 },
      { openedBy: { id: 'u1', name: 'Ada' }, openedAtMs: Date.now() - 1 },
      { openedBy: { id: 'u2', name: 'Femi' }, status: 'closed', variance: -999_900, openedAtMs: Date.now() - 1 },
    ]);
    const listShifts = vi.spyOn(engine, 'listShifts');
    const staffSummary = vi.fn(() => [{ name: 'Ada', count: 1, sold: 10_000, net: 10_000, averageSale: 0, items: 1, discounts: 0, returnCount: 0, returnTotal: 0 }]);
    const printHtml = vi.fn(async (_title: string, _body: string) => true);
    renderWith(<EndOfDayScreen />, { engine, services: { loadDay: async () => ({ view }), staffSummary, printHtml } });
    expect(await screen.findByText('₦200 short')).toHaveStyle({ color: '#B42020' });
    expect(screen.getByText('1 shift is still open, so its cash isn’t in the figure above until it’s ended.')).toBeInTheDocument();
    expect(listShifts).toHaveBeenCalledWith(expect.objectContaining({ operatorId: 'u1', limit: 1000 }));
    expect(screen.queryByText('By staff')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    // The printout keeps to what the screen shows a cashier.
    fireEvent.click(screen.getByRole('button', { name: /Print/ }));
    await waitFor(() => expect(printHtml).toHaveBeenCalledTimes(1));
    expect(printHtml.mock.calls[0][1]).not.toContain('By staff');
  });

  it("loads the day from the open store's own report reads, with the cash taken and given back", async () => {
    // No loadDay of a test's own: the screen's default reads the store the session holds.
    const at = Date.now() - 60_000;
    const sold = sale({
      id: 's1',
      atMs: at,
      total: 10_000,
      method: 'cash',
      lines: [line({ quantity: 2, subtotal: 10_000 })],
      returns: [{ atMs: at + 1_000, byId: 'u1', byName: 'Ada', total: 5_000, items: [{ itemId: 'p1', sku: 'P1', quantity: 1 }] }],
      returnedTotal: 5_000,
    });
    const engine = Object.assign(
      storeWith([{ openedBy: { id: 'u1', name: 'Ada' }, status: 'closed', expectedCash: 5_000, countedCash: 5_000, variance: 0, openedAtMs: at - 60_000 }]),
      {
        reportMadeFacts: vi.fn(async () => madeFactsOf([sold])),
        reportReturnSales: vi.fn(async () => [sold]),
        listDocFields: async () => [],
        reportIdleStock: async () => ({ count: 0, atCost: 0, heaviest: [] }),
        listCategories: async () => [],
        stockMovementTotals: async () => [],
        newCustomers: async () => ({ total: 0, customers: [] }),
        historyDays: async () => null,
        getMeta: async () => null,
      },
    );
    renderWith(<EndOfDayScreen />, { engine, entries: ['/reports/end-of-day'] });
    expect(await screen.findByText('Cash given back for returns')).toBeInTheDocument();
    expect(engine.reportMadeFacts).toHaveBeenCalledTimes(1);
    const rest = screen.getByText('Cash given back for returns').closest('table') as HTMLElement;
    expect(within(rest).getByText('Cash sales (1)').nextElementSibling).toHaveTextContent('₦100');
    expect(within(rest).getByText('Cash given back for returns').nextElementSibling).toHaveTextContent('\u2212₦50');
    expect(screen.getByRole('button', { name: /Export/ })).toBeEnabled();
    expect(screen.getByRole('button', { name: /Print/ })).toBeEnabled();
  });

  it('a failed load offers a retry and keeps Export and Print off; a print that does not start says so', async () => {
    const engine = storeWith([]);
    let fail = true;
    const loadDay = vi.fn(async () => {
      if (fail) throw new Error('disk I/O error');
      return { view };
    });
    const printHtml = vi.fn(async () => false);
    renderWith(<EndOfDayScreen />, { engine, services: { loadDay, printHtml }, permissions: ['reports:view'] });
    expect(await screen.findByText('Could not load the day')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Export/ })).toBeDisabled();
    expect(screen.getByRole('button', { name: /Print/ })).toBeDisabled();

    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText(/No shift was started on this day/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /Print/ }));
    await waitFor(() => expect(toasts()).toContain('Printing didn’t start. Try again, or use Export.'));
    expect(printHtml).toHaveBeenCalledWith(expect.stringMatching(/^End of day /), expect.stringContaining('No shifts were started on this day'));
  });
});

describe('shift settings', () => {
  it.each([
    ['500', 50_000, '500'],
    ['5.5', 550, '5.50'],
    ['', 0, '0'],
  ])('typing %j saves %s kobo and shows %j', async (typed, kobo, shown) => {
    const engine = storeWith([]);
    engine.settings.tolerance = 20_000;
    renderWith(<ShiftSettingsSection />, { engine, permissions: ['shifts:view_all'] });
    const input = await screen.findByDisplayValue('200');
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(engine.settings.tolerance).toBe(kobo));
    await waitFor(() => expect(input).toHaveValue(shown));
    expect(screen.queryByRole('region', { name: 'Unsaved changes' })).toBeNull();
  });

  it('an unreadable amount cannot be saved; a refusal keeps the typed text', async () => {
    const engine = storeWith([]);
    renderWith(<ShiftSettingsSection />, { engine, permissions: ['shifts:view_all'] });
    const input = await screen.findByDisplayValue('0');
    fireEvent.change(input, { target: { value: '5.555' } });
    expect(screen.getByText('Type an amount in naira, like 500.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Save changes' })).toBeDisabled();

    fireEvent.change(input, { target: { value: '7' } });
    engine.failNext.setShiftSettings = new Error('The allowed difference must be a whole number of kobo, zero or more.');
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() =>
      expect(toasts()).toContain('The allowed difference must be a whole number of kobo, zero or more.'),
    );
    expect(input).toHaveValue('7');
  });

  it('the switches save at once', async () => {
    const engine = storeWith([]);
    renderWith(<ShiftSettingsSection />, { engine, permissions: ['shifts:view_all'] });
    const shared = await screen.findByRole('switch', { name: 'Shared tills' });
    fireEvent.click(shared);
    await waitFor(() => expect(engine.settings.sharedTills).toBe(true));
    await waitFor(() => expect(toasts()).toContain('Saved'));
  });
});

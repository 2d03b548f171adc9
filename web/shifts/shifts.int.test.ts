// The shift screens' reads and the end-of-day figures over a real store.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import type { Doc } from '../engine/types';
import { loadReportData } from '../reports/data';
import { staffSummary } from '../reports/figures';
import { dayRange } from '../reports/periods';
import { dateToDay } from '../ui/dates';
import { localOffset } from '../ui/format';
import { endOfDaySummary, shiftTotals } from './end-of-day';
import { endOfDayCsv } from './exports';
import { loadShiftDetail } from './queries';
import { receiptText } from './ShiftDetail';
import { shiftFilterOf, type ShiftsView } from './ShiftsScreen';

const ADA = { id: 'u1', name: 'Ada', role: 'cashier' };
const FEMI = { id: 'u2', name: 'Femi', role: 'manager' };
const ANY: ShiftsView = { period: 'any', custom: null, person: '', status: '', drawer: '' };

let store: OpenStore;
let rice: string;
let adaShift: string;
let femiShift: string;

async function sell(quantity: number, method: string): Promise<string> {
  const record = await store.engine.enqueue('sale.create', {
    items: [{ item_id: rice, quantity }],
    payment: { method, amount: quantity * 1_000 },
  } as Doc);
  return String(record.payload.sale_id);
}

beforeEach(async () => {
  store = await openStore();
  const { engine, clock } = store;
  engine.setOperator(ADA);
  const created = await engine.enqueue('inventory.create', { name: 'Rice', price: 10, quantity_in_stock: 100 });
  rice = String(created.payload.item_id);
  await engine.setShiftSettings({ requireShift: true, sharedTills: false, tolerance: 300 });

  adaShift = (await engine.openShift({ openingCash: 5_000 })).id;
  clock.advance(60_000);
  const cash = await sell(3, 'cash');
  await sell(2, 'transfer');
  await engine.addCashMovement({ kind: 'out', amount: 500, reason: 'fuel' });
  await engine.enqueue('sale.return', { sale_id: cash, items: [{ item_id: rice, quantity: 1 }] });
  clock.advance(60_000);
  // Expected 5,000 + 3,000 − 1,000 − 500 = 6,500; counted 6,300 is short by 200, inside the tolerance.
  await engine.closeShift({ shiftId: adaShift, counted: 6_300 });

  engine.setOperator(FEMI);
  clock.advance(60_000);
  femiShift = (await engine.openShift({ openingCash: 1_000 })).id;
  await sell(1, 'pos');
});
afterEach(async () => {
  await store.host.close();
});

describe('the shifts list and detail', () => {
  it('a cashier is asked only for their own shifts', async () => {
    const filter = shiftFilterOf(ANY, { viewAll: false, userId: ADA.id, tolerance: 300 });
    const rows = await store.engine.listShifts({ ...filter, limit: 20 });
    expect(rows.map((s) => s.id)).toEqual([adaShift]);
    expect(await store.engine.countShifts(filter)).toBe(1);

    const nobody = shiftFilterOf(ANY, { viewAll: false, userId: null, tolerance: 300 });
    expect(await store.engine.countShifts(nobody)).toBe(0);

    const everyone = shiftFilterOf(ANY, { viewAll: true, userId: FEMI.id, tolerance: 300 });
    expect(await store.engine.countShifts(everyone)).toBe(2);
  });

  it.each([
    ['balanced', [true]],
    ['off', []],
    ['short', []],
  ])('the drawer filter %s with the store tolerance never lists open shifts', async (drawer, found) => {
    const filter = shiftFilterOf({ ...ANY, drawer }, { viewAll: true, userId: FEMI.id, tolerance: 300 });
    const rows = await store.engine.listShifts({ ...filter, limit: 20 });
    expect(rows.map((s) => s.id === adaShift)).toEqual(found);
  });

  it("today's period holds both shifts; the detail carries its sales, movements and returns", async () => {
    const today = shiftFilterOf({ ...ANY, period: 'today' }, { viewAll: true, userId: FEMI.id, tolerance: 0, now: store.clock.time });
    expect(await store.engine.countShifts(today)).toBe(2);

    const detail = await loadShiftDetail(store.engine, adaShift);
    expect(detail.shift).toMatchObject({ status: 'closed', countedCash: 6_300, variance: -200 });
    expect(detail.summary).toMatchObject({ expected: 6_500, salesCount: 2, cashRefunds: 1_000 });
    expect(detail.moves).toMatchObject([{ kind: 'out', amount: 500, reason: 'fuel' }]);
    expect(detail.returns).toHaveLength(1);
    expect(detail.sales).toHaveLength(2);
    expect(receiptText(detail.sales[0].id, detail.sales[0].data)).toMatch(/^D3F9A-\d+$/);

    expect(await loadShiftDetail(store.engine, 'no-such-shift')).toMatchObject({ shift: null, summary: null });
  });
});

describe('the end of day over the real store', () => {
  it("adds up the day's sales, returns and drawers", async () => {
    const day = dateToDay(new Date(store.clock.time));
    const range = dayRange(day, localOffset)!;
    const data = await loadReportData(store.engine, range);
    const summary = endOfDaySummary(data.view, staffSummary(data.view));
    expect(summary).toMatchObject({
      salesCount: 3,
      netSales: 3_000 + 2_000 + 1_000 - 1_000,
      returns: { count: 1, total: 1_000 },
      cash: { count: 1, sold: 3_000, refunded: 1_000 },
      transfer: { count: 1, total: 2_000, unconfirmedCount: 1, unconfirmedTotal: 2_000 },
      card: { count: 1, total: 1_000 },
    });
    expect(summary.staff.map((row) => row.name).sort()).toEqual(['Ada', 'Femi']);

    const shifts = await store.engine.listShifts({ from: range.from, to: range.to, limit: 1000 });
    const totals = shiftTotals(shifts);
    expect(totals).toMatchObject({ open: 1, closed: 1, expected: 6_500, counted: 6_300, variance: -200 });
    expect(totals.shifts.map((s) => s.id)).toEqual([adaShift, femiShift]);

    const csv = endOfDayCsv(day, summary, totals);
    expect(csv).toContain('Shift of Femi (Open)\r\n');
    expect(csv).toContain('  Difference,Not counted yet,\r\n');
    expect(csv).toContain('All ended shifts: difference,Short by ₦2,-2.00\r\n');
  });
});

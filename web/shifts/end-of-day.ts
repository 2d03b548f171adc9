// The figures of one calendar day: what was sold, taken by each payment method
// and given back, and how the day's drawers came out. Pure over the day's
// report view (sales made in the day and returns made in it) and its shifts.
// The day reads the sales as the reports' data adds them up, so the two never disagree on what counts.
import type { MethodFacts } from '../engine/report-facts';
import type { ShiftRecord } from '../engine/shift-store';
import { returnUnits, type StaffSummaryRow } from '../reports/figures';
import { paymentMethodLabel } from './rules';

/** The day's sales of one payment method as written, as the report data adds them up (in the order first used). */
export type DayMethod = Pick<
  MethodFacts,
  'method' | 'sales' | 'sold' | 'counted' | 'discounts' | 'units' | 'unconfirmedCount' | 'unconfirmedTotal' | 'firstAtMs' | 'lastAtMs'
>;

/** A return made in the day; method is the payment method of the sale it returns. */
export interface DayReturn {
  atMs: number;
  total: number;
  method: string | null;
  lines: readonly { quantity: number }[];
}

export interface DayView {
  methods: readonly DayMethod[];
  returns: readonly DayReturn[];
}

/** A staff member's sales of the day, as the reports' staff summary gives them. */
export type StaffRow = StaffSummaryRow;

export interface EndOfDaySummary {
  salesCount: number;
  netSales: number;
  items: number;
  discounts: number;
  returns: { count: number; total: number };
  cash: { count: number; sold: number; refunded: number };
  transfer: { count: number; total: number; unconfirmedCount: number; unconfirmedTotal: number };
  card: { count: number; total: number };
  other: { label: string; count: number; total: number }[];
  staff: StaffRow[];
  firstAtMs: number | null;
  lastAtMs: number | null;
}

export interface ShiftTotals {
  shifts: ShiftRecord[];
  expected: number;
  counted: number;
  variance: number;
  open: number;
  closed: number;
}

export function endOfDaySummary(view: DayView, staff: StaffRow[] = []): EndOfDaySummary {
  const summary: EndOfDaySummary = {
    salesCount: 0,
    netSales: 0,
    items: 0,
    discounts: 0,
    returns: { count: 0, total: 0 },
    cash: { count: 0, sold: 0, refunded: 0 },
    transfer: { count: 0, total: 0, unconfirmedCount: 0, unconfirmedTotal: 0 },
    card: { count: 0, total: 0 },
    other: [],
    staff,
    firstAtMs: null,
    lastAtMs: null,
  };
  const seen = (atMs: number) => {
    summary.firstAtMs = summary.firstAtMs === null ? atMs : Math.min(summary.firstAtMs, atMs);
    summary.lastAtMs = summary.lastAtMs === null ? atMs : Math.max(summary.lastAtMs, atMs);
  };
  const others = new Map<string, { label: string; count: number; total: number }>();
  for (const group of view.methods) {
    const method = (group.method ?? '').toLowerCase();
    seen(group.firstAtMs);
    seen(group.lastAtMs);
    summary.netSales += group.sold;
    summary.items += group.units;
    summary.salesCount += group.counted;
    summary.discounts += group.discounts;
    if (method === 'cash') {
      summary.cash.count += group.sales;
      summary.cash.sold += group.sold;
    } else if (method === 'transfer') {
      summary.transfer.count += group.sales;
      summary.transfer.total += group.sold;
      summary.transfer.unconfirmedCount += group.unconfirmedCount;
      summary.transfer.unconfirmedTotal += group.unconfirmedTotal;
    } else if (method === 'card' || method === 'pos') {
      summary.card.count += group.sales;
      summary.card.total += group.sold;
    } else {
      let row = others.get(method);
      if (!row) {
        row = { label: paymentMethodLabel(group.method), count: 0, total: 0 };
        others.set(method, row);
      }
      row.count += group.sales;
      row.total += group.sold;
    }
  }
  for (const entry of view.returns) {
    summary.returns.count += 1;
    summary.returns.total += entry.total;
    summary.netSales -= entry.total;
    summary.items -= returnUnits(entry);
    seen(entry.atMs);
    if ((entry.method ?? '').toLowerCase() === 'cash') summary.cash.refunded += entry.total;
  }
  summary.other = [...others.values()].sort((a, b) => b.total - a.total);
  return summary;
}

export function shiftTotals(shifts: readonly ShiftRecord[]): ShiftTotals {
  const sorted = [...shifts].sort((a, b) => a.openedAtMs - b.openedAtMs);
  const totals: ShiftTotals = { shifts: sorted, expected: 0, counted: 0, variance: 0, open: 0, closed: 0 };
  for (const shift of sorted) {
    if (shift.status === 'open') {
      totals.open += 1;
      continue;
    }
    totals.closed += 1;
    totals.expected += shift.expectedCash ?? 0;
    totals.counted += shift.countedCash ?? 0;
    totals.variance += shift.variance ?? 0;
  }
  return totals;
}

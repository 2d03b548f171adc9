// The rules the sales screens share: named periods and their calendar ranges,
// the period to compare with, the comparison figure, the note about history
// this computer does not keep, the filter record and its query, the small
// readers of a sale record, the summary headline and the optional columns.
//
// Ranges are half-open [from, to) between local midnights, built from the
// day, month and year fields so a day is one calendar day whatever the clock
// changes do. Sale records are in naira; insight figures are in kobo.
import type { HistoryCoverage, SalesInsight, SalesQuery } from '../engine';
import type { SaleView, SaleViewLine, SaleViewPayment } from '../store-api/types';
import { pageStorage } from '../ui/pageStorage';

export const DEFAULT_HISTORY_DAYS = 90;

export const HISTORY_KEEP_OPTIONS: ReadonlyArray<{ days: number; label: string }> = [
  { days: 90, label: '90 days' },
  { days: 365, label: '1 year' },
  { days: 1095, label: '3 years' },
  { days: 0, label: 'All' },
];

export type PeriodKey = 'today' | 'yesterday' | 'week' | 'month' | 'lastMonth' | 'custom';

export const PERIOD_PRESETS: ReadonlyArray<{ key: PeriodKey; label: string }> = [
  { key: 'today', label: 'Today' },
  { key: 'yesterday', label: 'Yesterday' },
  { key: 'week', label: 'This week' },
  { key: 'month', label: 'This month' },
  { key: 'lastMonth', label: 'Last month' },
  { key: 'custom', label: 'Custom range' },
];

export const WALK_IN_VALUE = '__walk_in__';

export const PAYMENT_METHOD_LABELS: Readonly<Record<string, string>> = { cash: 'Cash', transfer: 'Transfer', card: 'Card' };

export type SalesStatusKey = 'all' | 'waiting' | 'review' | 'partial' | 'returned' | 'unconfirmed';

export const SALES_STATUS_LABELS: ReadonlyArray<{ key: SalesStatusKey; label: string }> = [
  { key: 'all', label: 'All' },
  { key: 'waiting', label: 'Waiting to be sent' },
  { key: 'review', label: 'Needs review' },
  { key: 'partial', label: 'Partly returned' },
  { key: 'returned', label: 'Returned' },
  { key: 'unconfirmed', label: 'Unconfirmed payment' },
];

export type SalesColumnKey = 'soldBy' | 'payment' | 'items' | 'discount' | 'sync';

export const SALES_OPTIONAL_COLUMNS: ReadonlyArray<{ key: SalesColumnKey; label: string; linkedOnly?: true }> = [
  { key: 'soldBy', label: 'Sold by' },
  { key: 'payment', label: 'Payment' },
  { key: 'items', label: 'Items' },
  { key: 'discount', label: 'Discount' },
  { key: 'sync', label: 'Sent to Kavra', linkedOnly: true },
];

export interface SalesFilters {
  payment: string;
  staff: string;
  status: SalesStatusKey | string;
  customer: string;
  search: string;
}

export const DEFAULT_SALES_FILTERS: SalesFilters = Object.freeze({ payment: '', staff: '', status: 'all', customer: '', search: '' });

export interface DateRange {
  from: Date;
  to: Date;
}

const DAY_MS = 86_400_000;
const pad = (n: number, width = 2) => String(n).padStart(width, '0');
const atMidnight = (year: number, month: number, date: number) => {
  const d = new Date(year, month, date);
  // The constructor reads two-digit years as 19xx.
  if (year >= 0 && year < 100) d.setFullYear(year);
  return d;
};
const addDays = (d: Date, days: number) => atMidnight(d.getFullYear(), d.getMonth(), d.getDate() + days);
const startOfDay = (d: Date) => atMidnight(d.getFullYear(), d.getMonth(), d.getDate());
const asDate = (now: Date | number) => (typeof now === 'number' ? new Date(now) : now);

// ---------------------------------------------------------------- day keys

export function toDayKey(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** A day key as its local midnight; null unless the text is exactly a real date (no 30th of February). */
export function parseDayKey(text: string | null | undefined): Date | null {
  if (typeof text !== 'string') return null;
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = atMidnight(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

// ---------------------------------------------------------------- periods

export function periodRange(
  preset: string,
  now: Date | number,
  custom: { fromDay?: string | null; toDay?: string | null } = {},
): DateRange | null {
  const d = startOfDay(asDate(now));
  switch (preset) {
    case 'today':
      return { from: d, to: addDays(d, 1) };
    case 'yesterday':
      return { from: addDays(d, -1), to: d };
    case 'week': {
      const monday = addDays(d, -((d.getDay() + 6) % 7));
      return { from: monday, to: addDays(monday, 7) };
    }
    case 'month':
      return { from: atMidnight(d.getFullYear(), d.getMonth(), 1), to: atMidnight(d.getFullYear(), d.getMonth() + 1, 1) };
    case 'lastMonth':
      return { from: atMidnight(d.getFullYear(), d.getMonth() - 1, 1), to: atMidnight(d.getFullYear(), d.getMonth(), 1) };
    case 'custom': {
      const first = parseDayKey(custom.fromDay);
      const last = parseDayKey(custom.toDay);
      if (!first || !last || last < first) return null;
      return { from: first, to: addDays(last, 1) };
    }
    default:
      return null;
  }
}

/** Whole calendar days between two local dates, whatever clock changes lie between. */
function calendarDays(from: Date, to: Date): number {
  const day = (d: Date) => Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
  return Math.round((day(to) - day(from)) / DAY_MS);
}

/**
 * The period to compare with. A period still running is compared with the same
 * stretch of the period before (this month so far against last month up to the
 * same point); a finished one with the whole period before.
 */
export function previousPeriod(preset: string, range: DateRange, now: Date | number): { range: DateRange; label: string } {
  const f = range.from;
  let start: Date;
  let label: string;
  switch (preset) {
    case 'today':
      [start, label] = [addDays(f, -1), 'yesterday'];
      break;
    case 'yesterday':
      [start, label] = [addDays(f, -1), 'the day before'];
      break;
    case 'week':
      [start, label] = [addDays(f, -7), 'last week'];
      break;
    case 'month':
      [start, label] = [atMidnight(f.getFullYear(), f.getMonth() - 1, 1), 'last month'];
      break;
    case 'lastMonth':
      [start, label] = [atMidnight(f.getFullYear(), f.getMonth() - 1, 1), 'the month before'];
      break;
    default: {
      const n = Math.max(1, calendarDays(range.from, range.to));
      [start, label] = [addDays(f, -n), n === 1 ? 'the day before' : `the previous ${n} days`];
    }
  }
  const at = asDate(now).getTime();
  const elapsed = at < range.to.getTime() ? Math.max(0, at - f.getTime()) : Number.POSITIVE_INFINITY;
  const end = Math.min(start.getTime() + elapsed, f.getTime());
  return { range: { from: start, to: new Date(end) }, label };
}

/** "<start ms>-<end ms>", or "none". */
export function rangeKey(range: DateRange | null | undefined): string {
  return range ? `${range.from.getTime()}-${range.to.getTime()}` : 'none';
}

// ---------------------------------------------------------------- comparison

export type ChangeDir = 'none' | 'flat' | 'up' | 'down';

export function compareChange(current: number, previous: number | null | undefined): { pct: number | null; dir: ChangeDir } {
  if (previous === null || previous === undefined || !(previous > 0)) return { pct: null, dir: 'none' };
  const pct = Math.floor(((current - previous) * 100) / previous + 0.5);
  return { pct, dir: pct === 0 ? 'flat' : pct > 0 ? 'up' : 'down' };
}

export type ComparisonChip =
  | { kind: 'hidden' }
  | { kind: 'info'; tip: string; incomplete: boolean }
  | { kind: 'change'; text: string; dir: 'flat' | 'up' | 'down'; tone: 'neutral' | 'good' | 'bad' };

export function comparisonChip(
  change: { pct: number | null; dir: ChangeDir },
  label: string,
  historyNote: string | null | undefined,
  lowerIsBetter = false,
): ComparisonChip {
  if (change.dir === 'none' || change.pct === null) {
    return historyNote ? { kind: 'info', tip: historyNote, incomplete: /incomplete/i.test(historyNote) } : { kind: 'hidden' };
  }
  if (change.dir === 'flat') return { kind: 'change', text: `no change vs ${label}`, dir: 'flat', tone: 'neutral' };
  const good = change.dir === 'up' ? !lowerIsBetter : lowerIsBetter;
  return { kind: 'change', text: `${change.dir} ${Math.abs(change.pct)}% vs ${label}`, dir: change.dir, tone: good ? 'good' : 'bad' };
}

// ---------------------------------------------------------------- history kept

export function historyKeptLabel(days: number): string {
  if (days === 0) return 'all history';
  return HISTORY_KEEP_OPTIONS.find((option) => option.days === days)?.label ?? `${days} days`;
}

/** Whether this computer keeps enough history to answer for the period and the one it is compared with. */
export function historyCoverageNote(
  range: DateRange,
  compareRange: DateRange | null | undefined,
  coverage: HistoryCoverage | null | undefined,
  now: Date | number,
): { note: string | null; canCompare: boolean } {
  if (!coverage || !coverage.synced) return { note: null, canCompare: true };
  const days = typeof coverage.historyDays === 'number' ? coverage.historyDays : DEFAULT_HISTORY_DAYS;
  if (days === 0) return { note: null, canCompare: true };
  const cutoff = asDate(now).getTime() - days * DAY_MS;
  const oldest = coverage.oldest ? Date.parse(coverage.oldest) : Number.NaN;
  const tooOld = (r: DateRange) => {
    const start = r.from.getTime();
    return start < cutoff && (Number.isNaN(oldest) || start < oldest);
  };
  const label = historyKeptLabel(days);
  if (tooOld(range)) {
    return {
      note: `This computer keeps ${label} of sales, and this period starts before that, so these numbers are incomplete. You can keep more in Preferences.`,
      canCompare: false,
    };
  }
  if (compareRange && tooOld(compareRange)) {
    return {
      note: `The period before this one goes back further than the ${label} of sales kept on this computer, so it is not compared.`,
      canCompare: false,
    };
  }
  return { note: null, canCompare: true };
}

// ---------------------------------------------------------------- filters

export function salesQueryParams(range: DateRange | null | undefined, filters: SalesFilters): SalesQuery {
  const query: SalesQuery = {};
  if (range) {
    query.from = range.from.toISOString();
    query.to = range.to.toISOString();
  }
  if (filters.payment) query.paymentMethod = filters.payment;
  if (filters.staff) query.operator = filters.staff;
  if (filters.customer) query.customer = filters.customer;
  const search = filters.search.trim();
  if (search) query.search = search;
  if (filters.status && filters.status !== 'all') query.status = filters.status;
  return query;
}

/** A filter narrows the list (the period does not count). */
export function salesFilterSet(filters: SalesFilters): boolean {
  return Boolean(filters.payment || filters.staff || filters.customer || filters.search.trim() || filters.status !== 'all');
}

// ---------------------------------------------------------------- sale readers

export type SaleLike = Partial<Omit<SaleView, 'items' | 'payment' | 'return_state'>> & {
  items?: Array<Partial<SaleViewLine>> | null;
  payment?: Partial<SaleViewPayment> | null;
  return_state?: string | null;
};

export type SaleReturnState = 'none' | 'partial' | 'full';

export function saleReturnState(sale: SaleLike): SaleReturnState {
  const state = sale.return_state;
  if (state === 'none' || state === 'partial' || state === 'full') return state;
  return sale.status === 'refunded' ? 'full' : 'none';
}

const DISPLAY_STATUS: Record<SaleReturnState, string> = { full: 'returned', partial: 'partly returned', none: 'completed' };

export function saleDisplayStatus(sale: SaleLike): string {
  return DISPLAY_STATUS[saleReturnState(sale)];
}

export function saleUnits(sale: SaleLike): number {
  const items = Array.isArray(sale.items) ? sale.items : [];
  return items.reduce((sum, item) => {
    const q = item?.quantity;
    return sum + (typeof q === 'number' && Number.isFinite(q) ? q : 0);
  }, 0);
}

export function saleHasDiscount(sale: SaleLike): boolean {
  return typeof sale.total_discount === 'number' && sale.total_discount > 0;
}

export function salePaymentInfo(sale: SaleLike): { method: string; unconfirmed: boolean } {
  const raw = typeof sale.payment?.method === 'string' && sale.payment.method ? sale.payment.method : 'cash';
  return {
    method: raw.charAt(0).toUpperCase() + raw.slice(1),
    unconfirmed: sale.payment_unverified === true && raw.toLowerCase() !== 'cash',
  };
}

/** The seller: the operator's name, else the creator, else empty. */
export function saleSeller(sale: SaleLike): string {
  const name = sale.operator?.name;
  if (typeof name === 'string' && name.trim()) return name;
  return typeof sale.creator === 'string' ? sale.creator : '';
}

export function saleCustomerName(sale: SaleLike): string {
  const name = sale.customer_info?.name;
  return typeof name === 'string' ? name.trim() : '';
}

export function saleReceiptRef(sale: SaleLike): string {
  return [sale.reference, sale.local_ref, sale.id].find((v): v is string => typeof v === 'string' && v !== '') ?? '';
}

const finite = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** What came back, in naira: the stored figure, else all of a fully returned sale, else nothing. */
export function saleReturnedTotal(sale: SaleLike): number {
  return finite(sale.returned_total) ?? (saleReturnState(sale) === 'full' ? (finite(sale.total) ?? 0) : 0);
}

/** What the customer kept paying for, in naira: the stored figure, else 0 for a full return, else the total. */
export function saleNetTotal(sale: SaleLike): number {
  return finite(sale.net_total) ?? (saleReturnState(sale) === 'full' ? 0 : (finite(sale.total) ?? 0));
}

// ---------------------------------------------------------------- summary

export const EMPTY_INSIGHT: SalesInsight = Object.freeze({
  gross: { count: 0, total: 0 },
  completed: { count: 0, total: 0, discount: 0, units: 0 },
  returned: { count: 0, fully: 0, partly: 0, total: 0 },
  byMethod: {},
}) as SalesInsight;

export interface SummaryStat {
  key: 'transactions' | 'average' | 'items';
  label: string;
  value: number;
  kind: 'count' | 'money';
  description: string;
}

export interface SalesSummaryModel {
  hero: number;
  heroLabel: string;
  heroDescription: string;
  revenueBefore: number;
  chip: ComparisonChip;
  stats: SummaryStat[];
  discounts: number;
  returns: number;
  returnsNote: string;
}

export function salesSummaryModel(input: {
  current: SalesInsight;
  /** The net revenue of the period compared with, when there is one. */
  previous: number | null | undefined;
  label: string;
  historyNote: string | null | undefined;
}): SalesSummaryModel {
  const { current } = input;
  const net = current.completed.total;
  const transactions = current.completed.count;
  const change = compareChange(net, input.previous ?? null);
  const returnedCount = current.returned.count;
  return {
    hero: net,
    heroLabel: 'Net revenue',
    heroDescription:
      'Everything sold in this period, minus what was taken back. It follows the period and the filters, not the status. A returned sale counts on the day it was sold.',
    revenueBefore: current.gross.total,
    chip: comparisonChip(change, input.label, input.historyNote),
    stats: [
      { key: 'transactions', label: 'Transactions', value: transactions, kind: 'count', description: 'Sales that stood (not fully returned).' },
      {
        key: 'average',
        label: 'Average sale',
        value: transactions > 0 ? Math.floor(net / transactions + 0.5) : 0,
        kind: 'money',
        description: 'Net revenue per sale that stood.',
      },
      { key: 'items', label: 'Items sold', value: current.completed.units, kind: 'count', description: 'Units kept by customers.' },
    ],
    discounts: current.completed.discount,
    returns: current.returned.total,
    returnsNote: `Money given back to customers who brought items back, on ${returnedCount} ${returnedCount === 1 ? 'sale' : 'sales'}. Net revenue already has it taken off.`,
  };
}

/** "Discounts ₦… · Given back ₦…", or null when both are nothing. */
export function summaryExtras(model: Pick<SalesSummaryModel, 'discounts' | 'returns'>, money: (kobo: number) => string): string | null {
  const parts: string[] = [];
  if (model.discounts > 0) parts.push(`Discounts ${money(model.discounts)}`);
  if (model.returns > 0) parts.push(`Given back ${money(model.returns)}`);
  return parts.length > 0 ? parts.join(' · ') : null;
}

// ---------------------------------------------------------------- columns

export const SALES_COLUMNS_KEY = 'kavra.sales.columns.';

type ColumnStorage = Pick<Storage, 'getItem' | 'setItem'>;

const columnsKey = (operatorId: string | null | undefined) => `${SALES_COLUMNS_KEY}${operatorId || 'anyone'}`;
const knownInOrder = (keys: ReadonlySet<string>): SalesColumnKey[] =>
  SALES_OPTIONAL_COLUMNS.map((c) => c.key).filter((key) => keys.has(key));

export function loadSalesColumns(operatorId: string | null | undefined, storage: ColumnStorage | null = pageStorage()): SalesColumnKey[] {
  try {
    const text = storage?.getItem(columnsKey(operatorId));
    if (!text) return [];
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value)) return [];
    return knownInOrder(new Set(value.filter((v): v is string => typeof v === 'string')));
  } catch {
    return [];
  }
}

export function saveSalesColumns(
  operatorId: string | null | undefined,
  columns: readonly SalesColumnKey[],
  storage: ColumnStorage | null = pageStorage(),
): void {
  try {
    storage?.setItem(columnsKey(operatorId), JSON.stringify(columns));
  } catch {
    // A full or blocked storage only means the choice is not remembered.
  }
}

export function toggleSalesColumn(columns: readonly string[], key: SalesColumnKey): SalesColumnKey[] {
  const chosen = new Set(columns);
  if (chosen.has(key)) chosen.delete(key);
  else chosen.add(key);
  return knownInOrder(chosen);
}

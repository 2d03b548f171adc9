// The business ledger as the cloud books it: its sources and expense kinds,
// readers of its list and summary replies, the period it is asked for, the
// signed amounts and the export file.

import { toCsv } from '../products/csv';
import { parseDayKey, PERIOD_PRESETS, periodRange, toDayKey, type DateRange } from '../sales/rules';
import { toKobo, toNaira } from '../till/money';
import { formatMoney } from '../ui/format';

export const LEDGER_SOURCES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'sale', label: 'Sale' },
  { value: 'storefront', label: 'Online store' },
  { value: 'invoice', label: 'Invoice' },
  { value: 'expense', label: 'Expense' },
  { value: 'manual_expense', label: 'Expense added by hand' },
  { value: 'withdrawal', label: 'Withdrawal' },
  { value: 'refund', label: 'Refund' },
  { value: 'adjustment', label: 'Adjustment' },
  { value: 'other', label: 'Other' },
];

export const EXPENSE_CATEGORIES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'operations', label: 'Running the shop' },
  { value: 'inventory', label: 'Stock for the shop' },
  { value: 'rent', label: 'Rent' },
  { value: 'utilities', label: 'Power, water and internet' },
  { value: 'payroll', label: 'Staff pay' },
  { value: 'shipping', label: 'Delivery and shipping' },
  { value: 'marketing', label: 'Advertising' },
  { value: 'processing_fees', label: 'Payment fees' },
  { value: 'tax', label: 'Tax' },
  { value: 'refunds', label: 'Refunds' },
  { value: 'other', label: 'Something else' },
];

export type LedgerView = 'lines' | 'accounts';
export const LEDGER_VIEWS: ReadonlyArray<{ value: LedgerView; label: string }> = [
  { value: 'lines', label: 'Simple' },
  { value: 'accounts', label: 'Advanced' },
];
export const LEDGER_PAGE_SIZE = 20;

export interface LedgerLine {
  id: string;
  date: string;
  label: string;
  summary: string;
  amount: number;
  currency: string;
}

export interface LedgerEntry {
  id: string;
  date: string;
  account: string;
  kind: string;
  debit: number;
  credit: number;
  reference: string;
  notes: string;
  currency: string;
}

export interface LedgerSummary {
  moneyIn: number;
  spent: number;
  withdrawn: number;
  left: number;
  currency: string;
}

type Row = Record<string, unknown>;
const isRow = (value: unknown): value is Row => typeof value === 'object' && value !== null && !Array.isArray(value);
const str = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const num = (value: unknown): number => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
};
const first = (...values: unknown[]): unknown => values.find((v) => v !== undefined && v !== null && v !== '');

export function ledgerRows(reply: unknown): Row[] {
  if (Array.isArray(reply)) return reply.filter(isRow);
  if (!isRow(reply)) return [];
  const list = Array.isArray(reply.entries) ? reply.entries : Array.isArray(reply.data) ? reply.data : [];
  return list.filter(isRow);
}

export function ledgerTotal(reply: unknown): number {
  if (isRow(reply)) {
    const total = first(reply.total_count, reply.total);
    if (total !== undefined) return num(total);
  }
  return ledgerRows(reply).length;
}

export function sentenceCase(value: string): string {
  const text = value.replace(/[_-]+/g, ' ').trim().toLowerCase();
  return text.charAt(0).toUpperCase() + text.slice(1);
}

const sourceLabel = (type: string): string => LEDGER_SOURCES.find((s) => s.value === type)?.label ?? '';

/** A summary that only says the amount again ("Sale NGN 5,000") adds nothing. */
export function restatesAmount(summary: string, amount: number): boolean {
  const match = /^[A-Za-z]+(?: [A-Za-z]+)? (?:[A-Z]{3}|₦) ?(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d+))?$/.exec(summary.trim());
  if (!match) return false;
  const stated = Number(`${match[1].replace(/,/g, '')}.${match[2] ?? '0'}`);
  return Math.abs(stated - Math.abs(amount)) < 0.005;
}

export function parseLedgerLines(reply: unknown): LedgerLine[] {
  const lines: LedgerLine[] = [];
  ledgerRows(reply).forEach((row, i) => {
    if (row.amount === undefined || row.amount === null) return;
    const type = str(row.reference_type);
    const label = str(row.label) || sourceLabel(type) || sentenceCase(type);
    const raw = str(first(row.summary, row.description, row.notes));
    const amount = num(row.amount);
    if (!label && !raw) return;
    lines.push({
      id: str(first(row.id, row.reference_id)) || `line-${i}`,
      date: str(first(row.date, row.created_at, row.transaction_date)),
      label,
      summary: restatesAmount(raw, amount) ? '' : raw,
      amount,
      currency: str(row.currency) || 'NGN',
    });
  });
  return lines;
}

export function parseLedgerEntries(reply: unknown): LedgerEntry[] {
  return ledgerRows(reply).map((row, i) => ({
    id: `${str(first(row.transaction_id, row.id)) || 'entry'}-${i}`,
    date: str(first(row.transaction_date, row.date, row.created_at)),
    account: sentenceCase(str(row.account_category)),
    kind: sentenceCase(str(row.account_type)),
    debit: num(first(row.debit_amount, row.debit)),
    credit: num(first(row.credit_amount, row.credit)),
    reference: str(first(row.reference_id, row.reference)),
    notes: str(first(row.notes, row.description)),
    currency: str(row.currency) || 'NGN',
  }));
}

export function parseLedgerSummary(reply: unknown): LedgerSummary {
  const r = isRow(reply) ? reply : {};
  // Worked out in kobo: naira floats subtracted leave noise like -0.00000000001.
  const moneyIn = toKobo(num(r.money_in));
  const spent = toKobo(num(r.business_expenses));
  const withdrawn = toKobo(num(r.withdrawals));
  const hasLeft = r.net_cash_flow !== undefined && r.net_cash_flow !== null;
  return {
    moneyIn: toNaira(moneyIn),
    spent: toNaira(spent),
    withdrawn: toNaira(withdrawn),
    left: toNaira(hasLeft ? toKobo(num(r.net_cash_flow)) : moneyIn - spent - withdrawn),
    currency: str(r.currency) || 'NGN',
  };
}

/** Minus only for an amount below zero to the kobo, so rounding noise never shows as "−₦0". */
export function signedMoney(amount: number, currency = 'NGN'): string {
  const kobo = toKobo(amount);
  return kobo < 0 ? `−${formatMoney(toNaira(-kobo), currency)}` : formatMoney(toNaira(kobo), currency);
}

const OUTFLOW_WORDS = /expense|withdraw|refund|payout/i;

export function isLedgerOutflow(line: Pick<LedgerLine, 'amount' | 'label'>): boolean {
  return line.amount < 0 || OUTFLOW_WORDS.test(line.label);
}

/** The amount as the list shows it: outflows always below zero. */
export function shownLineAmount(line: Pick<LedgerLine, 'amount' | 'label'>): number {
  return isLedgerOutflow(line) ? -Math.abs(line.amount) : line.amount;
}

// ------------------------------------------------------------ periods

// The ledger is asked for the same named periods the sales records offer.
export const LEDGER_PERIOD_PRESETS: ReadonlyArray<{ key: string; label: string }> = PERIOD_PRESETS;
export type Range = DateRange;
export { parseDayKey, periodRange, toDayKey };

const addDays = (date: Date, days: number): Date => new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);

export interface PeriodParams {
  start_date?: string;
  end_date?: string;
}

/** The first and last day of a range as the ledger asks for them. */
export function ledgerPeriodParams(range: Range | null): PeriodParams {
  if (!range) return {};
  const lastDay = addDays(range.to, -1);
  return { start_date: toDayKey(range.from), end_date: toDayKey(lastDay < range.from ? range.from : lastDay) };
}

export function ledgerFileName(view: LedgerView, period: PeriodParams, today: Date = new Date()): string {
  const name = view === 'accounts' ? 'Ledger_advanced' : 'Ledger';
  const { start_date: start, end_date: end } = period;
  const days = !start ? toDayKey(today) : !end || start === end ? start : `${start}_to_${end}`;
  return `Kavra_${name}_${days}.csv`;
}

/** The export file of the simple view: the server's own amounts as plain numbers. */
export function ledgerLinesCsv(lines: readonly LedgerLine[]): string {
  return toCsv(
    ['Date', 'What', 'Details', 'Amount (naira)'],
    lines.map((l) => [l.date.slice(0, 10), l.label, l.summary, l.amount]),
  );
}

export function ledgerEntriesCsv(entries: readonly LedgerEntry[]): string {
  return toCsv(
    ['Date', 'Account', 'Type', 'Debit (naira)', 'Credit (naira)', 'Reference', 'Notes'],
    entries.map((e) => [e.date.slice(0, 10), e.account, e.kind, e.debit || '', e.credit || '', e.reference, e.notes]),
  );
}

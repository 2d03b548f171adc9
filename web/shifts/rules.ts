// The small rules every shift screen, dialog, export and report shares: when
// a shift is stale, what to ask at the till, how a drawer difference reads,
// who may end a shift. Pure functions; "now" is the only clock they read.
import type { ShiftRecord, ShiftSettings } from '../engine/shift-store';
import type { ShiftCashSummary } from '../engine/shift-summary';
import { formatNaira } from '../till/money';

export const DAY_MS = 86_400_000;
export const STALE_AFTER_MS = 21_600_000;

export interface ShiftUser {
  id: string;
  name: string;
  role: string;
}

export type PromptKind = 'start' | 'stale' | 'other' | 'none';
export type VarianceTone = 'balanced' | 'over' | 'short';
export type ShiftStateKey = 'Open' | 'Left open' | 'Forced close' | 'Closed';
export type CloseRight = 'own' | 'forced' | 'no';

export const ACTION_FAILED = 'That did not work. Nothing was changed.';

/** The parts of a shift record the rules read, so a shift of the frame's contract fits as well. */
export type ShiftLike = Pick<ShiftRecord, 'status' | 'openedAt'> &
  Partial<Pick<ShiftRecord, 'leftOpenAt' | 'expectedCash' | 'summary'>> & {
    openedBy?: { id: string; name: string } | null;
  };

function startOfLocalDay(ms: number): number {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** Stale once a local midnight has passed since it opened and it has been open 6 hours. */
export function isStaleShift(openedAt: string, now: Date = new Date()): boolean {
  const opened = Date.parse(openedAt);
  if (Number.isNaN(opened)) return false;
  return opened < startOfLocalDay(now.getTime()) && now.getTime() - opened >= STALE_AFTER_MS;
}

const WEEKDAY = new Intl.DateTimeFormat('en-GB', { weekday: 'long' });
const DAY_MONTH = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short' });
const DAY_MONTH_YEAR = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });

/** "today", "yesterday", a weekday within the week, else "3 Feb" (with the year when it differs). */
export function relativeDay(openedAt: string, now: Date = new Date()): string {
  const opened = new Date(openedAt);
  if (Number.isNaN(opened.getTime())) return 'today';
  // Rounded, so a day of 23 or 25 hours (clock changes) still counts as one.
  const d = Math.round((startOfLocalDay(now.getTime()) - startOfLocalDay(opened.getTime())) / DAY_MS);
  if (d <= 0) return 'today';
  if (d === 1) return 'yesterday';
  if (d < 7) return WEEKDAY.format(opened);
  return (opened.getFullYear() === now.getFullYear() ? DAY_MONTH : DAY_MONTH_YEAR).format(opened);
}

/** What to ask a person arriving at the till. */
export function shiftPrompt(
  user: ShiftUser | null,
  shift: ShiftLike | null,
  settings: ShiftSettings,
  now: Date = new Date(),
): PromptKind {
  if (!user) return 'none';
  const open = shift && shift.status === 'open' ? shift : null;
  if (open) {
    if (open.openedBy?.id === user.id) return isStaleShift(open.openedAt, now) ? 'stale' : 'none';
    return settings.sharedTills || !settings.requireShift ? 'none' : 'other';
  }
  return settings.requireShift ? 'start' : 'none';
}

/** Leaving asks a question exactly when the user's own shift is open. */
export function leaveRules(user: ShiftUser | null, shift: ShiftLike | null, _settings?: ShiftSettings): { ask: boolean } {
  return { ask: !!user && !!shift && shift.status === 'open' && shift.openedBy?.id === user.id };
}

export function varianceTone(variance: number | null, tolerance = 0): VarianceTone {
  if (variance === null || Math.abs(variance) <= tolerance) return 'balanced';
  return variance > 0 ? 'over' : 'short';
}

export function varianceLabel(variance: number | null): string {
  if (variance === null) return 'Not counted yet';
  if (variance === 0) return 'Balanced';
  return variance > 0 ? `Over by ${formatNaira(variance)}` : `Short by ${formatNaira(-variance)}`;
}

export function varianceNeedsNote(variance: number, tolerance: number, note: string): boolean {
  return Math.abs(variance) > tolerance && note.trim() === '';
}

export function shiftStateKey(shift: Pick<ShiftLike, 'status' | 'leftOpenAt'>): ShiftStateKey {
  if (shift.status === 'open') return shift.leftOpenAt ? 'Left open' : 'Open';
  return shift.status === 'forced' ? 'Forced close' : 'Closed';
}

const STATUS_LABELS: Record<ShiftStateKey, string> = {
  Open: 'Open',
  'Left open': 'Left open',
  'Forced close': 'Ended by a manager',
  Closed: 'Ended',
};

export function shiftStatusLabel(shift: Pick<ShiftLike, 'status' | 'leftOpenAt'>): string {
  return STATUS_LABELS[shiftStateKey(shift)];
}

export function varianceShortLabel(variance: number): string {
  if (variance === 0) return 'Matched';
  return variance > 0 ? `${formatNaira(variance)} over` : `${formatNaira(-variance)} short`;
}

export function shiftExpectedCash(shift: { expectedCash?: number | null; summary?: { expected: number } | null }): number {
  return shift.expectedCash ?? shift.summary?.expected ?? 0;
}

export interface CloseCheckInput {
  counted: number | null;
  expected: number;
  tolerance: number;
  note: string;
  forced: boolean;
  reason: string;
}

export interface CloseCheck {
  counted: number | null;
  expected: number;
  variance: number | null;
  tolerance: number;
  noteRequired: boolean;
  reasonRequired: boolean;
  canSubmit: boolean;
}

export function closeCheck(input: CloseCheckInput): CloseCheck {
  const variance = input.counted === null ? null : input.counted - input.expected;
  const noteRequired = variance !== null && varianceNeedsNote(variance, input.tolerance, input.note);
  const reasonRequired = input.forced && input.reason.trim() === '';
  return {
    counted: input.counted,
    expected: input.expected,
    variance,
    tolerance: input.tolerance,
    noteRequired,
    reasonRequired,
    canSubmit: input.counted !== null && !noteRequired && !reasonRequired,
  };
}

export function closeRight(user: ShiftUser | null, shift: ShiftLike, mayForce: boolean): CloseRight {
  if (!user || shift.status !== 'open') return 'no';
  if (shift.openedBy?.id === user.id) return 'own';
  return mayForce ? 'forced' : 'no';
}

export function actionErrorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'object' && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return ACTION_FAILED;
}

export function shiftSalesLine(summary: Pick<ShiftCashSummary, 'salesCount' | 'salesTotal'>): string {
  return `${summary.salesCount} ${summary.salesCount === 1 ? 'sale' : 'sales'} · ${formatNaira(summary.salesTotal)}`;
}

export interface CashLine {
  label: string;
  amount: number;
  total?: boolean;
}

export function cashLines(summary: ShiftCashSummary, options: { total?: boolean } = {}): CashLine[] {
  const lines: CashLine[] = [
    { label: 'Counted at the start', amount: summary.opening },
    { label: `Cash sales (${summary.cashSalesCount})`, amount: summary.cashSales },
  ];
  if (summary.cashRefunds > 0) lines.push({ label: 'Cash given back for returns', amount: -summary.cashRefunds });
  if (summary.cashAdded > 0) lines.push({ label: 'Cash added', amount: summary.cashAdded });
  if (summary.cashPaidOut > 0) lines.push({ label: 'Cash paid out', amount: -summary.cashPaidOut });
  if (options.total !== false) lines.push({ label: 'Should be in the drawer', amount: summary.expected, total: true });
  return lines;
}

/** A signed amount for reading: negatives with the minus sign U+2212. */
export function signedNaira(amount: number): string {
  return amount < 0 ? `\u2212${formatNaira(-amount)}` : formatNaira(amount);
}

export function shiftCashRows(
  summary: ShiftCashSummary,
  options: { total?: boolean } = {},
): { label: string; value: string; total?: boolean }[] {
  return cashLines(summary, options).map((line) => ({
    label: line.label,
    value: signedNaira(line.amount),
    ...(line.total ? { total: true } : {}),
  }));
}

const METHOD_LABELS: Record<string, string> = {
  cash: 'Cash',
  transfer: 'Bank transfer',
  card: 'Card',
  pos: 'Card (POS machine)',
  '': 'Not recorded',
};

export function paymentMethodLabel(method: string | null | undefined): string {
  const given = method ?? '';
  const known = METHOD_LABELS[given.toLowerCase()];
  if (known !== undefined) return known;
  return given.charAt(0).toUpperCase() + given.slice(1).replace(/[_-]+/g, ' ');
}

// Report periods: a chosen period as a half-open range of instants on the
// local calendar, its day count and name, the earlier period it is compared
// with, and how far back the sales kept on this computer reach.

import { DEFAULT_HISTORY_DAYS, historyKeptLabel } from '../sales/rules';
import { dayParts, nextDay, parseDay, zoneMidnight, type Zone } from '../ui/format';
import { roundHalf } from './money';

export interface ReportRange {
  from: number;
  to: number;
}

export type ReportPeriodId = 'today' | 'yesterday' | 'this_week' | 'this_month' | 'last_month' | 'last_3_months' | 'custom';

export const REPORT_PERIODS: readonly { id: ReportPeriodId; label: string }[] = [
  { id: 'today', label: 'Today' },
  { id: 'yesterday', label: 'Yesterday' },
  { id: 'this_week', label: 'This week' },
  { id: 'this_month', label: 'This month' },
  { id: 'last_month', label: 'Last month' },
  { id: 'last_3_months', label: 'Last 3 months' },
  { id: 'custom', label: 'Custom' },
];

export interface CustomDays {
  fromDay: string;
  toDay: string;
}

export interface HistoryInfo {
  mode: 'offline' | 'linked' | string;
  /** Days kept (0 = all), or null when never set. */
  days: number | null;
  /** An instant in ms, "all", or null. */
  since: number | 'all' | null;
}

// The default and the words for how much history is kept are the sales records' own.
export { DEFAULT_HISTORY_DAYS, historyKeptLabel };
const DAY_MS = 86_400_000;
const MONTHS_SHORT = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

const daysInMonth = (year: number, month: number): number => new Date(Date.UTC(year, month, 0)).getUTCDate();

/** The range of a period, or null for custom days that are missing or not real dates. */
export function reportRange(period: string, now: number, zone: Zone, custom?: CustomDays | null): ReportRange | null {
  const t = dayParts(now, zone);
  const start = (month: number, date: number, year = t.year) => zoneMidnight(year, month, date, zone);
  const tomorrow = start(t.month, t.date + 1);
  switch (period) {
    case 'today':
      return { from: start(t.month, t.date), to: tomorrow };
    case 'yesterday':
      return { from: start(t.month, t.date - 1), to: start(t.month, t.date) };
    case 'this_week':
      return { from: start(t.month, t.date - ((t.weekday + 6) % 7)), to: tomorrow };
    case 'this_month':
      return { from: start(t.month, 1), to: tomorrow };
    case 'last_month':
      return { from: start(t.month - 1, 1), to: start(t.month, 1) };
    case 'last_3_months': {
      const back = new Date(Date.UTC(t.year, t.month - 1 - 3, 1));
      const year = back.getUTCFullYear();
      const month = back.getUTCMonth() + 1;
      return { from: start(month, Math.min(t.date, daysInMonth(year, month)), year), to: tomorrow };
    }
    case 'custom': {
      const a = parseDay(custom?.fromDay);
      const b = parseDay(custom?.toDay);
      if (!a || !b || !custom) return null;
      const [first, last] = custom.fromDay <= custom.toDay ? [a, b] : [b, a];
      return {
        from: zoneMidnight(first.year, first.month, first.date, zone),
        to: zoneMidnight(last.year, last.month, last.date + 1, zone),
      };
    }
    default:
      return null;
  }
}

/** The range of one local day. */
export function dayRange(day: string, zone: Zone): ReportRange | null {
  return reportRange('custom', 0, zone, { fromDay: day, toDay: day });
}

/** How many local days the range touches. */
export function periodDayCount(range: ReportRange, zone: Zone): number {
  const last = dayParts(range.to - 1, zone).day;
  let day = dayParts(range.from, zone).day;
  let count = 0;
  while (count < 20_000) {
    count += 1;
    if (day >= last) break;
    day = nextDay(day);
  }
  return count;
}

function dayWords(day: string, withYear: boolean): string {
  const p = parseDay(day);
  if (!p) return day;
  return `${p.date} ${MONTHS_SHORT[p.month - 1]}${withYear ? ` ${p.year}` : ''}`;
}

/** "3 Feb 2025", "3 Feb to 9 Feb 2025", "28 Dec 2024 to 3 Jan 2025". */
export function periodLabel(range: ReportRange, zone: Zone): string {
  const first = dayParts(range.from, zone).day;
  const last = dayParts(range.to - 1, zone).day;
  if (first === last) return dayWords(first, true);
  if (first.slice(0, 4) === last.slice(0, 4)) return `${dayWords(first, false)} to ${dayWords(last, true)}`;
  return `${dayWords(first, true)} to ${dayWords(last, true)}`;
}

export type ComparisonKey = 'today' | 'yesterday' | 'week' | 'month' | 'lastMonth' | 'custom';

export const COMPARISON_KEYS: Readonly<Record<ReportPeriodId, ComparisonKey>> = {
  today: 'today',
  yesterday: 'yesterday',
  this_week: 'week',
  this_month: 'month',
  last_month: 'lastMonth',
  last_3_months: 'custom',
  custom: 'custom',
};

/** Whole local days between two midnights, read off the calendar so a clock change does not count. */
function calendarDays(from: number, to: number, zone: Zone): number {
  const a = dayParts(from, zone);
  const b = dayParts(to, zone);
  return roundHalf((Date.UTC(b.year, b.month - 1, b.date) - Date.UTC(a.year, a.month - 1, a.date)) / DAY_MS);
}

/**
 * The earlier period a range is compared with. A period still running is
 * compared with the same stretch of the period before, never with more; in
 * every case the comparison ends by the range's start.
 */
export function previousPeriod(key: string, range: ReportRange, now: number, zone: Zone): { range: ReportRange; label: string } {
  const f = dayParts(range.from, zone);
  let start: number;
  let label: string;
  switch (key) {
    case 'today':
      start = zoneMidnight(f.year, f.month, f.date - 1, zone);
      label = 'yesterday';
      break;
    case 'yesterday':
      start = zoneMidnight(f.year, f.month, f.date - 1, zone);
      label = 'the day before';
      break;
    case 'week':
      start = zoneMidnight(f.year, f.month, f.date - 7, zone);
      label = 'last week';
      break;
    case 'month':
      start = zoneMidnight(f.year, f.month - 1, 1, zone);
      label = 'last month';
      break;
    case 'lastMonth':
      start = zoneMidnight(f.year, f.month - 1, 1, zone);
      label = 'the month before';
      break;
    default: {
      const n = Math.max(1, calendarDays(range.from, range.to, zone));
      start = zoneMidnight(f.year, f.month, f.date - n, zone);
      label = n === 1 ? 'the day before' : `the previous ${n} days`;
    }
  }
  const elapsed = now < range.to ? Math.max(0, now - range.from) : Number.POSITIVE_INFINITY;
  return { range: { from: start, to: Math.min(start + elapsed, range.from) }, label };
}

/** The comparison of a report period. */
export function comparisonFor(period: ReportPeriodId, range: ReportRange, now: number, zone: Zone) {
  return previousPeriod(COMPARISON_KEYS[period], range, now, zone);
}

export interface Move {
  pct: number | null;
  previous: number | null;
}

/** The change from an earlier value in whole percent; none without an earlier value above 0. */
export function percentMove(now: number, before: number | null | undefined): Move {
  if (before === null || before === undefined || !(before > 0)) return { pct: null, previous: before ?? null };
  return { pct: roundHalf(((now - before) / before) * 100), previous: before };
}

/** The first instant of the sales kept on this computer, or null when all of it is kept. */
export function historyStart(history: HistoryInfo, loadedAt: number): number | null {
  if (history.mode === 'offline' || history.since === 'all' || history.days === 0) return null;
  if (typeof history.since === 'number') return history.since;
  return loadedAt - (history.days ?? DEFAULT_HISTORY_DAYS) * DAY_MS;
}

/** The sentence shown when a period starts before the history kept on this computer. */
export function historyNotice(range: ReportRange, history: HistoryInfo, loadedAt: number, zone: Zone): string | null {
  const start = historyStart(history, loadedAt);
  if (start === null || range.from >= start) return null;
  const kept = historyKeptLabel(history.days ?? DEFAULT_HISTORY_DAYS);
  const date = periodLabel({ from: start, to: start + 1 }, zone);
  if (range.to <= start) return `This computer only keeps ${kept} of sales (from ${date}), so there are no sales on it for this period.`;
  return `This computer only keeps ${kept} of sales (from ${date}). Sales before that are not on this computer, so the figures for this period only cover the days from then on.`;
}

/** The text form of a range in query keys. */
export function rangeText(range: ReportRange | null | undefined): string {
  return range ? `${range.from}-${range.to}` : 'none';
}

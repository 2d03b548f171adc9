// Reading the figures for the shop owner: sales by hour and the busiest
// hours, the sentence under the sales chart, the headline figures, the list
// of things that need attention and the short money over a chart's top bar.

import type { ShiftRecord } from '../engine/shift-store';
import { dayParts, dayStart, hourLabel, shortDayLabel, type Zone } from '../ui/format';
import {
  paymentsByMethod,
  productSales,
  profitTotals,
  summarizeSales,
  topProducts,
  type PaymentFigures,
  type ProfitTotals,
  type SalesSummary,
  type TrendPoint,
} from './figures';
import { percentMove, type Move } from './periods';
import { roundHalf } from './money';
import { idleStock, varianceByPerson } from './stock-people';
import type { ReportData } from './data';

// ---------------------------------------------------------------- time of day

export interface HourBucket {
  hour: number;
  count: number;
  net: number;
}

export function hourBuckets(view: ReportData['view'], zone: Zone): HourBucket[] {
  const buckets = Array.from({ length: 24 }, (_, hour) => ({ hour, count: 0, net: 0 }));
  // A bucket lies within one hour of the zone's clock.
  for (const quarter of view.buckets) {
    if (quarter.counted === 0) continue;
    const bucket = buckets[dayParts(quarter.startMs, zone).hour];
    bucket.count += quarter.counted;
    bucket.net += quarter.countedTotal;
  }
  return buckets;
}

/** The three hours with the most sales, when they hold at least 35% of ten or more. */
export function busiestWindow(buckets: readonly HourBucket[]): { from: number; to: number } | null {
  const total = buckets.reduce((sum, b) => sum + b.count, 0);
  if (total < 10) return null;
  const countAt = (hour: number) => buckets.find((b) => b.hour === hour)?.count ?? 0;
  let best = -1;
  let bestStart = 0;
  for (let start = 0; start <= 21; start += 1) {
    const count = countAt(start) + countAt(start + 1) + countAt(start + 2);
    if (count > best) {
      best = count;
      bestStart = start;
    }
  }
  return best >= total * 0.35 ? { from: bestStart, to: bestStart + 3 } : null;
}

const windowWords = (w: { from: number; to: number }) => `${hourLabel(w.from)} and ${hourLabel(w.to % 24)}`;

export function busyHoursTip(buckets: readonly HourBucket[]): string {
  const w = busiestWindow(buckets);
  return w ? `Busiest between ${windowWords(w)}. Have your most people on then.` : '';
}

const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MONTHS_SHORT = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const weekdayOf = (day: string): number => new Date(`${day}T00:00:00Z`).getUTCDay();
const capital = (text: string): string => text.charAt(0).toUpperCase() + text.slice(1);

/** "a", "a and b", "a, b and c". */
function joinParts(parts: readonly string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
}

export interface NarrativeInput {
  grain: 'hour' | 'day' | 'week';
  points: readonly TrendPoint[];
  hours: readonly HourBucket[];
  days: number;
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** The sentence or two under the sales chart; empty when there is nothing to say. */
export function salesNarrative({ grain, points, hours, days }: NarrativeInput): string {
  const window = busiestWindow(hours);
  const tail = window ? `most sales came between ${windowWords(window)}` : null;
  if (grain === 'hour') return window ? `Busiest between ${windowWords(window)}.` : '';
  const selling = points.filter((p) => p.net > 0);
  if (selling.length === 0) return '';
  const nameOf = (p: TrendPoint): string => {
    if (grain === 'week') {
      const [, month, date] = p.key.split('-').map(Number);
      return `the week of ${date} ${MONTHS_SHORT[month - 1]}`;
    }
    return days <= 7 ? WEEKDAYS[weekdayOf(p.key)] : shortDayLabel(p.key);
  };
  const mid = median(selling.map((p) => p.net));
  const best =
    selling.length >= 2
      ? selling
          .filter((p) => p.net >= mid * 1.15)
          .sort((a, b) => b.net - a.net)
          .slice(0, grain === 'week' ? 1 : 3)
      : [];

  let first: string | null = null;
  if (best.length === 1) first = `${nameOf(best[0])} was your best ${grain === 'week' ? 'week' : 'day'}`;
  else if (best.length > 1) first = `${joinParts(best.map(nameOf))} were your best days`;
  else if (selling.length >= 3) first = days <= 7 ? 'Sales were steady through the week' : 'Sales were steady through the period';

  const parts: string[] = [];
  if (selling.length >= 3) {
    let lowest = selling[0];
    for (const p of selling) if (p.net <= lowest.net) lowest = p;
    if (lowest.net <= mid * 0.6 && !best.includes(lowest)) parts.push(`${nameOf(lowest)} was the quietest`);
  }
  if (grain === 'day') {
    const empty = points.filter((p) => p.net <= 0).length;
    if (empty > 0) parts.push(`${empty} ${empty === 1 ? 'day' : 'days'} had no sales`);
  }
  if (grain === 'day' && days >= 14 && points.length > 0) {
    const sums = Array.from({ length: 7 }, () => ({ net: 0, n: 0 }));
    for (const p of points) {
      const w = sums[weekdayOf(p.key)];
      w.net += p.net;
      w.n += 1;
    }
    const overall = points.reduce((sum, p) => sum + p.net, 0) / points.length;
    let top = -1;
    let topMean = Number.NEGATIVE_INFINITY;
    sums.forEach((w, i) => {
      if (w.n > 0 && w.net / w.n > topMean) {
        topMean = w.net / w.n;
        top = i;
      }
    });
    if (overall > 0 && top >= 0 && topMean >= 1.2 * overall) parts.push(`${WEEKDAYS[top]}s are your strongest`);
  }
  if (tail && parts.length < 2) parts.push(tail);

  return [first, parts.length > 0 ? joinParts(parts) : null]
    .filter((s): s is string => !!s)
    .map((s) => `${capital(s)}.`)
    .join(' ');
}

// ---------------------------------------------------------------- insights

/** Ended shifts and the sum of their drawer differences. */
export function drawerTotals(shifts: readonly ShiftRecord[]): { closed: number; open: number; variance: number } {
  let closed = 0;
  let open = 0;
  let variance = 0;
  for (const shift of shifts) {
    if (shift.status === 'open') open += 1;
    else {
      closed += 1;
      variance += shift.variance ?? 0;
    }
  }
  return { closed, open, variance };
}

export interface Headline {
  net: { value: number; move: Move };
  profit: { value: number; margin: number | null; marginMove: number | null; known: boolean };
  sales: { count: number; average: number; move: Move };
  cash: { closed: number; variance: number };
}

export function headlineFigures(
  current: { summary: SalesSummary; profit: ProfitTotals; shifts: readonly ShiftRecord[] },
  comparison: { summary: SalesSummary; profit: ProfitTotals } | null,
): Headline {
  const { summary, profit } = current;
  const marginMove =
    comparison && profit.margin !== null && comparison.profit.margin !== null && comparison.profit.lines > 0
      ? roundHalf(profit.margin - comparison.profit.margin)
      : null;
  const totals = drawerTotals(current.shifts);
  return {
    net: { value: summary.netSales, move: percentMove(summary.netSales, comparison?.summary.netSales) },
    profit: { value: profit.profit, margin: profit.margin, marginMove, known: profit.lines > 0 },
    sales: { count: summary.count, average: summary.averageSale, move: percentMove(summary.count, comparison?.summary.count) },
    cash: { closed: totals.closed, variance: totals.variance },
  };
}

export type AttentionAction = { label: string; to: string } | { label: string; tab: string };

export interface AttentionItem {
  key: string;
  title: string;
  reason: string;
  amount: number | null;
  action: AttentionAction;
}

/** "Ada’s", "James’". */
function possessive(name: string): string {
  const shown = capital(name);
  return shown.endsWith('s') ? `${shown}’` : `${shown}’s`;
}

const ORDINALS = ['', '2nd', '3rd', '4th', '5th', '6th', '7th', '8th', '9th', '10th'];

/** The best sellers the attention list checks for running out, and the products in stock it names that did not sell. */
export const BEST_SELLERS_CHECKED = 10;
export const IDLE_NAMED = 2;

export interface DataWithShifts {
  data: ReportData;
  shifts: readonly ShiftRecord[];
}

export function attentionItems(
  { data, shifts }: DataWithShifts,
  figures: { payments: PaymentFigures; profit: ProfitTotals },
  now: number,
  zone: Zone,
): AttentionItem[] {
  const items: AttentionItem[] = [];
  const { unconfirmed } = figures.payments;
  if (unconfirmed.count > 0) {
    const one = unconfirmed.count === 1;
    items.push({
      key: 'transfers',
      title: one ? '1 card or transfer payment isn’t confirmed' : `${unconfirmed.count} card or transfer payments aren’t confirmed`,
      reason: one ? 'Check your bank or card terminal before you count it' : 'Check your bank or card terminal before you count them',
      amount: unconfirmed.total,
      action: { label: one ? 'Check it' : 'Check them', to: '/sales?view=unconfirmed' },
    });
  }
  for (const drawer of varianceByPerson(shifts)) {
    if (drawer.variance >= 0 || drawer.short < 1) continue;
    items.push({
      key: `short:${drawer.name}`,
      title: `${possessive(drawer.name)} drawer was short${drawer.short > 1 ? ` ${drawer.short} times` : ''}`,
      reason: `Across ${drawer.shifts} ended ${drawer.shifts === 1 ? 'shift' : 'shifts'}`,
      amount: drawer.variance,
      action: { label: 'Open shifts', to: '/shifts' },
    });
  }
  topProducts(productSales(data.view, data.catalog), 'revenue', BEST_SELLERS_CHECKED).forEach((row, m) => {
    const item = row.itemId ? data.catalog.byId.get(row.itemId) : undefined;
    if (!item || item.quantity > 0 || row.revenue <= 0) return;
    items.push({
      key: `out:${item.id}`,
      title: `${row.name} has run out`,
      reason: `${m === 0 ? 'Your best seller' : `Your ${ORDINALS[m]} best seller`}. It brought in this much in this period`,
      amount: row.revenue,
      action: { label: 'Restock', to: `/inventory/${item.id}?restock=1` },
    });
  });
  const today = dayStart(now, zone);
  const open = shifts.filter((s) => s.status === 'open' && s.openedAtMs < today).sort((a, b) => b.openedAtMs - a.openedAtMs);
  for (const shift of open) {
    const when = reportRelativeDay(shift.openedAtMs, now, zone);
    const name = shift.openedBy?.name?.trim();
    items.push({
      key: `open:${shift.id}`,
      title: name ? `${possessive(name)} shift from ${when} is still open` : `A shift from ${when} is still open`,
      reason: 'Its cash isn’t counted until it’s ended',
      amount: null,
      action: { label: 'End it', to: `/shifts/${shift.id}` },
    });
  }
  const idle = data.idle ?? idleStock(data.view, data.catalog, IDLE_NAMED);
  const tied = idle.atCost;
  if (tied > 0) {
    const [first, second] = idle.first;
    const names = idle.count === 1 ? `${first.item.name} holds the most` : `${first.item.name} and ${second.item.name} hold the most`;
    items.push({
      key: 'slow',
      title: `${idle.count} ${idle.count === 1 ? 'product' : 'products'} in stock didn’t sell`,
      reason: `Money tied up, at cost. ${names}`,
      amount: tied,
      action: { label: 'See them', tab: 'products' },
    });
  }
  const { excluded } = figures.profit;
  if (excluded.lines > 0) {
    const n = excluded.products.length;
    items.push({
      key: 'nocost',
      title: 'Sales left out of your profit',
      reason: n === 1 ? `${n} product has no cost price, so its profit can’t be worked out` : `${n} products have no cost price, so their profit can’t be worked out`,
      amount: excluded.revenue,
      action: { label: 'Add costs', to: '/inventory' },
    });
  }
  return items;
}

export interface OverviewFigures {
  summary: SalesSummary;
  profit: ProfitTotals;
  payments: PaymentFigures;
  headline: Headline;
  attention: AttentionItem[];
}

export function overviewFigures(current: DataWithShifts, comparison: ReportData | null, zone: Zone, now: number): OverviewFigures {
  const summary = summarizeSales(current.data.view, zone, now);
  const profit = profitTotals(current.data.view, current.data.catalog);
  const payments = paymentsByMethod(current.data.view);
  const before = comparison
    ? { summary: summarizeSales(comparison.view, zone, now), profit: profitTotals(comparison.view, comparison.catalog) }
    : null;
  return {
    summary,
    profit,
    payments,
    headline: headlineFigures({ summary, profit, shifts: current.shifts }, before),
    attention: attentionItems(current, { payments, profit }, now, zone),
  };
}

/** "today", "yesterday", "Tuesday", "3 Feb". */
export function reportRelativeDay(instant: number, now: number, zone: Zone): string {
  const d = roundHalf((dayStart(now, zone) - dayStart(instant, zone)) / 86_400_000);
  if (d <= 0) return 'today';
  if (d === 1) return 'yesterday';
  const p = dayParts(instant, zone);
  if (d <= 6) return WEEKDAYS[p.weekday];
  return `${p.date} ${MONTHS_SHORT[p.month - 1]}`;
}

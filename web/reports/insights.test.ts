import { describe, expect, it } from 'vitest';
import type { ReportData } from './data';
import { reportCatalog, reportView, summarizeSales, type TrendPoint } from './figures';
import { attentionItems, busiestWindow, busyHoursTip, hourBuckets, overviewFigures, reportRelativeDay, salesNarrative, type HourBucket } from './insights';
import { shortNaira } from './money';
import { LAGOS, WEEK, WEEK_CATEGORIES, WEEK_NOW, WEEK_PRODUCTS, WEEK_SALES, WEEK_SHIFTS, at, sale } from './test-kit';

function weekData(sales = WEEK_SALES): ReportData {
  return {
    range: WEEK,
    view: reportView(sales, WEEK),
    catalog: reportCatalog(WEEK_PRODUCTS, WEEK_CATEGORIES),
    idle: null,
    movements: [],
    newCustomers: { total: 0, customers: [] },
    history: { days: null, since: null },
    loadedAt: WEEK_NOW,
  };
}

/** Buckets with the given number of sales at each hour. */
function hours(counts: Record<number, number>): HourBucket[] {
  return Array.from({ length: 24 }, (_, hour) => ({ hour, count: counts[hour] ?? 0, net: 0 }));
}

describe('time of day', () => {
  it('buckets sales that count by their local hour', () => {
    const buckets = hourBuckets(weekData().view, LAGOS);
    expect(buckets).toHaveLength(24);
    expect(buckets.filter((b) => b.count > 0)).toEqual([
      { hour: 10, count: 1, net: 10_000 },
      { hour: 11, count: 1, net: 5_000 },
      { hour: 12, count: 1, net: 2_000 },
    ]);
  });

  it.each([
    ['nine sales are too few', { 10: 3, 11: 3, 12: 3 }, null],
    ['three of ten in the window is not enough', { 0: 1, 3: 1, 6: 1, 9: 3, 13: 1, 16: 1, 19: 1, 22: 1 }, null],
    ['four of ten from 9 am', { 0: 1, 3: 1, 9: 2, 10: 1, 11: 1, 15: 1, 18: 1, 22: 2 }, { from: 9, to: 12 }],
    ['the first of equal windows wins', { 1: 5, 2: 5, 20: 5, 21: 5 }, { from: 0, to: 3 }],
    ['a window from 9 pm is the last tried', { 21: 4, 22: 4, 23: 4, 5: 1 }, { from: 21, to: 24 }],
  ])('%s', (_name, counts, window) => {
    expect(busiestWindow(hours(counts))).toEqual(window);
  });

  it('words the busy hours, midnight as 12 am', () => {
    expect(busyHoursTip(hours({ 21: 4, 22: 4, 23: 4 }))).toBe('Busiest between 9 pm and 12 am. Have your most people on then.');
    expect(busyHoursTip(hours({ 9: 4, 10: 4, 11: 2 }))).toBe('Busiest between 9 am and 12 pm. Have your most people on then.');
    expect(busyHoursTip(hours({ 9: 1 }))).toBe('');
  });
});

describe('salesNarrative', () => {
  const days = (nets: number[], first = '2025-02-03'): TrendPoint[] =>
    nets.map((net, i) => {
      const key = new Date(Date.parse(`${first}T00:00:00Z`) + i * 86_400_000).toISOString().slice(0, 10);
      return { key, endKey: key, count: net > 0 ? 1 : 0, net };
    });
  const none = hours({});

  it.each([
    ['steady week', days([100, 100, 100]), 7, 'Sales were steady through the week.'],
    ['one best day', days([300, 100, 100, 100]), 7, 'Monday was your best day.'],
    ['steady with a quiet day', days([100, 100, 40]), 7, 'Sales were steady through the week. Wednesday was the quietest.'],
    ['days without sales', days([100, 100, 100, 0, 0]), 7, 'Sales were steady through the week. 2 days had no sales.'],
    ['two best days in a longer period', days([300, 100, 280, 100, 100, 100, 100, 100, 100, 100]), 10, 'Mon 3 Feb and Wed 5 Feb were your best days.'],
    ['nothing sold', days([0, 0]), 7, ''],
    ['one selling day', days([500, 0]), 7, '1 day had no sales.'],
  ])('%s', (_name, points, span, text) => {
    expect(salesNarrative({ grain: 'day', points, hours: none, days: span })).toBe(text);
  });

  it('adds the busy hours when there is room, and the strongest weekday over two weeks', () => {
    const busy = hours({ 9: 4, 10: 4, 11: 4 });
    expect(salesNarrative({ grain: 'day', points: days([100, 100, 100]), hours: busy, days: 7 })).toBe(
      'Sales were steady through the week. Most sales came between 9 am and 12 pm.',
    );
    // Fourteen days from Monday; Saturdays sell double.
    const two = days([100, 100, 100, 100, 100, 200, 100, 100, 100, 100, 100, 100, 200, 100]);
    expect(salesNarrative({ grain: 'day', points: two, hours: none, days: 14 })).toBe(
      'Sat 8 Feb and Sat 15 Feb were your best days. Saturdays are your strongest.',
    );
  });

  it('names weeks and single days by the hour', () => {
    const weeks: TrendPoint[] = [
      { key: '2025-01-01', endKey: '2025-01-05', count: 3, net: 100 },
      { key: '2025-01-06', endKey: '2025-01-12', count: 3, net: 400 },
      { key: '2025-01-13', endKey: '2025-01-19', count: 3, net: 100 },
    ];
    expect(salesNarrative({ grain: 'week', points: weeks, hours: none, days: 19 })).toBe('The week of 6 Jan was your best week.');
    expect(salesNarrative({ grain: 'hour', points: [], hours: hours({ 9: 4, 10: 4, 11: 4 }), days: 1 })).toBe('Busiest between 9 am and 12 pm.');
    expect(salesNarrative({ grain: 'hour', points: [], hours: none, days: 1 })).toBe('');
  });
});

describe('attention and headline', () => {
  it('lists what needs attention, in order', () => {
    const items = overviewFigures({ data: weekData(), shifts: WEEK_SHIFTS }, null, LAGOS, WEEK_NOW).attention;
    expect(items).toEqual([
      {
        key: 'transfers',
        title: '1 card or transfer payment isn’t confirmed',
        reason: 'Check your bank or card terminal before you count it',
        amount: 5_000,
        action: { label: 'Check it', to: '/sales?view=unconfirmed' },
      },
      { key: 'short:Ada', title: 'Ada’s drawer was short', reason: 'Across 2 ended shifts', amount: -300, action: { label: 'Open shifts', to: '/shifts' } },
      {
        key: 'out:i1',
        title: 'Rice has run out',
        reason: 'Your 2nd best seller. It brought in this much in this period',
        amount: 5_000,
        action: { label: 'Restock', to: '/inventory/i1?restock=1' },
      },
      {
        key: 'open:h3',
        title: 'Chidi’s shift from yesterday is still open',
        reason: 'Its cash isn’t counted until it’s ended',
        amount: null,
        action: { label: 'End it', to: '/shifts/h3' },
      },
      { key: 'slow', title: '1 product in stock didn’t sell', reason: 'Money tied up, at cost. Lamp holds the most', amount: 12_000, action: { label: 'See them', tab: 'products' } },
      {
        key: 'nocost',
        title: 'Sales left out of your profit',
        reason: '1 product has no cost price, so its profit can’t be worked out',
        amount: 5_000,
        action: { label: 'Add costs', to: '/inventory' },
      },
    ]);
  });

  it('counts short shifts and names without an extra s', () => {
    const shifts = [
      { id: 'a', openedAtMs: at('2025-02-03T08:00:00'), status: 'closed' as const, variance: -100, openedBy: { id: 'u', name: 'james' } },
      { id: 'b', openedAtMs: at('2025-02-04T08:00:00'), status: 'forced' as const, variance: -200, openedBy: { id: 'u', name: 'james' } },
      { id: 'c', openedAtMs: at('2025-02-01T08:00:00'), status: 'open' as const, variance: null, openedBy: null },
    ].map((s) => ({ ...WEEK_SHIFTS[0], ...s }));
    const data = weekData([]);
    const { payments, profit } = overviewFigures({ data, shifts }, null, LAGOS, WEEK_NOW);
    const items = attentionItems({ data, shifts }, { payments, profit }, WEEK_NOW, LAGOS);
    expect(items.map((i) => i.title)).toEqual(['James’ drawer was short 2 times', 'A shift from 1 Feb is still open', '3 products in stock didn’t sell']);
    expect(items[2].reason).toBe('Money tied up, at cost. Beans and Lamp hold the most');
  });

  it('compares the headline with the period before', () => {
    const before = weekData([sale({ id: 'p', atMs: at('2025-02-04T10:00:00'), total: 20_000 })]);
    const { headline } = overviewFigures({ data: weekData(), shifts: WEEK_SHIFTS }, before, LAGOS, WEEK_NOW);
    expect(headline).toEqual({
      net: { value: 10_000, move: { pct: -50, previous: 20_000 } },
      profit: { value: 1_000, margin: 20, marginMove: null, known: true },
      sales: { count: 3, average: 3_333, move: { pct: 200, previous: 1 } },
      cash: { closed: 2, variance: -300 },
    });
    expect(summarizeSales(before.view, LAGOS, WEEK_NOW).netSales).toBe(20_000);
  });
});

describe('words', () => {
  it.each([
    [1_250_000_000, '₦13m'],
    [150_000_000, '₦1.5m'],
    [100_000_000, '₦1m'],
    [950_000, '₦10k'],
    [99_900, '₦999'],
    [12_345, '₦123.45'],
  ])('shortNaira %s', (kobo, text) => {
    expect(shortNaira(kobo)).toBe(text);
  });

  it.each([
    ['2025-02-09T06:00:00', 'today'],
    ['2025-02-08T23:59:00', 'yesterday'],
    ['2025-02-04T10:00:00', 'Tuesday'],
    ['2025-02-03T10:00:00', 'Monday'],
    ['2025-02-02T10:00:00', '2 Feb'],
    ['2025-02-10T10:00:00', 'today'],
  ])('reportRelativeDay %s', (when, text) => {
    expect(reportRelativeDay(at(when), WEEK_NOW, LAGOS)).toBe(text);
  });
});

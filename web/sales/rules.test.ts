import { describe, expect, it } from 'vitest';
import type { SalesInsight } from '../engine';
import {
  compareChange,
  comparisonChip,
  DEFAULT_SALES_FILTERS,
  historyCoverageNote,
  historyKeptLabel,
  loadSalesColumns,
  parseDayKey,
  periodRange,
  previousPeriod,
  rangeKey,
  saleDisplayStatus,
  saleHasDiscount,
  salePaymentInfo,
  saleReturnState,
  salesFilterSet,
  salesQueryParams,
  salesSummaryModel,
  saleUnits,
  saveSalesColumns,
  summaryExtras,
  toDayKey,
  toggleSalesColumn,
  type SaleLike,
} from './rules';

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);
const days = (r: { from: Date; to: Date } | null) => r && [toDayKey(r.from), toDayKey(r.to)];

describe('day keys', () => {
  it.each([
    ['2026-03-01', '2026-03-01'],
    ['2024-02-29', '2024-02-29'],
    ['2026-02-30', null],
    ['2025-02-29', null],
    ['2026-13-01', null],
    ['2026-3-01', null],
    ['2026-03-01 ', null],
    ['', null],
  ])('%j reads as %j', (text, expected) => {
    const date = parseDayKey(text);
    expect(date && toDayKey(date)).toBe(expected);
    if (date) expect([date.getHours(), date.getMinutes()]).toEqual([0, 0]);
  });
});

describe('periodRange', () => {
  const wednesday = local(2026, 3, 11, 15, 30);
  it.each([
    ['today', wednesday, {}, ['2026-03-11', '2026-03-12']],
    ['yesterday', wednesday, {}, ['2026-03-10', '2026-03-11']],
    ['week', wednesday, {}, ['2026-03-09', '2026-03-16']],
    // A Sunday belongs to the week that began the Monday before.
    ['week', local(2026, 3, 15, 23, 59), {}, ['2026-03-09', '2026-03-16']],
    ['week', local(2026, 3, 16, 0, 0), {}, ['2026-03-16', '2026-03-23']],
    ['month', wednesday, {}, ['2026-03-01', '2026-04-01']],
    ['lastMonth', wednesday, {}, ['2026-02-01', '2026-03-01']],
    ['lastMonth', local(2026, 1, 5), {}, ['2025-12-01', '2026-01-01']],
    ['month', local(2025, 12, 31), {}, ['2025-12-01', '2026-01-01']],
    ['custom', wednesday, { fromDay: '2026-03-01', toDay: '2026-03-31' }, ['2026-03-01', '2026-04-01']],
    ['custom', wednesday, { fromDay: '2026-03-05', toDay: '2026-03-05' }, ['2026-03-05', '2026-03-06']],
    ['custom', wednesday, { fromDay: '2026-03-06', toDay: '2026-03-05' }, null],
    ['custom', wednesday, { fromDay: '2026-02-30', toDay: '2026-03-05' }, null],
    ['custom', wednesday, { fromDay: '2026-03-01' }, null],
    ['unknown', wednesday, {}, null],
  ])('%s at %s with %j', (preset, now, custom, expected) => {
    expect(days(periodRange(preset, now, custom))).toEqual(expected);
  });
});

describe('previousPeriod', () => {
  it.each([
    ['today', local(2026, 3, 11, 9), 'yesterday', ['2026-03-10', '2026-03-10T09:00']],
    ['yesterday', local(2026, 3, 11, 9), 'the day before', ['2026-03-09', '2026-03-10T00:00']],
    ['week', local(2026, 3, 11, 9), 'last week', ['2026-03-02', '2026-03-04T09:00']],
    ['lastMonth', local(2026, 3, 11, 9), 'the month before', ['2026-01-01', '2026-02-01T00:00']],
  ])('%s: compared with %s', (preset, now, label, [from, to]) => {
    const range = periodRange(preset, now)!;
    const previous = previousPeriod(preset, range, now);
    expect(previous.label).toBe(label);
    expect(toDayKey(previous.range.from)).toBe(from);
    const end = previous.range.to;
    expect(`${toDayKey(end)}T${String(end.getHours()).padStart(2, '0')}:${String(end.getMinutes()).padStart(2, '0')}`).toBe(to);
  });

  it('compares a running month with the same stretch of the month before', () => {
    const now = local(2026, 3, 10, 15);
    const range = periodRange('month', now)!;
    const previous = previousPeriod('month', range, now);
    expect(previous.label).toBe('last month');
    expect(previous.range.from).toEqual(local(2026, 2, 1));
    expect(previous.range.to.getTime() - previous.range.from.getTime()).toBe((9 * 24 + 15) * 3_600_000);
  });

  it('never lets the comparison run into the period itself', () => {
    // 31 days of March so far against February's 28.
    const now = local(2026, 3, 31, 23);
    const previous = previousPeriod('month', periodRange('month', now)!, now);
    expect(previous.range.to).toEqual(local(2026, 3, 1));
  });

  it.each([
    [{ fromDay: '2026-03-01', toDay: '2026-03-10' }, 'the previous 10 days', ['2026-02-19', '2026-03-01']],
    [{ fromDay: '2026-03-05', toDay: '2026-03-05' }, 'the day before', ['2026-03-04', '2026-03-05']],
  ])('custom %j compares with %s', (custom, label, expected) => {
    const now = local(2026, 4, 20);
    const previous = previousPeriod('custom', periodRange('custom', now, custom)!, now);
    expect(previous.label).toBe(label);
    expect(days(previous.range)).toEqual(expected);
  });

  it('keys a range by its instants', () => {
    const range = { from: new Date(1000), to: new Date(5000) };
    expect([rangeKey(range), rangeKey(null)]).toEqual(['1000-5000', 'none']);
  });
});

describe('compareChange and its chip', () => {
  it.each([
    [115, 100, { pct: 15, dir: 'up' }, { kind: 'change', text: 'up 15% vs last week', dir: 'up', tone: 'good' }],
    [0, 100, { pct: -100, dir: 'down' }, { kind: 'change', text: 'down 100% vs last week', dir: 'down', tone: 'bad' }],
    [100, 100, { pct: 0, dir: 'flat' }, { kind: 'change', text: 'no change vs last week', dir: 'flat', tone: 'neutral' }],
    // Halves round up, also below zero.
    [1005, 1000, { pct: 1, dir: 'up' }, expect.anything()],
    [125, 200, { pct: -37, dir: 'down' }, expect.anything()],
    [100.4, 100, { pct: 0, dir: 'flat' }, expect.anything()],
    [50, 0, { pct: null, dir: 'none' }, { kind: 'hidden' }],
    [50, null, { pct: null, dir: 'none' }, { kind: 'hidden' }],
  ])('%s against %s', (current, previous, change, chip) => {
    expect(compareChange(current, previous)).toEqual(change);
    expect(comparisonChip(compareChange(current, previous), 'last week', null)).toEqual(chip);
  });

  it('gives the information chip when there is a note and nothing to compare', () => {
    const none = compareChange(10, null);
    expect(comparisonChip(none, 'x', 'These numbers are INCOMPLETE.')).toEqual({ kind: 'info', tip: 'These numbers are INCOMPLETE.', incomplete: true });
    expect(comparisonChip(none, 'x', 'Not compared.')).toMatchObject({ kind: 'info', incomplete: false });
  });
});

describe('historyCoverageNote', () => {
  const now = local(2026, 6, 30, 12);
  const daysAgo = (n: number) => new Date(now.getTime() - n * 86_400_000);
  const range = (fromAgo: number, toAgo: number) => ({ from: daysAgo(fromAgo), to: daysAgo(toAgo) });
  const INCOMPLETE =
    'This computer keeps 90 days of sales, and this period starts before that, so these numbers are incomplete. You can keep more in Preferences.';

  it.each([
    ['no coverage', range(100, 0), range(200, 100), null, { note: null, canCompare: true }],
    ['never synced', range(100, 0), range(200, 100), { oldest: null, historyDays: 90, synced: false }, { note: null, canCompare: true }],
    ['all history kept', range(400, 0), range(800, 400), { oldest: null, historyDays: 0, synced: true }, { note: null, canCompare: true }],
    ['inside 90 days', range(30, 0), range(60, 30), { oldest: null, historyDays: 90, synced: true }, { note: null, canCompare: true }],
    ['starts 100 days ago', range(100, 0), range(200, 100), { oldest: null, historyDays: 90, synced: true }, { note: INCOMPLETE, canCompare: false }],
    ['days missing: 90 by default', range(100, 0), null, { oldest: null, historyDays: null, synced: true }, { note: INCOMPLETE, canCompare: false }],
    [
      'the kept sales reach back further',
      range(100, 0),
      range(200, 100),
      { oldest: daysAgo(300).toISOString(), historyDays: 90, synced: true },
      { note: null, canCompare: true },
    ],
    [
      'only the comparison is too old',
      range(60, 0),
      range(120, 60),
      { oldest: null, historyDays: 365, synced: true },
      { note: null, canCompare: true },
    ],
    [
      'the comparison goes too far back',
      range(60, 0),
      range(120, 60),
      { oldest: null, historyDays: 90, synced: true },
      {
        note: 'The period before this one goes back further than the 90 days of sales kept on this computer, so it is not compared.',
        canCompare: false,
      },
    ],
  ])('%s', (_name, current, compare, coverage, expected) => {
    expect(historyCoverageNote(current, compare, coverage, now)).toEqual(expected);
  });

  it.each([
    [90, '90 days'],
    [365, '1 year'],
    [1095, '3 years'],
    [0, 'all history'],
    [30, '30 days'],
  ])('keeps %s days: %s', (n, label) => {
    expect(historyKeptLabel(n)).toBe(label);
  });
});

describe('filters', () => {
  const range = { from: new Date('2026-03-01T00:00:00Z'), to: new Date('2026-03-02T00:00:00Z') };
  it.each([
    ['nothing set', null, {}, {}],
    ['a range', range, {}, { from: '2026-03-01T00:00:00.000Z', to: '2026-03-02T00:00:00.000Z' }],
    ['only spaces searched', null, { search: '   ' }, {}],
    ['a trimmed search', null, { search: '  A12 ' }, { search: 'A12' }],
    [
      'every filter',
      null,
      { payment: 'card', staff: 'Ada', customer: '__walk_in__', status: 'partial' },
      { paymentMethod: 'card', operator: 'Ada', customer: '__walk_in__', status: 'partial' },
    ],
  ])('%s', (_name, r, patch, query) => {
    const filters = { ...DEFAULT_SALES_FILTERS, ...patch };
    expect(salesQueryParams(r, filters)).toEqual(query);
  });

  it.each([
    [{}, false],
    [{ search: '  ' }, false],
    [{ search: 'x' }, true],
    [{ status: 'returned' }, true],
    [{ payment: 'cash' }, true],
    [{ staff: 'Ada' }, true],
    [{ customer: '__walk_in__' }, true],
  ])('%j is a filter: %s', (patch, set) => {
    expect(salesFilterSet({ ...DEFAULT_SALES_FILTERS, ...patch })).toBe(set);
  });
});

describe('sale readers', () => {
  it.each<[string, SaleLike, string, string]>([
    ['a completed sale', { status: 'completed' }, 'none', 'completed'],
    ['a refund without a state', { status: 'refunded' }, 'full', 'returned'],
    ['a partial return', { status: 'refunded', return_state: 'partial' }, 'partial', 'partly returned'],
    ['a stated full return', { status: 'refunded', return_state: 'full' }, 'full', 'returned'],
  ])('%s', (_name, sale, state, word) => {
    expect(saleReturnState(sale)).toBe(state);
    expect(saleDisplayStatus(sale)).toBe(word);
  });

  it('counts units, reading a missing quantity as 0', () => {
    expect(saleUnits({ items: [{ quantity: 2 }, { quantity: Number.NaN }, {}, { quantity: 3 }] })).toBe(5);
    expect(saleUnits({})).toBe(0);
  });

  it.each<[SaleLike, { method: string; unconfirmed: boolean }]>([
    [{ payment: { method: 'transfer' }, payment_unverified: true }, { method: 'Transfer', unconfirmed: true }],
    [{ payment: { method: 'card' }, payment_unverified: false }, { method: 'Card', unconfirmed: false }],
    [{ payment: { method: 'cash' }, payment_unverified: true }, { method: 'Cash', unconfirmed: false }],
    [{}, { method: 'Cash', unconfirmed: false }],
  ])('payment of %j', (sale, info) => {
    expect(salePaymentInfo(sale)).toEqual(info);
  });

  it('sees a discount only above zero', () => {
    expect([saleHasDiscount({ total_discount: 0.01 }), saleHasDiscount({ total_discount: 0 }), saleHasDiscount({})]).toEqual([true, false, false]);
  });
});

describe('salesSummaryModel', () => {
  const insight = (net: number, patch: Partial<SalesInsight> = {}): SalesInsight => ({
    gross: { count: 4, total: net + 5000 },
    completed: { count: 3, total: net, discount: 700, units: 9 },
    returned: { count: 1, fully: 1, partly: 0, total: 5000 },
    byMethod: {},
    ...patch,
  });

  it('takes the figures of the current insight and compares its net', () => {
    const model = salesSummaryModel({ current: insight(11_500), previous: 10_000, label: 'last week', historyNote: null });
    expect(model).toMatchObject({
      hero: 11_500,
      revenueBefore: 16_500,
      discounts: 700,
      returns: 5000,
      chip: { kind: 'change', text: 'up 15% vs last week', tone: 'good' },
      returnsNote: 'Money given back to customers who brought items back, on 1 sale. Net revenue already has it taken off.',
    });
    expect(model.stats.map((s) => [s.key, s.value])).toEqual([
      ['transactions', 3],
      ['average', 3833],
      ['items', 9],
    ]);
  });

  it('has an average of 0 with no sales, a plural returns note and no chip without a previous insight', () => {
    const empty = insight(0, { completed: { count: 0, total: 0, discount: 0, units: 0 }, returned: { count: 2, fully: 2, partly: 0, total: 10 } });
    const model = salesSummaryModel({ current: empty, previous: null, label: 'x', historyNote: null });
    expect(model.stats[1].value).toBe(0);
    expect(model.chip).toEqual({ kind: 'hidden' });
    expect(model.returnsNote).toContain('on 2 sales.');
  });

  it.each([
    [{ discounts: 0, returns: 0 }, null],
    [{ discounts: 250, returns: 0 }, 'Discounts k250'],
    [{ discounts: 0, returns: 900 }, 'Given back k900'],
    [{ discounts: 250, returns: 900 }, 'Discounts k250 · Given back k900'],
  ])('extras of %j', (model, line) => {
    expect(summaryExtras(model, (k) => `k${k}`)).toBe(line);
  });
});

describe('optional columns', () => {
  const memory = (entries: Record<string, string> = {}) => {
    const items = new Map(Object.entries(entries));
    return { items, getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
  };

  it.each([
    ['known keys in the fixed order', '["sync","soldBy","colour"]', ['soldBy', 'sync']],
    ['bad JSON', '[soldBy', []],
    ['not an array', '{"soldBy":true}', []],
    ['nothing stored', undefined, []],
  ])('%s', (_name, stored, expected) => {
    const storage = memory(stored === undefined ? {} : { 'kavra.sales.columns.u1': stored });
    expect(loadSalesColumns('u1', storage)).toEqual(expected);
  });

  it('keeps the choice per person, and under "anyone" without an operator', () => {
    const storage = memory();
    saveSalesColumns('u1', ['items'], storage);
    saveSalesColumns(null, ['payment'], storage);
    expect(loadSalesColumns('u1', storage)).toEqual(['items']);
    expect(loadSalesColumns('u2', storage)).toEqual([]);
    expect(storage.items.get('kavra.sales.columns.anyone')).toBe('["payment"]');
  });

  it('survives a storage that throws', () => {
    const broken = {
      getItem: () => {
        throw new Error('blocked');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    expect(loadSalesColumns('u1', broken)).toEqual([]);
    expect(() => saveSalesColumns('u1', ['items'], broken)).not.toThrow();
  });

  it('toggles a key in or out, keeping the fixed order', () => {
    expect(toggleSalesColumn(['sync'], 'soldBy')).toEqual(['soldBy', 'sync']);
    expect(toggleSalesColumn(['soldBy', 'sync'], 'sync')).toEqual(['soldBy']);
  });
});

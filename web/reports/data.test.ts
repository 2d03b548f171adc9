import { describe, expect, it, vi } from 'vitest';
import { loadReportData, parseHistorySince, ReportCancelled, type ReportEngine } from './data';
import { CATALOG_FIELDS } from './figures';
import { feedEngine, WEEK, at, sale } from './test-kit';

function fakeEngine(saleCount: number, productCount: number, overrides: Partial<ReportEngine> = {}) {
  const sales = Array.from({ length: saleCount }, (_, i) => sale({ id: `s${String(i).padStart(5, '0')}`, atMs: WEEK.from + i * 1000, total: 100 }));
  const engine: ReportEngine = {
    ...feedEngine(sales),
    reportMadeFacts: vi.fn(feedEngine(sales).reportMadeFacts),
    listDocFields: vi.fn(async () => Array.from({ length: productCount }, (_, i) => ({ id: `p${i}`, data: { name: 'P', quantity_in_stock: 1 } }))),
    listCategories: vi.fn(async () => []),
    stockMovementTotals: vi.fn(async () => []),
    newCustomers: vi.fn(async () => ({ total: 0, customers: [] })),
    historyDays: vi.fn(async () => 90),
    getMeta: vi.fn(async () => null),
    ...overrides,
  };
  return engine;
}

describe('loadReportData', () => {
  it('reads the sales of the period added up and tells how many there are', async () => {
    const engine = fakeEngine(2_500, 3);
    const progress: number[] = [];
    const data = await loadReportData(engine, WEEK, { onProgress: (n) => progress.push(n) });
    expect(progress).toEqual([2_500]);
    expect(data.view.count).toBe(2_500);
    expect(engine.reportMadeFacts).toHaveBeenCalledWith(WEEK, expect.any(Number));
    expect(engine.newCustomers).toHaveBeenCalledWith({ ...WEEK, limit: 200 });
    expect(data.history).toEqual({ days: 90, since: null });
  });

  it('reads every product in one call with only the fields the catalogue needs, beside the other reads', async () => {
    const engine = fakeEngine(5, 1_001);
    const data = await loadReportData(engine, WEEK);
    expect(engine.listDocFields).toHaveBeenCalledTimes(1);
    expect(engine.listDocFields).toHaveBeenCalledWith('inventory_items', CATALOG_FIELDS);
    expect(data.catalog.items).toHaveLength(1_001);
    expect(data.catalog.byId.get('p1000')?.quantity).toBe(1);
  });

  it('stops once aborted: before any read, or after the reads it waited for', async () => {
    const before = new AbortController();
    before.abort();
    const idle = fakeEngine(10, 10);
    await expect(loadReportData(idle, WEEK, { signal: before.signal })).rejects.toMatchObject({ name: 'ReportCancelled', message: 'Report cancelled' });
    expect(idle.reportMadeFacts).not.toHaveBeenCalled();
    expect(idle.listDocFields).not.toHaveBeenCalled();

    const during = new AbortController();
    const engine = fakeEngine(10, 10);
    const listDocFields = engine.listDocFields;
    engine.listDocFields = vi.fn(async (collection, fields) => {
      during.abort();
      return listDocFields(collection, fields);
    });
    await expect(loadReportData(engine, WEEK, { signal: during.signal })).rejects.toBeInstanceOf(ReportCancelled);
    expect(new ReportCancelled()).toBeInstanceOf(Error);
  });

  it('reads the catalogue once for a period and its comparison, and again after products change', async () => {
    const listeners: ((event: { collections: string[]; commands: boolean; inbox: boolean }) => void)[] = [];
    const engine = fakeEngine(3, 600, {
      subscribe: (listener) => {
        listeners.push(listener);
        return () => undefined;
      },
    });
    const [period, comparison] = await Promise.all([loadReportData(engine, WEEK), loadReportData(engine, { from: WEEK.from - 7 * 86_400_000, to: WEEK.from })]);
    expect(engine.listDocFields).toHaveBeenCalledTimes(1);
    expect(engine.listCategories).toHaveBeenCalledTimes(1);
    expect(comparison.catalog).toBe(period.catalog);
    expect(period.catalog.items).toHaveLength(600);
    for (const listener of listeners) listener({ collections: ['inventory_items'], commands: true, inbox: false });
    await loadReportData(engine, WEEK);
    expect(engine.listDocFields).toHaveBeenCalledTimes(2);
  });

  it('fails the whole load when an engine call fails', async () => {
    const engine = fakeEngine(1, 1, { stockMovementTotals: async () => Promise.reject(new Error('disk')) });
    await expect(loadReportData(engine, WEEK)).rejects.toThrow('disk');
  });

  it.each([
    ['all', 'all'],
    ['2025-02-01T00:00:00Z', Date.parse('2025-02-01T00:00:00Z')],
    ['not a date', null],
    ['', null],
    [null, null],
  ])('reads history_since %j', (text, since) => {
    expect(parseHistorySince(text)).toEqual(since);
  });

  it('keeps a sale made earlier and returned in the period among the sales only', async () => {
    const old = sale({
      id: 'old',
      atMs: at('2025-01-10T10:00:00'),
      total: 500,
      status: 'refunded',
      returnedTotal: 500,
      returns: [{ atMs: at('2025-02-04T10:00:00'), byId: null, byName: null, total: 500, items: [] }],
    });
    const engine = fakeEngine(0, 0, feedEngine([old]));
    const data = await loadReportData(engine, WEEK);
    expect(data.view.count).toBe(0);
    expect(data.view.returns.map((r) => r.saleId)).toEqual(['old']);
  });
});

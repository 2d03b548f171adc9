import { describe, expect, it, vi } from 'vitest';
import { loadReportCatalog, loadReportData, parseHistorySince, ReportCancelled, type ReportEngine } from './data';
import { CATALOG_FIELDS } from './figures';
import { catalogueEngine, feedEngine, WEEK, at, line, sale } from './test-kit';

function fakeEngine(saleCount: number, productCount: number, overrides: Partial<ReportEngine> = {}) {
  const sales = Array.from({ length: saleCount }, (_, i) => sale({ id: `s${String(i).padStart(5, '0')}`, atMs: WEEK.from + i * 1000, total: 100 }));
  const products = Array.from({ length: productCount }, (_, i) => ({ id: `p${i}`, data: { name: 'P', quantity_in_stock: 1, cost_price: 50 } }));
  const engine: ReportEngine = {
    ...feedEngine(sales),
    reportMadeFacts: vi.fn(feedEngine(sales).reportMadeFacts),
    listDocFields: vi.fn(catalogueEngine(sales, products).listDocFields),
    reportIdleStock: vi.fn(catalogueEngine(sales, products).reportIdleStock),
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

  it('reads only the products its figures name, and the products that did not sell added up in the store', async () => {
    const sold = sale({
      id: 's1',
      atMs: WEEK.from + 1_000,
      total: 900,
      lines: [line({ itemId: 'p1', quantity: 1, subtotal: 400, cost: 100 }), line({ itemId: 'p2', quantity: 1, subtotal: 500 })],
    });
    const products = Array.from({ length: 1_001 }, (_, i) => ({ id: `p${i}`, data: { name: 'P', quantity_in_stock: 1, cost_price: 50 } }));
    const store = catalogueEngine([sold], products);
    const engine = fakeEngine(0, 0, { ...feedEngine([sold]), listDocFields: vi.fn(store.listDocFields), reportIdleStock: vi.fn(store.reportIdleStock) });
    const data = await loadReportData(engine, WEEK);
    // p2 was sold without its cost (profit takes today's); p1 is a best seller.
    expect(engine.listDocFields).toHaveBeenCalledTimes(1);
    expect(engine.listDocFields).toHaveBeenCalledWith('inventory_items', CATALOG_FIELDS, ['p2', 'p1']);
    expect(engine.reportIdleStock).toHaveBeenCalledWith(WEEK, CATALOG_FIELDS, 2);
    expect([...data.catalog.byId.keys()].sort()).toEqual(['p1', 'p2']);
    expect(data.idle).toMatchObject({ count: 999, atCost: 999 * 50 });
    expect(data.idle?.first.map((row) => row.item.id)).toEqual(['p0', 'p3']);
    // A comparison reads no best sellers and nothing of what did not sell.
    const compared = await loadReportData(engine, WEEK, { detail: 'comparison' });
    expect(engine.listDocFields).toHaveBeenLastCalledWith('inventory_items', CATALOG_FIELDS, ['p2']);
    expect(engine.reportIdleStock).toHaveBeenCalledTimes(1);
    expect(compared.idle).toBeNull();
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
    engine.listDocFields = vi.fn(async (collection, fields, ids) => {
      during.abort();
      return listDocFields(collection, fields, ids);
    });
    await expect(loadReportData(engine, WEEK, { signal: during.signal })).rejects.toBeInstanceOf(ReportCancelled);
    expect(new ReportCancelled()).toBeInstanceOf(Error);
  });

  it('reads the whole catalogue once for the tabs of a period and the next, and again after products change', async () => {
    const listeners: ((event: { collections: string[]; commands: boolean; inbox: boolean }) => void)[] = [];
    const engine = fakeEngine(3, 600, {
      subscribe: (listener) => {
        listeners.push(listener);
        return () => undefined;
      },
    });
    const [first, second] = await Promise.all([loadReportCatalog(engine), loadReportCatalog(engine)]);
    expect(engine.listDocFields).toHaveBeenCalledTimes(1);
    expect(engine.listDocFields).toHaveBeenCalledWith('inventory_items', CATALOG_FIELDS);
    expect(engine.listCategories).toHaveBeenCalledTimes(1);
    expect(second).toBe(first);
    expect(first.items).toHaveLength(600);
    for (const listener of listeners) listener({ collections: ['inventory_items'], commands: true, inbox: false });
    await loadReportCatalog(engine);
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

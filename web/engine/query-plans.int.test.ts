// The hot queries must be answered by the index written for them: an index
// expression that drifts from the query text is silently ignored by SQLite,
// and the query turns into a scan of every document. These tests read the
// query plan of each statement a call sends.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopDriver } from './driver';
import { Engine } from './engine';
import { DEVICE_ID, openStore, type OpenStore } from './int-helpers';
import { QUERY_INDEXES } from './query-indexes';
import { SCHEMA_VERSION } from './schema';

let store: OpenStore;
let engine: Engine;
const sent: { sql: string; params: unknown[] }[] = [];

beforeAll(async () => {
  store = await openStore();
  const driver = new DesktopDriver(async (cmd, args) => {
    if (cmd === 'db_all' && typeof args?.sql === 'string') sent.push({ sql: args.sql, params: args.params as unknown[] });
    return store.host.invoke(cmd, args);
  });
  engine = await Engine.open({ driver, deviceId: DEVICE_ID });
  engine.setOperator({ id: 'u1', name: 'Ada' });
  await engine.applyChanges(
    [{ op: 'upsert', collection: 'inventory_items', doc_id: 'p1', payload: { name: 'Rice', price: 100, quantity_in_stock: 50 } }],
    1,
  );
  for (let i = 0; i < 3; i++) {
    await engine.enqueue('sale.create', { items: [{ item_id: 'p1', quantity: 1 }], payment: { method: 'card', amount: 100, reference: `R${i}` } });
  }
});
afterAll(async () => {
  await store.host.close();
});

/** The plan lines of every query the call sent. */
async function plansOf(call: (engine: Engine) => Promise<unknown>): Promise<string[][]> {
  sent.length = 0;
  await call(engine);
  const plans: string[][] = [];
  for (const { sql, params } of sent.splice(0)) {
    const rows = await store.host.invoke<{ detail: string }[]>('db_all', { sql: `EXPLAIN QUERY PLAN ${sql}`, params });
    plans.push(rows.map((row) => row.detail));
  }
  return plans;
}

const month = { from: '2026-03-01T00:00:00Z', to: '2026-04-01T00:00:00Z' };

describe('query plans', () => {
  it.each<[string, (engine: Engine) => Promise<unknown>, RegExp[]]>([
    ['the card check', (e) => e.salesWithCardReference('r1'), [/docs_sales_card_ref \(<expr>=\?\)/]],
    ['the first page of all sales', (e) => e.listSalesFiltered({}), [/SCAN docs USING INDEX docs_sales_time/]],
    ["the first page of a month's sales", (e) => e.listSalesFiltered(month), [/docs_sales_time \(<expr>>\? AND <expr><\?\)/]],
    ['a searched page', (e) => e.listSalesFiltered({ search: 'ada' }), [/SCAN docs USING INDEX docs_sales_search/, /sqlite_autoindex_docs_1 \(collection=\? AND id=\?\)/]],
    ['a searched count', (e) => e.countSalesFiltered({ search: 'ada', ...month }), [/docs_sales_search/]],
    ['a searched insight', (e) => e.salesInsight({ search: 'ada' }), [/docs_sales_search/]],
    ["a month's insight", (e) => e.salesInsight(month), [/SEARCH insight_sales USING COVERING INDEX insight_sales_time \(t>\? AND t<\?\)/]],
    ["a seller's insight in a month", (e) => e.salesInsight({ ...month, operator: 'Ada' }), [/docs_sales_time \(<expr>>\? AND <expr><\?\)/]],
    ["every sale's summary", (e) => e.salesSummary({}), [/SCAN insight_sales USING COVERING INDEX insight_sales_time/]],
    ['the returned filter', (e) => e.listSalesFiltered({ status: 'returned' }), [/docs_sales_returned/]],
    ['the unconfirmed filter', (e) => e.listSalesFiltered({ status: 'unconfirmed' }), [/docs_sales_unverified/]],
    ['the waiting filter', (e) => e.listSalesFiltered({ status: 'waiting' }), [/autoindex_docs_1 \(collection=\? AND id=\?\)/, /commands_status/]],
    ['the review filter', (e) => e.countSalesFiltered({ status: 'review' }), [/autoindex_docs_1 \(collection=\? AND id=\?\)/, /docs_sales_attention/]],
    ['the sellers', (e) => e.salesPeople(), [/SEARCH docs USING (COVERING )?INDEX docs_sales_people \(<expr>>\?\)/]],
    ['the customers of the filter', (e) => e.salesCustomers(), [/SEARCH docs USING COVERING INDEX docs_sales_customers \(<expr>>\?\)/]],
    ['the unconfirmed payments', (e) => e.unconfirmedPayments(), [/SCAN insight_sales USING COVERING INDEX insight_sales_unverified/]],
    ['the oldest sale', (e) => e.salesCoverage(), [/docs_sales_time/]],
    ['the all-time revenue', (e) => e.salesRevenueTotal(), [/SCAN docs USING COVERING INDEX docs_sales_time_revenue/]],
    ["a month's net revenue", (e) => e.salesNetRevenue(month), [/COVERING INDEX docs_sales_time_revenue \(<expr>>\? AND <expr><\?\)/]],
    ["a seller's net revenue in a month", (e) => e.salesNetRevenue({ ...month, operator: 'Ada' }), [/docs_sales_time \(<expr>>\? AND <expr><\?\)/]],
    ['a report page', (e) => e.reportSalesPage(month, { limit: 2000, after: '1772400000|x' }), [/docs_sales_time \(<expr>>\? AND <expr><\?\)/]],
    ['a report page with returns', (e) => e.reportSalesPage(month, { includeReturnsInPeriod: true }), [/docs_sales_time/, /docs_sales_returned/]],
    ['a product page by name', (e) => e.queryInventory({}), [/docs_inv_name/]],
    ['a customer page by name', (e) => e.queryCustomers({}), [/docs_cust_name/]],
    ["the till's code lookup", (e) => e.queryInventory({ search: '5012345' }), [/SCAN docs USING INDEX docs_inv_search/]],
    [
      "a month's stock movement totals",
      (e) => e.stockMovementTotals(month),
      [/COVERING INDEX stock_movements_kinds \(kind=\? AND reason=\? AND at_ms>\? AND at_ms<\?\)/, /COVERING INDEX stock_movements_reasons \(at_ms>\? AND at_ms<\?\)/],
    ],
    ['the first page of every stock movement', (e) => e.listStockMovements({ limit: 25 }), [/SCAN m USING INDEX stock_movements_time/]],
    ['an older page of every stock movement', (e) => e.listStockMovements({ limit: 25, before: '1772400000000|L000000000009' }), [/stock_movements_time \(at_ms<\?\)/]],
    ["a product's stock movements", (e) => e.listStockMovements({ itemId: 'p1', limit: 10 }), [/stock_movements_item \(item_id=\?\)/]],
    ['the people who moved stock', (e) => e.stockMovementOperators(), [/COVERING INDEX stock_movements_operator \(<expr>>\?\)/]],
    ["a month's new customers", (e) => e.newCustomers({ from: month.from, to: month.to }), [/docs_cust_created \(<expr>>\? AND <expr><\?\)/]],
    [
      "a month's idle stock",
      (e) => e.reportIdleStock({ from: Date.parse(month.from), to: Date.parse(month.to) }, ['name'], 2),
      [/SCAN docs USING INDEX docs_inv_stock_at_cost/, /SEARCH p USING INDEX sqlite_autoindex_docs_1 \(collection=\? AND id=\?\)/],
    ],
  ])('%s', async (_, call, expected) => {
    const plans = await plansOf(call);
    const text = plans.map((lines) => lines.join(' ; ')).join(' | ');
    for (const pattern of expected) expect(text).toMatch(pattern);
    // No statement reads every document of the table.
    for (const lines of plans) expect(lines.filter((line) => /^SCAN docs$/.test(line))).toEqual([]);
  });

  it.each([
    ['a week', 7, /report_lines_time \(t>\? AND t<\?\)/],
    ['a month', 31, /COVERING INDEX report_lines_key \(k=\? AND t>\? AND t<\?\)/],
  ])("%s's overview, comparison and idle stock read its lines the way its length calls for", async (_, days, lines) => {
    const from = Date.parse(month.from);
    const period = { from, to: from + days * 86_400_000 };
    const plans = await plansOf((e) =>
      Promise.all([e.reportMadeFacts(period, 900_000, 'overview', 10), e.reportMadeFacts(period, 900_000, 'comparison'), e.reportIdleStock(period, ['name'], 2)]),
    );
    const texts = plans.map((statement) => statement.join(' ; ')).filter((text) => /report_lines/.test(text));
    expect(texts.length).toBe(3);
    for (const text of texts) expect(text).toMatch(lines);
  });

  it("a month's report figures are read group by group from their indexes, with no sort of the month's rows", async () => {
    const plans = await plansOf((e) => e.reportMadeFacts({ from: Date.parse(month.from), to: Date.parse(month.to) }, 900_000));
    const text = plans.map((lines) => lines.join(' ; ')).join(' | ');
    for (const pattern of [
      /COVERING INDEX report_sales_time \(hour>\? AND hour<\?\)/,
      ...['method', 'operator', 'customer'].map((kind) => new RegExp(`COVERING INDEX report_sales_${kind} \\(${kind}=\\? AND t>\\? AND t<\\?\\)`)),
      /COVERING INDEX report_lines_key \(k=\? AND t>\? AND t<\?\)/,
    ]) {
      expect(text).toMatch(pattern);
    }
    expect(text).not.toMatch(/TEMP B-TREE FOR GROUP BY/);
  });

  it('the extra indexes exist after opening, and opening again keeps them', async () => {
    await Engine.open({ driver: store.driver, deviceId: DEVICE_ID });
    const names = await store.driver.all<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'index'");
    for (const index of QUERY_INDEXES) expect(names.map((row) => row.name)).toContain(index.name);
    expect(await store.engine.getMeta('schema_version')).toBe(String(SCHEMA_VERSION));
  });
});

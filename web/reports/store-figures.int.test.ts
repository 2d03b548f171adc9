// The report data that the store adds up must be the very data the whole
// sales give: through the real engine, with till sales on both sides of a
// Lagos midnight, returns recorded days later, discounts, variants, several
// payment methods and server documents of odd shapes.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Engine } from '../engine/engine';
import { DEVICE_ID, openStore, type OpenStore } from '../engine/int-helpers';
import type { SaleReportRow } from '../engine/sales-report';
import type { Doc } from '../engine/types';
import { loadReportCatalog, loadReportData } from './data';
import {
  paymentsByMethod,
  productSales,
  profitByProduct,
  profitTotals,
  reportBucketMs,
  reportView,
  staffSummary,
  summarizeSales,
  topProducts,
  unitsSold,
  variantSales,
  viewOfFacts,
} from './figures';
import { hourBuckets, IDLE_NAMED, overviewFigures } from './insights';
import { dayRange, type ReportRange } from './periods';
import { localOffset } from '../ui/format';
import { customerSummary, idleStock, productsTabFigures } from './stock-people';

const LAGOS = 60;
const at = (text: string) => Date.parse(`${text}+01:00`);
const WEEK: ReportRange = { from: at('2025-02-03T00:00:00'), to: at('2025-02-10T00:00:00') };

let store: OpenStore;

async function product(data: Doc): Promise<string> {
  const record = await store.engine.enqueue('inventory.create', data);
  return String(record.payload.item_id);
}

async function sell(when: string, items: Doc[], method = 'cash'): Promise<string> {
  const record = await store.engine.enqueue('sale.create', { items, payment: { method, amount: 10_000_000 } }, { occurredAt: new Date(at(when)) });
  return String(record.payload.sale_id);
}

/** Every row of the report feed for the range, with the sales that had a return in it, page by page. */
async function feedRows(range: ReportRange): Promise<SaleReportRow[]> {
  const rows: SaleReportRow[] = [];
  let after: string | null = null;
  do {
    const page = await store.engine.reportSalesPage(range, { limit: 7, after, includeReturnsInPeriod: true });
    rows.push(...page.sales);
    after = page.next;
  } while (after);
  return rows;
}

const ODD_SALES: Record<string, Doc> = {
  // Typed by hand at the till of another device: no item ids, one name in two spellings, a method written twice.
  loose: {
    created_at: '2025-02-05T09:00:00.000Z',
    total: 3_000,
    subtotal: 3_000,
    payment: { method: 'Transfer' },
    payment_unverified: true,
    operator: { id: 'u9', name: '  Efe ' },
    customer_info: { name: 'Bisi', phone_no: '+234 803 000 1111' },
    items: [
      { name: 'Rice', quantity: 1, price: 1_000, subtotal: 1_000, cost_price: 700 },
      { name: 'rice ', quantity: 2, price: 1_000, cost_price: 700 },
      { item_id: 12, name: 'Numbered', quantity: 1.5, price: 333.5, subtotal: 500.5 },
    ],
  },
  // Refunded with nothing recorded of the return: its return has the sale's own time.
  undated: {
    created_at: '2025-02-06T12:00:00.000Z',
    total: 2_500,
    subtotal: 2_500,
    total_discount: 500,
    status: 'refunded',
    returned_total: 1_000,
    returned_items: [{ item_id: 'gone', sku: '', quantity: 1 }],
    payment: { method: 'transfer' },
    customer_info: { name: 'Bisi', phone: '08030001111' },
    items: [
      { item_id: 'gone', name: 'Old thing', variant: '{"Size":"L"}', quantity: 2, price: 1_500, discount: { type: 'manual', amount: 500 }, subtotal: 2_500,
        tax: { prices_include_tax: false, lines: [{ amount_kobo: 75.5 }] } },
    ],
  },
  // Prices that hold their tax, in odd amounts, beside a line whose tax was added on top and one without a record of it.
  inclusive: {
    created_at: '2025-02-06T13:00:00.000Z',
    total: 4_300,
    subtotal: 4_300,
    payment: { method: 'cash' },
    items: [
      { name: 'Soap', quantity: 2, price: 1_075, subtotal: 2_150, cost_price: 800,
        tax: { prices_include_tax: true, lines: [{ amount_kobo: 149.5 }, 'junk', { amount_kobo: 'x' }] } },
      { name: 'Soap', quantity: 1, price: 1_075, subtotal: 1_075, cost_price: 800, tax: { lines: [{ amount_kobo: 75 }] } },
      { name: 'Soap', quantity: 1, price: 1_000, subtotal: 1_000, cost_price: 800, tax: { prices_include_tax: false, lines: [{ amount_kobo: 75 }] } },
      { name: 'Soap', quantity: 1, price: 75, subtotal: 75, cost_price: 800, tax: { prices_include_tax: true, lines: 'none' } },
    ],
  },
  // A junk line, a method that is not text, a subtotal worked out from price, quantity and discount.
  odd: {
    created_at: '2025-02-07T23:30:00.000Z',
    total: 1_999.5,
    payment: { method: 1 },
    items: [
      'junk',
      { item_id: 'gone', quantity: '2', price: 2_000.5, discount: { amount: -0.5 } },
      { item_id: 'gone', quantity: -2.5, price: 10, subtotal: -25 },
      // Costs of a kobo's fraction: one rounds to nothing, one up.
      { item_id: 'gone', quantity: 1, price: 1, subtotal: 1, cost_price: 0.4 },
      { name: 'Kobo', quantity: 3, price: 1, subtotal: 3, cost_price: 1_999.5 },
    ],
  },
};

beforeAll(async () => {
  store = await openStore();
  const rice = await product({ name: 'Rice', price: 1_500, cost_price: 900, quantity_in_stock: 500 });
  const shirt = await product({
    name: 'Shirt',
    price: 5_000,
    quantity_in_stock: 0,
    variant_combinations: [
      { sku: 'SHIRT-RED', price: 6_000, combination: { Colour: 'Red' }, quantity_in_stock: 50 },
      { sku: 'SHIRT-BLUE', combination: { Colour: 'Blue', Size: '' }, quantity_in_stock: 50 },
    ],
  });
  const pen = await product({ name: 'Pen', price: 1_000, quantity_in_stock: 500 });
  const [red, blue] = ((await store.engine.getDoc('inventory_items', shirt))?.variant_combinations as Doc[]).map((v) => String(v.sku));

  // Half a second either side of the Lagos midnights that open and close Wednesday 5 February.
  await sell('2025-02-04T23:59:59.500', [{ item_id: rice, quantity: 2 }]);
  const edge = await sell('2025-02-05T00:00:00.000', [
    { item_id: shirt, sku: red, quantity: 2, discount: { type: 'manual', amount: 250 } },
    { item_id: rice, quantity: 1 },
  ], 'transfer');
  await sell('2025-02-05T23:59:59.500', [{ item_id: shirt, sku: blue, quantity: 1 }, { item_id: pen, quantity: 3 }], 'card');
  const pens = await sell('2025-02-05T12:00:00.000', [{ item_id: pen, quantity: 3, discount: { type: 'manual', amount: 200 } }]);
  for (let i = 0; i < 12; i += 1) await sell(`2025-02-0${3 + (i % 5)}T${String(8 + i).padStart(2, '0')}:15:00.000`, [{ item_id: i % 2 ? rice : pen, quantity: 1 + (i % 3) }], i % 3 ? 'cash' : 'pos');

  // Returns recorded days later, one in full, and one for a sale of the week before.
  store.clock.time = at('2025-02-08T10:00:00');
  await store.engine.enqueue('sale.return', { sale_id: edge, items: [{ item_id: shirt, sku: red, quantity: 1 }], reason: 'Too small' });
  await store.engine.enqueue('sale.return', { sale_id: pens, items: [{ item_id: pen, quantity: 3 }] });
  const before = await sell('2025-01-30T10:00:00.000', [{ item_id: rice, quantity: 4 }]);
  await store.engine.enqueue('sale.return', { sale_id: before, items: [{ item_id: rice, quantity: 1 }] });

  await store.engine.applyChanges(
    [
      ...Object.entries(ODD_SALES).map(([doc_id, payload]) => ({ op: 'upsert', collection: 'sales', doc_id, payload })),
      { op: 'upsert', collection: 'sales', doc_id: 'dropped', payload: { created_at: '2025-02-05T10:00:00.000Z', total: 99, items: [{ item_id: pen, quantity: 1 }] } },
    ],
    1,
  );
  await store.engine.applyChanges([{ op: 'delete', collection: 'sales', doc_id: 'dropped' }], 2);

  // Stock that may lie idle: three tied at ₦100, odd and fractional amounts, a cost that is text, none in stock, and a
  // product whose id the typed-in sale of Wednesday carries as a number.
  const idle: [string, Doc][] = [
    ['idle-a', { name: 'Zobo', cost_price: 2_000, quantity_in_stock: 5 }],
    ['idle-b', { name: 'Agbada', cost_price: 1, quantity_in_stock: 10_000 }],
    ['idle-c', { cost_price: 10_000, quantity_in_stock: 1 }],
    ['idle-d', { name: 'Kola', cost_price: 1_999, quantity_in_stock: 2.5 }],
    ['idle-e', { name: 'Pin', cost_price: 0.5, quantity_in_stock: 3 }],
    ['idle-f', { name: 'Text cost', cost_price: '500', quantity_in_stock: 3 }],
    ['idle-g', { name: 'Sold out', cost_price: 700, quantity_in_stock: -3 }],
    ['12', { name: 'Numbered', cost_price: 100, quantity_in_stock: 4 }],
  ];
  await store.engine.applyChanges(idle.map(([doc_id, payload]) => ({ op: 'upsert', collection: 'inventory_items', doc_id, payload: { price: 5_000, ...payload } })), 3);
});

afterAll(async () => {
  await store.host.close();
});

const RANGES: [string, ReportRange][] = [
  ['Tuesday', dayRange('2025-02-04', LAGOS)!],
  ['Wednesday', dayRange('2025-02-05', LAGOS)!],
  ['Saturday, the day of the returns', dayRange('2025-02-08', LAGOS)!],
  ['the week', WEEK],
  // Long enough to walk the line keys rather than read the lines by time.
  ['five weeks', { from: at('2025-01-20T00:00:00'), to: at('2025-02-24T00:00:00') }],
];

describe('report figures added up in the store', () => {
  it.each(RANGES)('match the whole sales of %s', async (_name, range) => {
    const data = await loadReportData(store.engine, range, { zone: LAGOS });
    const whole = reportView(await feedRows(range), range, reportBucketMs(range, LAGOS));
    expect(data.view).toEqual(whole);
    expect(data.view.count).toBeGreaterThan(0);
    const now = at('2025-02-10T12:00:00');
    expect(summarizeSales(data.view, LAGOS, now)).toEqual(summarizeSales(whole, LAGOS, now));
    expect(profitByProduct(data.view, data.catalog)).toEqual(profitByProduct(whole, data.catalog));
    expect(paymentsByMethod(data.view)).toEqual(paymentsByMethod(whole));
    expect(productSales(data.view, data.catalog)).toEqual(productSales(whole, data.catalog));
    expect(variantSales(data.view, data.catalog)).toEqual(variantSales(whole, data.catalog));
    expect(staffSummary(data.view)).toEqual(staffSummary(whole));
    expect(customerSummary(data.view)).toEqual(customerSummary(whole));
  });

  it.each(RANGES)('give a comparison with %s the same totals as the whole period', async (_name, range) => {
    const whole = await loadReportData(store.engine, range, { zone: LAGOS });
    const compared = await loadReportData(store.engine, range, { zone: LAGOS, detail: 'comparison' });
    const now = at('2025-02-10T12:00:00');
    // What a comparison shows: the sales summary, profit and margin, units sold, named customers' share, new customers.
    expect(compared.view.buckets).toEqual(whole.view.buckets);
    expect(compared.view.customers).toEqual(whole.view.customers);
    expect(compared.view.returns).toEqual(whole.view.returns);
    expect(summarizeSales(compared.view, LAGOS, now)).toEqual(summarizeSales(whole.view, LAGOS, now));
    const { excluded, ...profit } = profitTotals(compared.view, compared.catalog);
    const { excluded: wholeExcluded, ...wholeProfit } = profitTotals(whole.view, whole.catalog);
    expect(profit).toEqual(wholeProfit);
    expect({ ...excluded, products: excluded.products.length > 0 }).toEqual({ ...wholeExcluded, products: wholeExcluded.products.length > 0 });
    expect(profitByProduct(compared.view, compared.catalog).margin).toBe(profitByProduct(whole.view, whole.catalog).margin);
    expect(unitsSold(compared.view)).toBe(productsTabFigures(whole.view, whole.catalog, 7).itemsSold);
    expect(unitsSold(whole.view)).toBe(productsTabFigures(whole.view, whole.catalog, 7).itemsSold);
    expect(customerSummary(compared.view).namedShare).toBe(customerSummary(whole.view).namedShare);
    expect(compared.newCustomers).toEqual(whole.newCustomers);
    // Only the lines without a cost kept on them travel, one group per item id.
    expect(compared.view.lines.every((group) => group.cost === null)).toBe(true);
    expect(compared.view.lines.length).toBeLessThanOrEqual(whole.view.lines.length);
    expect(compared.view.linesAtCost !== undefined).toBe(whole.view.lines.some((group) => group.cost !== null));
  });

  it.each(RANGES)('give the overview of %s the figures the whole catalogue gives', async (_name, range) => {
    const data = await loadReportData(store.engine, range, { zone: LAGOS });
    const before = { from: range.from - 7 * 86_400_000, to: range.from };
    const prev = await loadReportData(store.engine, before, { zone: LAGOS, detail: 'comparison' });
    const catalog = await loadReportCatalog(store.engine);
    const prevWhole = { ...(await loadReportData(store.engine, before, { zone: LAGOS })), catalog, idle: null };
    const now = at('2025-02-10T12:00:00');
    expect(data.idle).toEqual(idleStock(data.view, catalog, IDLE_NAMED));
    expect(overviewFigures({ data, shifts: [] }, prev, LAGOS, now)).toEqual(overviewFigures({ data: { ...data, catalog, idle: null }, shifts: [] }, prevWhole, LAGOS, now));
    expect(profitByProduct(prev.view, prev.catalog).margin).toBe(profitByProduct(prevWhole.view, catalog).margin);
    expect(data.catalog.items.length).toBeLessThan(catalog.items.length);
  });

  it('leave out of the idle stock the products a period sold, by any spelling of their id, and name the heaviest ties by name', async () => {
    const idleOn = async (day: string) => (await loadReportData(store.engine, dayRange(day, LAGOS)!, { zone: LAGOS })).idle;
    const saturday = await idleOn('2025-02-08');
    expect(saturday?.first.map((row) => row.item.name)).toEqual(['Rice', '(unnamed)']);
    // Rice (its stock as the week's sales left it), the three tied at ₦100, Kola, Pin and Numbered.
    expect(saturday).toMatchObject({ count: 7, atCost: (saturday?.first[0].valueAtCost ?? 0) + 3 * 10_000 + 1_999 * 2.5 + 1.5 + 400 });
    // The typed-in sale of Wednesday carried product 12 by a number.
    const wednesday = await idleOn('2025-02-05');
    expect(wednesday?.first.map((row) => row.item.name)).toEqual(['(unnamed)', 'Agbada']);
    expect(wednesday).toMatchObject({ count: 5, atCost: 3 * 10_000 + 1_999 * 2.5 + 1.5 });
  });

  it('match the whole sales on a clock set off by half an hour', async () => {
    const INDIA = 330;
    const data = await loadReportData(store.engine, WEEK, { zone: INDIA });
    expect(data.view.buckets.some((bucket) => bucket.startMs % 3_600_000 !== 0)).toBe(true);
    const whole = reportView(await feedRows(WEEK), WEEK, reportBucketMs(WEEK, INDIA));
    expect(data.view).toEqual(whole);
    const now = at('2025-02-10T12:00:00');
    expect(summarizeSales(data.view, INDIA, now)).toEqual(summarizeSales(reportView(await feedRows(WEEK), WEEK), INDIA, now));
    expect(hourBuckets(data.view, INDIA)).toEqual(hourBuckets(reportView(await feedRows(WEEK), WEEK), INDIA));
  });

  it('hold the returns, variants and discounts of the week', async () => {
    const { view } = await loadReportData(store.engine, WEEK);
    expect(view.returns.map((entry) => [entry.total > 0, entry.dated])).toEqual([
      [true, false],
      [true, true],
      [true, true],
      [true, true],
    ]);
    expect(view.lines.filter((group) => group.variant).map((group) => group.variant)).toEqual(['Colour: Red', 'Colour: Blue', 'Size: L']);
    // The pens' discount left with the pens, all given back.
    expect(summarizeSales(view, LAGOS, WEEK.to).discounts).toBe(250 + 500);
  });

  it('puts the sales half a second either side of midnight in their own days', async () => {
    const tuesday = await loadReportData(store.engine, RANGES[0][1], { zone: LAGOS });
    const wednesday = await loadReportData(store.engine, RANGES[1][1], { zone: LAGOS });
    const hours = (data: typeof tuesday) => data.view.buckets.map((bucket) => bucket.startMs);
    expect(hours(tuesday).at(-1)).toBe(at('2025-02-04T23:00:00'));
    expect(hours(wednesday)[0]).toBe(at('2025-02-05T00:00:00'));
    expect(hours(wednesday).at(-1)).toBe(at('2025-02-05T23:00:00'));
    expect(summarizeSales(wednesday.view, LAGOS, WEEK.to).trend.map((point) => point.key)).toEqual(['2025-02-05']);
  });

  it('counts lines typed by hand apart from the catalogue, and a name in two spellings as one product', async () => {
    const data = await loadReportData(store.engine, RANGES[1][1]);
    const rows = productSales(data.view, data.catalog);
    expect(rows.find((row) => row.key === 'name:rice')).toMatchObject({ sold: 3, grossRevenue: 3_000, sales: 1 });
    expect(rows.find((row) => row.key === '12')).toMatchObject({ sold: 2, grossRevenue: 501 });
    expect(paymentsByMethod(data.view).rows.find((row) => row.method === 'transfer')).toMatchObject({ label: 'Bank transfer', count: 2 });
  });

  // Version 6 had no report tables; version 7 had them in a first shape, its triggers writing the sales' texts.
  const OLDER_STORES: [string, string[]][] = [
    ['6', []],
    ['7', [
      `CREATE TABLE report_sales (id TEXT PRIMARY KEY, t INTEGER, refunded INTEGER NOT NULL, counts INTEGER NOT NULL, total INTEGER NOT NULL,
        discount INTEGER NOT NULL, units INTEGER NOT NULL, unverified INTEGER NOT NULL, method TEXT, operator TEXT, customer TEXT NOT NULL)`,
      'CREATE INDEX report_sales_time ON report_sales (t, counts, total, discount, units, unverified, method, operator, customer)',
      'CREATE TABLE report_lines (sale_id TEXT NOT NULL, pos INTEGER NOT NULL, t INTEGER, item_id TEXT, name TEXT, PRIMARY KEY (sale_id, pos))',
      'CREATE TABLE report_returns (sale_id TEXT NOT NULL, at INTEGER NOT NULL)',
      `CREATE TRIGGER docs_report_insert AFTER INSERT ON docs WHEN new.collection = 'sales' BEGIN
        INSERT INTO report_sales (id, refunded, counts, total, discount, units, unverified, method, customer)
        VALUES (new.id, 0, 1, 0, 0, 0, 0, new.data -> '$.payment.method', '{}');
      END`,
      "CREATE TRIGGER docs_report_update AFTER UPDATE ON docs WHEN new.collection = 'sales' BEGIN DELETE FROM report_sales WHERE id = old.id; END",
      "CREATE TRIGGER docs_report_delete AFTER DELETE ON docs WHEN old.collection = 'sales' BEGIN DELETE FROM report_sales WHERE id = old.id; END",
      "INSERT INTO report_sales (id, refunded, counts, total, discount, units, unverified, customer) VALUES ('stale', 0, 1, 5, 0, 0, 0, '{}')",
    ]],
    // Version 8's lines did not keep the tax inside their price; its small key tables must go too.
    ['8', [
      'CREATE TABLE report_values (k INTEGER PRIMARY KEY, kind TEXT NOT NULL, key TEXT NOT NULL, value TEXT, UNIQUE (kind, key))',
      'CREATE TABLE report_line_keys (k INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, item_id TEXT, sku TEXT, name TEXT, variant TEXT, cost TEXT)',
      `CREATE TABLE report_sales (id TEXT PRIMARY KEY, t INTEGER, hour INTEGER, quarter INTEGER, refunded INTEGER NOT NULL, counts INTEGER NOT NULL,
        total INTEGER NOT NULL, discount INTEGER NOT NULL, units INTEGER NOT NULL, unverified INTEGER NOT NULL, method INTEGER, operator INTEGER, customer INTEGER)`,
      `CREATE TABLE report_lines (sale_id TEXT NOT NULL, pos INTEGER NOT NULL, t INTEGER, k INTEGER NOT NULL, quantity INTEGER NOT NULL,
        subtotal INTEGER NOT NULL, unnamed INTEGER NOT NULL, item_first INTEGER NOT NULL, PRIMARY KEY (sale_id, pos))`,
      'CREATE TABLE report_returns (sale_id TEXT NOT NULL, at INTEGER NOT NULL)',
      "INSERT INTO report_line_keys (key, name) VALUES ('stale', 'Stale')",
      "INSERT INTO report_lines VALUES ('stale', 0, 0, 1, 1, 5, 1, 0)",
    ]],
  ];

  it.each(OLDER_STORES)('are written for the sales already stored when a store of version %s is opened', async (version, shape) => {
    const before = await loadReportData(store.engine, WEEK);
    await store.driver.transaction(async (tx) => {
      for (const name of ['docs_report_insert', 'docs_report_update', 'docs_report_delete']) await tx.run(`DROP TRIGGER ${name}`);
      for (const name of ['report_sales', 'report_lines', 'report_returns', 'report_values', 'report_line_keys']) await tx.run(`DROP TABLE ${name}`);
      for (const statement of shape) await tx.run(statement);
      await tx.run("UPDATE meta SET value = ? WHERE key = 'schema_version'", [version]);
    });
    const engine = await Engine.open({ driver: store.driver, deviceId: DEVICE_ID, clock: store.clock });
    expect((await loadReportData(engine, WEEK)).view).toEqual(before.view);
    // The triggers of the newest shape keep the figures of a sale written afterwards.
    const payload = { created_at: '2025-02-06T15:00:00.000Z', total: 700, payment: { method: 'cash' }, items: [{ name: 'Typed in', quantity: 1, price: 700 }] };
    await engine.applyChanges([{ op: 'upsert', collection: 'sales', doc_id: `later-${version}`, payload }], `after-${version}`);
    const after = await loadReportData(engine, WEEK);
    expect(after.view).toEqual(reportView(await feedRows(WEEK), WEEK, reportBucketMs(WEEK, localOffset)));
    expect(after.view.count).toBe(before.view.count + 1);
  });
});

describe('the overview of a period', () => {
  // Its own store: eight products with costs of a kobo's fraction, tied takings, a variant, a best seller taken back in
  // part and one in full, a product sold only the day before and given back on the day, lines typed by hand and ids
  // written as numbers.
  let shop: OpenStore;
  const DAY = dayRange('2025-03-12', LAGOS)!;
  const on = (time: string) => ({ occurredAt: new Date(at(`2025-03-12T${time}`)) });

  beforeAll(async () => {
    shop = await openStore();
    const make = async (name: string, price: number, cost: number | null, extra: Doc = {}) =>
      String((await shop.engine.enqueue('inventory.create', { name, price, ...(cost === null ? {} : { cost_price: cost }), quantity_in_stock: 100, ...extra })).payload.item_id);
    const top = await make('Top', 10_000, 19.995);
    const next = await make('Next', 6_000, 0.004);
    const [tieA, tieB] = [await make('Tie b', 3_000, 1_000), await make('Tie a', 1_500, 1_000)];
    const small = await make('Small', 500, null);
    const old = await make('Old', 2_000, 700);
    const cap = await make('Cap', 2_500, 900, {
      variant_combinations: [{ sku: 'CAP-RED', price: 2_500, combination: { Colour: 'Red' }, quantity_in_stock: 10 }],
    });
    const quiet = await make('Quiet', 100, 50);
    const extras = [await make('Extra 1', 40, 10), await make('Extra 2', 30, 10), await make('Extra 3', 20, 10), await make('Extra 4', 40, 10)];
    const [red] = ((await shop.engine.getDoc('inventory_items', cap))?.variant_combinations as Doc[]).map((v) => String(v.sku));
    const sell = async (time: string, items: Doc[]) =>
      String((await shop.engine.enqueue('sale.create', { items, payment: { method: 'cash', amount: 10_000_000 } }, on(time))).payload.sale_id);
    shop.clock.time = at('2025-03-11T10:00:00');
    const yesterday = await shop.engine.enqueue('sale.create', { items: [{ item_id: old, quantity: 2 }], payment: { method: 'cash', amount: 10_000_000 } }, {
      occurredAt: new Date(at('2025-03-11T10:00:00')),
    });
    shop.clock.time = at('2025-03-12T08:00:00');
    const topSale = await sell('09:00:00', [{ item_id: top, quantity: 3 }, { item_id: quiet, quantity: 1 }]);
    await sell('09:30:00', [{ item_id: next, quantity: 4 }, { item_id: tieA, quantity: 1 }, { item_id: tieB, quantity: 2 }]);
    const refunded = await sell('10:00:00', [{ item_id: next, quantity: 1 }, { item_id: small, quantity: 3 }]);
    await sell('11:00:00', [{ item_id: cap, sku: red, quantity: 5 }, { item_id: small, quantity: 1 }, { item_id: quiet, quantity: 2 }]);
    await sell('11:30:00', extras.map((item_id) => ({ item_id, quantity: 1 })));
    shop.clock.time = at('2025-03-12T15:00:00');
    await shop.engine.enqueue('sale.return', { sale_id: topSale, items: [{ item_id: top, quantity: 2 }] });
    await shop.engine.enqueue('sale.return', { sale_id: refunded, items: [{ item_id: next, quantity: 1 }, { item_id: small, quantity: 3 }] });
    await shop.engine.enqueue('sale.return', { sale_id: String(yesterday.payload.sale_id), items: [{ item_id: old, quantity: 1 }] });
    await shop.engine.applyChanges(
      [
        {
          op: 'upsert',
          collection: 'sales',
          doc_id: 'typed',
          payload: {
            created_at: '2025-03-12T12:00:00.000Z',
            total: 9_000.5,
            payment: { method: 'transfer' },
            payment_unverified: true,
            items: [
              { name: 'Gala ', quantity: 2, price: 1_500, subtotal: 3_000, cost_price: 1_000 },
              { name: 'gala', quantity: 1, price: 1_500, subtotal: 1_500 },
              { item_id: 77, name: 'Numbered', quantity: 1, price: 3_000, subtotal: 3_000, cost_price: 2_000 },
              { item_id: 7.5, name: 'Half', quantity: 1, price: 1_500.5, subtotal: 1_500.5 },
            ],
          },
        },
      ],
      1,
    );
  });

  afterAll(async () => {
    await shop.host.close();
  });

  it.each([1, 2, 3, 5, 10])('names the same %i best sellers after returns as the whole period, and reads fewer products', async (best) => {
    const whole = await loadReportData(shop.engine, DAY, { zone: LAGOS });
    const returns = await shop.engine.reportReturnSales(DAY);
    const facts = await shop.engine.reportMadeFacts(DAY, reportBucketMs(DAY, LAGOS), 'overview', best);
    const view = viewOfFacts(DAY, facts, returns);
    const catalog = await loadReportCatalog(shop.engine);
    const names = (rows: ReturnType<typeof productSales>) => rows.map((row) => [row.name, row.revenue, row.quantity]);
    expect(names(topProducts(productSales(view, catalog), 'revenue', best))).toEqual(names(topProducts(productSales(whole.view, catalog), 'revenue', best)));
    const products = (groups: readonly { itemId: string | null }[] = []) => new Set(groups.map((group) => group.itemId)).size;
    if (best < 5) expect(products(facts.bestSellers)).toBeLessThan(products(whole.view.lines));
  });

  it('shows the figures of the whole period, reading only its best sellers of the products sold at a kept cost', async () => {
    const whole = await loadReportData(shop.engine, DAY, { zone: LAGOS });
    const overview = await loadReportData(shop.engine, DAY, { zone: LAGOS, detail: 'overview' });
    const before = { from: DAY.from - 86_400_000, to: DAY.from };
    const prev = await loadReportData(shop.engine, before, { zone: LAGOS, detail: 'comparison' });
    const now = at('2025-03-13T12:00:00');
    const figures = overviewFigures({ data: overview, shifts: [] }, prev, LAGOS, now);
    expect(figures).toEqual(overviewFigures({ data: whole, shifts: [] }, prev, LAGOS, now));
    // Prices are given in naira. The best seller taken back in part drops below a product that sold less, the one
    // taken back in full leaves nothing, and the product sold the day before is given back on the day.
    expect(topProducts(productSales(overview.view, overview.catalog), 'revenue', 3).map((row) => [row.name, row.revenue])).toEqual([
      ['Next', 4 * 600_000],
      ['Cap', 5 * 250_000],
      ['Top', 1_000_000],
    ]);
    expect(figures.summary.returns).toBe(2 * 1_000_000 + 600_000 + 3 * 50_000 + 200_000);
    expect(overview.view.lines.every((group) => group.cost === null)).toBe(true);
    expect(overview.idle).toEqual(whole.idle);
  });
});

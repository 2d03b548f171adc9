#!/usr/bin/env node
// The screens that read a year of a busy shop: the reports screen's loads, the
// sales list, the product list's searches and filters and the import preview,
// each through the real engine, the SQL driver and kavra-host, beside a floor
// read from plain tables in the same run.
//
//   node bench/reports/run.mjs [--host build/kavra-host] [--runs 5] [--sales 50000]
//                              [--products 3000] [--catalogue 10000] [--rows 10000]
//
// Part one fills a keyed store with a year of sales over a few thousand
// products (bench/engine/history.mjs, with returns, card payments and
// customers laid over some sales) and loads the reports screen's data for
// "Today", "This month", "Last 3 months" and a custom year, each with its
// comparison period as the screen loads them. The floor of a load is the
// same sales with their lines and the catalogue read from plain indexed
// tables. Part two fills another store with a catalogue (some products with
// variants) and times a sales list page, product searches that find and that
// do not find, "running low", a category filter and the import preview of a
// CSV that matches the catalogue.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { fillYear, HISTORY_START_MS } from '../engine/history.mjs';
import { DEVICE_ID, KEY, setUp } from '../engine/setup.mjs';
import { enrich } from '../lib/enrich.mjs';
import { msSince, now, printTable, timeIt as timeRuns } from '../lib/table.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { options, engineLib, hostLib } = await setUp({ runs: 5, sales: 50000, products: 3000, catalogue: 10000, rows: 10000 });
const { DesktopDriver, Engine, deviceRefOf } = engineLib;
const load = async (path) => (await runnerImport(join(root, path))).module;
const reportsData = await load('web/reports/data.ts');
const periods = await load('web/reports/periods.ts');
const storeApi = await load('web/store-api/index.ts');
const importLib = await load('web/products/import.ts');

const DAY_MS = 86_400_000;
// West Africa Time, minutes east of UTC.
const ZONE = 60;
const T = "CAST(strftime('%s', json_extract(data, '$.created_at')) AS INTEGER)";

const timeIt = (call, runs = options.runs) => timeRuns(call, runs);

/** The floor of a report load: each sale's figures as columns and its lines as text, by time; the catalogue as columns. */
async function buildReportFloor(driver) {
  await driver.transaction(async (tx) => {
    await tx.run(`CREATE TABLE floor_report AS SELECT id, ${T} AS t, json_extract(data, '$.payment.method') AS method,
        json_extract(data, '$.total') AS total, json_extract(data, '$.total_discount') AS discount, json_extract(data, '$.status') AS status,
        json_extract(data, '$.returned_total') AS returned, json_extract(data, '$.customer_info.name') AS customer,
        json_extract(data, '$.operator.name') AS operator, json_extract(data, '$.items') AS lines, json_extract(data, '$.returns') AS returns
      FROM docs WHERE collection = 'sales'`);
    await tx.run('CREATE INDEX floor_report_t ON floor_report (t, id)');
    await tx.run(`CREATE TABLE floor_catalogue AS SELECT id, json_extract(data, '$.name') AS name, json_extract(data, '$.SKU') AS sku,
        json_extract(data, '$.category_id') AS category, json_extract(data, '$.price') AS price, json_extract(data, '$.cost_price') AS cost,
        json_extract(data, '$.quantity_in_stock') AS quantity, json_extract(data, '$.reorder_point') AS reorder
      FROM docs WHERE collection = 'inventory_items'`);
  });
  await driver.run('ANALYZE');
}

/** The period and its comparison, started together as the reports screen starts them. */
const loadWithComparison = (engine, range, previous) =>
  Promise.all([reportsData.loadReportData(engine, range), reportsData.loadReportData(engine, previous)]);

async function reportLoads(host) {
  await host.invoke('db_open', { path: 'bench-reports.db', key: KEY });
  const driver = new DesktopDriver(host.invoke, { batch: true });
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID });
  const start = now();
  await fillYear(driver, { products: options.products, sales: options.sales, deviceId: DEVICE_ID, deviceRef: deviceRefOf(DEVICE_ID) });
  await enrich(driver);
  await buildReportFloor(driver);
  const fillSeconds = msSince(start) / 1000;

  // "Now" is the last day of the year of sales, in the afternoon.
  const at = HISTORY_START_MS + 364 * DAY_MS + 6 * 3_600_000;
  const yearFrom = new Date(HISTORY_START_MS).toISOString().slice(0, 10);
  const yearTo = new Date(HISTORY_START_MS + 364 * DAY_MS).toISOString().slice(0, 10);
  const cases = [
    ['Today', 'today', null, 500],
    ['This month', 'this_month', null, 500],
    ['Last 3 months', 'last_3_months', null, 500],
    ['Custom: the whole year', 'custom', { fromDay: yearFrom, toDay: yearTo }, 1500],
  ];
  const rows = [];
  for (const [label, period, custom, target] of cases) {
    const range = periods.reportRange(period, at, ZONE, custom);
    const comparison = periods.comparisonFor(period, range, at, ZONE);
    const run = await timeIt(() => loadWithComparison(engine, range, comparison.range));
    const [main, previous] = run.result;
    const seconds = (ms) => Math.floor(ms / 1000);
    const floorRead = (r) =>
      driver.all('SELECT * FROM floor_report WHERE t >= ? AND t < ? ORDER BY t, id', [seconds(r.from), seconds(r.to)]);
    const floor = await timeIt(() => Promise.all([floorRead(range), floorRead(comparison.range), driver.all('SELECT * FROM floor_catalogue')]));
    const sales = main.view.count + previous.view.count;
    rows.push({ label: `reports: ${label} (${main.view.count} sales, comparison ${previous.view.count})`, ms: run.ms, floor: floor.ms, target, sales });
  }
  await host.invoke('db_close');
  return { rows, fillSeconds };
}

/** Every tenth product of the catalogue gets two variants with codes of their own. */
async function addVariants(driver) {
  await driver.run(`UPDATE docs SET data = json_set(data, '$.variant_combinations', json_array(
      json_object('combination', json_object('Size', 'S'), 'sku', 'VAR-' || rowid || '-S', 'barcode_ref', '9' || printf('%011d', rowid), 'quantity_in_stock', 5, 'price', 1000),
      json_object('combination', json_object('Size', 'L'), 'sku', 'VAR-' || rowid || '-L', 'quantity_in_stock', 0, 'price', 1200)),
      '$.has_variations', json('true'))
    WHERE collection = 'inventory_items' AND rowid % 10 = 0`);
  // One product in a hundred is at or under its reorder point.
  await driver.run(`UPDATE docs SET data = json_set(data, '$.quantity_in_stock', 3) WHERE collection = 'inventory_items' AND rowid % 100 = 1`);
  await driver.run('ANALYZE');
}

/** A products CSV of `count` rows: every other row names a product of the catalogue by its SKU, the rest are new. */
function importCsv(count) {
  const lines = ['Name,Category,Price,Cost Price,Quantity in Stock,Reorder Point,Unit of Measure,Barcode,SKU,Description'];
  for (let i = 1; i <= count; i++) {
    if (i % 2 === 0) lines.push(`Product ${i},category ${i % 20},${150 + (i % 50)},100,${i % 40},5,piece,,SKU-${i},`);
    else lines.push(`New thing ${i},category ${i % 25},${200 + (i % 70)},120,${i % 30},5,piece,,NEW-${i},Imported`);
  }
  return lines.join('\r\n');
}

async function catalogueScreens(host) {
  await host.invoke('db_open', { path: 'bench-catalogue.db', key: KEY });
  const driver = new DesktopDriver(host.invoke, { batch: true });
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID });
  await fillYear(driver, { products: options.catalogue, sales: options.sales, deviceId: DEVICE_ID, deviceRef: deviceRefOf(DEVICE_ID) });
  await enrich(driver);
  await addVariants(driver);
  await driver.transaction(async (tx) => {
    await tx.run(`CREATE TABLE floor_products AS SELECT id, json_extract(data, '$.name') AS name, lower(json_extract(data, '$.name')) AS lname,
        json_extract(data, '$.SKU') AS sku, json_extract(data, '$.barcode_ref') AS barcode, json_extract(data, '$.category_id') AS category,
        json_extract(data, '$.quantity_in_stock') AS quantity, json_extract(data, '$.reorder_point') AS reorder, data FROM docs
      WHERE collection = 'inventory_items'`);
    await tx.run('CREATE INDEX floor_products_name ON floor_products (lname, id)');
    await tx.run('CREATE INDEX floor_products_category ON floor_products (category, lname, id)');
    await tx.run(`CREATE TABLE floor_sales AS SELECT id, ${T} AS t, data FROM docs WHERE collection = 'sales'`);
    await tx.run('CREATE INDEX floor_sales_t ON floor_sales (t, id)');
  });
  await driver.run('ANALYZE');
  const api = storeApi.createOfflineStoreApi({ engine, productImport: importLib.productImportKit });

  const rows = [];
  const measure = async (label, call, floor, target) => {
    const run = await timeIt(call);
    const base = await timeIt(floor);
    rows.push({ label, ms: run.ms, floor: base.ms, target });
    return run.result;
  };
  const all = (sql, params = []) => () => driver.all(sql, params);
  const pageFloor = (where, params = []) => all(`SELECT data FROM floor_products WHERE ${where} ORDER BY lname, id LIMIT 20`, params);

  let pageNo = 1;
  await measure('sales list: a page of 20 (the next page each run)', () => api.sales.list({ page_number: ++pageNo, page_size: 20 }),
    all('SELECT data FROM floor_sales ORDER BY t DESC, id DESC LIMIT 20 OFFSET 200'), 50);
  await measure('products: search that finds (name)', () => api.inventory.list({ search_term: 'Product 4321' }),
    pageFloor("lname LIKE '%product 4321%'"), 50);
  await measure('products: search that finds only a variant code', () => api.inventory.list({ search_term: 'VAR-5000-S' }),
    pageFloor("data LIKE '%VAR-5000-S%'"), 50);
  await measure('products: search that finds nothing', () => api.inventory.list({ search_term: 'no such thing' }),
    pageFloor("lname LIKE '%no such thing%'"), 50);
  await measure('products: running low', () => api.inventory.list({ is_low_stock: true }), pageFloor('quantity <= reorder'), 50);
  await measure('products: a category', () => api.inventory.list({ category_id: 'cat-7' }), pageFloor("category = 'cat-7'"), 50);

  // The import preview: the file read and matched against the catalogue, then an option changed.
  const kit = importLib.productImportKit;
  const text = importCsv(options.rows);
  const preview = await timeIt(async () => kit.planProductImport(await kit.parseProductsCsv(text), await kit.loadImportProducts(engine), { hasSku: true }), 3);
  const parse = await kit.parseProductsCsv(text);
  const existing = await kit.loadImportProducts(engine);
  await kit.planProductImport(parse, existing, { hasSku: true });
  const change = await timeIt(() => kit.planProductImport(parse, existing, { hasSku: false }), 3);
  const floorRead = await timeIt(all('SELECT id, name, sku, barcode FROM floor_products'), 3);
  rows.push({ label: `import preview: ${options.rows} rows against ${options.catalogue} products`, ms: preview.ms, floor: floorRead.ms, target: 1000 });
  rows.push({ label: 'import preview: an option changed', ms: change.ms, floor: floorRead.ms, target: 200 });
  await host.invoke('db_close');
  return { rows };
}

const host = new hostLib.KavraHost();
try {
  const part1 = await reportLoads(host);
  const part2 = await catalogueScreens(host);
  console.log(`reports store: ${options.products} products, ${options.sales} sales over a year (filled in ${part1.fillSeconds.toFixed(1)} s); ` +
    `catalogue store: ${options.catalogue} products; median of ${options.runs} runs`);
  printTable([...part1.rows, ...part2.rows]);
  console.log('growth of the report loads, engine ms per 1,000 sales loaded:');
  console.log(`  ${part1.rows.map((row) => `${row.label.split(' (')[0].replace('reports: ', '')} ${((row.ms / Math.max(1, row.sales)) * 1000).toFixed(1)}`).join('  ·  ')}`);
  console.log(JSON.stringify({ reports: part1.rows, catalogue: part2.rows }));
} finally {
  await host.close();
}

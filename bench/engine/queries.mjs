#!/usr/bin/env node
// The engine's queries on a year of a busy shop, each beside its floor, and
// the flatness of server verdicts over many pending commands.
//
//   node bench/engine/queries.mjs [--host build/kavra-host] [--runs 7] [--products 5000]
//                                 [--history 70000] [--verdicts 10000] [--verdict-products 50]
//
// Part one fills a keyed store with the year of bench/engine/history.mjs (card
// payments, customers and returns laid over some of its sales) and times the
// calls the screens and the till make through the real engine, the SQL driver
// and kavra-host. The floor of each is the same figure read from plain
// indexed tables (one row per sale, per product, per movement, with the fields
// as columns) built from the same documents in the same run, through the same
// host: what the query costs without JSON documents.
//
// Part two records "applied" verdicts for many pending sales of a few
// products, one by one, and prints the time per verdict for each thousand: it
// must not grow as the queue drains.
import { barcodeOf, fillYear, HISTORY_START_MS } from './history.mjs';
import { median, msSince, now, printTable, timeIt } from '../lib/table.mjs';
import { DEVICE_ID, KEY, setUp } from './setup.mjs';
import { enrich } from '../lib/enrich.mjs';

const { options, engineLib, hostLib } = await setUp({ runs: 7, products: 5000, history: 70000, verdicts: 10000, 'verdict-products': 50 });
const { DesktopDriver, Engine, deviceRefOf, SALES_SEARCH_SQL, CARD_REF_SQL } = engineLib;
const DAY_MS = 86_400_000;
const T = "CAST(strftime('%s', json_extract(data, '$.created_at')) AS INTEGER)";

/** Plain indexed tables holding the same figures as columns: the floor of each query. */
async function buildFloor(driver) {
  await driver.transaction(async (tx) => {
    await tx.run(`CREATE TABLE floor_sales (id TEXT PRIMARY KEY, t INTEGER, method TEXT, total INTEGER, discount INTEGER,
      status TEXT, returned INTEGER, units INTEGER, search TEXT, card_ref TEXT, customer TEXT, operator TEXT)`);
    await tx.run(`INSERT INTO floor_sales SELECT id, ${T}, json_extract(data, '$.payment.method'), json_extract(data, '$.total'),
        json_extract(data, '$.total_discount'), json_extract(data, '$.status'), COALESCE(json_extract(data, '$.returned_total'), 0),
        (SELECT sum(json_extract(value, '$.quantity')) FROM json_each(data, '$.items')), ${SALES_SEARCH_SQL},
        CASE WHEN json_extract(data, '$.payment.method') = 'card' THEN ${CARD_REF_SQL} END,
        json_extract(data, '$.customer_info.name'), json_extract(data, '$.operator.name')
      FROM docs WHERE collection = 'sales'`);
    // The same indexes the engine has: time, search, card reference, names.
    await tx.run('CREATE INDEX floor_sales_t ON floor_sales (t, id)');
    await tx.run('CREATE INDEX floor_sales_search ON floor_sales (search, t, id)');
    await tx.run('CREATE INDEX floor_sales_card ON floor_sales (card_ref)');
    await tx.run('CREATE INDEX floor_sales_names ON floor_sales (operator, customer)');
    // The report feed's floor: each sale's row with its lines as text, by time.
    await tx.run(`CREATE TABLE floor_report AS SELECT f.id, f.t, f.method, f.total, f.discount, f.status, f.returned, f.customer,
      f.operator, json_extract(d.data, '$.items') AS lines FROM floor_sales f JOIN docs d ON d.collection = 'sales' AND d.id = f.id`);
    await tx.run('CREATE INDEX floor_report_t ON floor_report (t, id)');
    await tx.run(`CREATE TABLE floor_products AS SELECT id, json_extract(data, '$.name') AS name, json_extract(data, '$.SKU') AS sku,
      json_extract(data, '$.barcode_ref') AS barcode FROM docs WHERE collection = 'inventory_items'`);
    await tx.run('CREATE TABLE floor_moves AS SELECT kind, reason, delta, at_ms FROM stock_movements');
    await tx.run('CREATE INDEX floor_moves_at ON floor_moves (at_ms)');
  });
  await driver.run('ANALYZE');
}

const floorInsight = (where) => `SELECT method, count(*) AS n, sum(total) AS totals, sum(returned) AS returned, sum(units) AS units,
  sum(discount) AS discount FROM floor_sales WHERE ${where} GROUP BY method`;

async function queries(host) {
  await host.invoke('db_open', { path: 'bench-queries.db', key: KEY });
  const driver = new DesktopDriver(host.invoke, { batch: true });
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID });
  let start = now();
  await fillYear(driver, { products: options.products, sales: options.history, deviceId: DEVICE_ID, deviceRef: deviceRefOf(DEVICE_ID) });
  await enrich(driver, { returnAfterDays: 1 });
  await buildFloor(driver);
  const fillSeconds = msSince(start) / 1000;

  const monthFrom = HISTORY_START_MS + 300 * DAY_MS;
  const month = { from: new Date(monthFrom), to: new Date(monthFrom + 30 * DAY_MS) };
  const [mFrom, mTo] = [Math.floor(monthFrom / 1000), Math.floor((monthFrom + 30 * DAY_MS) / 1000)];
  const search = 'Customer 12';
  const pattern = `%${search}%`;
  // A card sale from the middle of the year.
  const cards = await driver.all(
    "SELECT json_extract(data, '$.payment.reference') AS ref FROM docs WHERE collection = 'sales' AND json_extract(data, '$.payment.method') = 'card' ORDER BY id",
  );
  const card = cards[Math.floor(cards.length / 2)].ref;
  const all = (sql, params = []) => () => driver.all(sql, params);

  const rows = [];
  const measure = async (label, call, floor, target) => {
    const engineRun = await timeIt(call, options.runs);
    const floorRun = await timeIt(floor, options.runs);
    rows.push({ label, ms: engineRun.ms, floor: floorRun.ms, target });
  };

  await measure('sales list, month: first page', () => engine.listSalesFiltered(month),
    all('SELECT * FROM floor_sales WHERE t >= ? AND t < ? ORDER BY t DESC, id DESC LIMIT 50', [mFrom, mTo]));
  await measure('sales list, month: count', () => engine.countSalesFiltered(month),
    all('SELECT count(*) FROM floor_sales WHERE t >= ? AND t < ?', [mFrom, mTo]));
  await measure('sales list, month: insight', () => engine.salesInsight(month), all(floorInsight('t >= ? AND t < ?'), [mFrom, mTo]));
  await measure('sales list, all time, search: first page', () => engine.listSalesFiltered({ search }),
    all("SELECT * FROM floor_sales INDEXED BY floor_sales_search WHERE search LIKE ? ESCAPE '\\' ORDER BY t DESC, id DESC LIMIT 50", [pattern]));
  await measure('sales list, all time, search: count', () => engine.countSalesFiltered({ search }),
    all("SELECT count(*) FROM floor_sales INDEXED BY floor_sales_search WHERE search LIKE ? ESCAPE '\\'", [pattern]));
  await measure('sales list, all time, search: insight', () => engine.salesInsight({ search }),
    all(floorInsight("id IN (SELECT id FROM floor_sales INDEXED BY floor_sales_search WHERE search LIKE ? ESCAPE '\\')"), [pattern]));
  await measure('sales list, all time: first page', () => engine.listSalesFiltered({}),
    all('SELECT * FROM floor_sales ORDER BY t DESC, id DESC LIMIT 50'));
  await measure('sales facets: sellers, customers, unconfirmed', () => Promise.all([engine.salesPeople(), engine.salesCustomers(), engine.unconfirmedPayments(), engine.salesCoverage()]),
    () => Promise.all([driver.all('SELECT DISTINCT operator FROM floor_sales'), driver.all('SELECT DISTINCT customer FROM floor_sales'),
      driver.all("SELECT count(*), sum(total) FROM floor_sales WHERE method = 'transfer'"), driver.all('SELECT min(t) FROM floor_sales')]));
  await measure('till: card reference check', () => engine.salesWithCardReference(card.toLowerCase()),
    all('SELECT id FROM floor_sales WHERE card_ref = ? ORDER BY t DESC LIMIT 5', [card]), 100);
  await measure('till: barcode lookup (product search)', () => engine.queryInventory({ search: barcodeOf(4321) }),
    all("SELECT * FROM floor_products WHERE name LIKE ?1 ESCAPE '\\' OR sku LIKE ?1 ESCAPE '\\' OR barcode LIKE ?1 ESCAPE '\\'", [`%${barcodeOf(4321)}%`]), 100);
  await measure('stock movement totals, a month', () => engine.stockMovementTotals(month),
    all('SELECT kind, reason, count(*), sum(CASE WHEN delta > 0 THEN delta ELSE 0 END), sum(CASE WHEN delta < 0 THEN -delta ELSE 0 END) FROM floor_moves WHERE at_ms >= ? AND at_ms < ? GROUP BY kind, reason', [monthFrom, monthFrom + 30 * DAY_MS]));

  // A year of the report feed at 2,000 sales a page, as report loading reads it.
  const year = { from: new Date(HISTORY_START_MS), to: new Date(HISTORY_START_MS + 366 * DAY_MS) };
  const pageTimes = [];
  let sales = 0;
  start = now();
  let after = null;
  do {
    const pageStart = now();
    const page = await engine.reportSalesPage(year, { limit: 2000, after, includeReturnsInPeriod: true });
    pageTimes.push(msSince(pageStart));
    sales += page.sales.length;
    after = page.next;
  } while (after);
  const reportMs = msSince(start);
  const floorPages = [];
  let cursor = [-1, ''];
  start = now();
  for (;;) {
    const pageStart = now();
    const page = await driver.all('SELECT * FROM floor_report WHERE (t, id) > (?, ?) ORDER BY t, id LIMIT 2001', cursor);
    floorPages.push(msSince(pageStart));
    if (page.length <= 2000) break;
    cursor = [page[1999].t, page[1999].id];
  }
  const floorReportMs = msSince(start);
  rows.push({ label: `report feed, a year: one page of 2,000 (${pageTimes.length} pages, ${sales} sales)`, ms: median(pageTimes), floor: median(floorPages), target: 500, worst: Math.max(...pageTimes) });
  rows.push({ label: 'report feed, a year: all pages', ms: reportMs, floor: floorReportMs });

  const counts = await driver.all(
    "SELECT (SELECT count(*) FROM docs WHERE collection = 'sales') AS sales, (SELECT count(*) FROM stock_movements) AS movements",
  );
  await host.invoke('db_close');
  return { rows, fillSeconds, counts: counts[0] };
}

/** Pending sales of a few products, written as enqueue writes them, to be settled one by one. */
async function pendingSales(driver, count, products) {
  await driver.transaction(async (tx) => {
    await tx.run(`CREATE TEMP TABLE gen AS WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${count})
      SELECT i, printf('65f0c1ac0000%012x', i) AS sale_id, printf('0190b000-0000-7000-8000-%012x', i) AS command_id,
        printf('vp%06d', 1 + i % ${products}) AS item_id, strftime('%Y-%m-%dT%H:%M:%fZ', 1767258000 + i, 'unixepoch') AS at FROM s`);
    await tx.run(`INSERT INTO commands (seq, command_id, type, payload, occurred_at, status, created_at)
      SELECT i, command_id, 'sale.create', json_object('sale_id', sale_id, 'items', json_array(json_object('item_id', item_id,
        'quantity', 1, 'unit_price', 1000)), 'payment', json_object('method', 'cash', 'amount', 1000)), at, 'pending', at FROM gen`);
    await tx.run(`INSERT INTO effects (seq, idx, collection, doc_id, effect) SELECT i, 0, 'inventory_items', item_id,
      json_object('op', 'inc', 'collection', 'inventory_items', 'id', item_id, 'field', 'quantity_in_stock', 'by', -1) FROM gen`);
    await tx.run(`INSERT INTO effects (seq, idx, collection, doc_id, effect) SELECT i, 1, 'sales', sale_id,
      json_object('op', 'create', 'collection', 'sales', 'id', sale_id, 'data', json_object('items', json_array(json_object(
        'item_id', item_id, 'quantity', 1, 'price', 1000, 'subtotal', 1000)), 'total', 1000, 'payment', json_object('method', 'cash',
        'amount', 1000), 'status', 'completed', 'reference', 'DBE7C-' || i, 'local_ref', 'DBE7C-' || i, 'created_at', at, '_local', json('true')))
      FROM gen`);
    await tx.run(`INSERT INTO docs (collection, id, data) SELECT 'sales', doc_id, json_extract(effect, '$.data') FROM effects WHERE idx = 1`);
    await tx.run(`INSERT INTO stock_movements (command_id, item_id, item_name, delta, quantity_after, kind, reference, ref_collection, ref_id, at, at_ms)
      SELECT command_id, item_id, 'Verdict product', -1, 0, 'sale', 'DBE7C-' || i, 'sales', sale_id, at, (1767258000 + i) * 1000 FROM gen`);
    await tx.run(`UPDATE docs SET data = json_set(data, '$.quantity_in_stock', json_extract(data, '$.quantity_in_stock') -
        (SELECT count(*) FROM gen WHERE gen.item_id = docs.id)) WHERE collection = 'inventory_items'`);
    await tx.run(`INSERT INTO meta (key, value) VALUES ('device_seq', '${count}') ON CONFLICT(key) DO UPDATE SET value = excluded.value`);
    await tx.run('DROP TABLE gen');
  });
}

async function verdicts(host) {
  await host.invoke('db_open', { path: 'bench-verdicts.db', key: KEY });
  // Counts the native calls each verdict costs.
  const probe = { calls: 0 };
  const invoke = (cmd, args) => {
    probe.calls += 1;
    return host.invoke(cmd, args);
  };
  const driver = new DesktopDriver(invoke, { batch: true });
  const engine = await Engine.open({ driver, deviceId: DEVICE_ID });
  const products = Array.from({ length: options['verdict-products'] }, (_, i) => ({
    op: 'upsert',
    collection: 'inventory_items',
    doc_id: `vp${String(i + 1).padStart(6, '0')}`,
    payload: { name: `Verdict product ${i + 1}`, price: 1000, quantity_in_stock: 1_000_000, SKU: `VP-${i + 1}` },
  }));
  await engine.applyChanges(products, 1);
  await pendingSales(driver, options.verdicts, options['verdict-products']);

  const pending = await engine.listCommands('pending');
  // The median verdict of each thousand: a checkpoint of the log now and then does not hide the trend.
  const buckets = [];
  const calls = [];
  let bucket = [];
  for (const [i, command] of pending.entries()) {
    probe.calls = 0;
    const start = now();
    await engine.recordResult({ command_id: command.commandId, status: 'applied' });
    bucket.push(msSince(start));
    if (i === 0 || i === pending.length - 1) calls.push(probe.calls);
    if (bucket.length === 1000 || i === pending.length - 1) {
      buckets.push(median(bucket));
      bucket = [];
    }
  }
  // The queue drained into the server state: nothing left pending, stock back in line.
  const left = await driver.all('SELECT count(*) AS n FROM effects');
  const stock = await engine.getDoc('inventory_items', 'vp000001');
  const base = (await driver.all("SELECT data FROM base_docs WHERE collection = 'inventory_items' AND id = 'vp000001'"))[0];
  if (left[0].n !== 0 || JSON.stringify(stock) !== base.data) throw new Error('the verdicts left the documents out of line');
  await host.invoke('db_close');
  return { buckets, calls, count: pending.length };
}

const host = new hostLib.KavraHost();
try {
  const part1 = await queries(host);
  const part2 = await verdicts(host);
  console.log(
    `store: ${options.products} products, ${part1.counts.sales} sales over a year, ${part1.counts.movements} stock movements; ` +
      `filled in ${part1.fillSeconds.toFixed(1)} s; median of ${options.runs} runs`,
  );
  const note = (row) => (row.worst === undefined ? '' : ` (slowest page ${row.worst.toFixed(1)} ms)`);
  printTable(part1.rows.map((row) => ({ ...row, note: note(row) })), { width: 70, digits: 2 });
  const [first, last] = [part2.buckets[0], part2.buckets[part2.buckets.length - 1]];
  console.log(`"applied" verdicts: ${part2.count} over ${options['verdict-products']} products, median ms per verdict in each thousand:`);
  console.log(`  ${part2.buckets.map((ms) => ms.toFixed(2)).join('  ')}`);
  console.log(`  last thousand / first thousand: ${(last / first).toFixed(2)} (flat is about 1)`);
  console.log(`  native round trips of the first and the last verdict: ${part2.calls.join(' and ')} (target at most 3)`);
  console.log(JSON.stringify({ queries: part1.rows, verdictBuckets: part2.buckets, verdictCalls: part2.calls }));
} finally {
  await host.close();
}

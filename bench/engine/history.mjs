// Fills a store database with one year of a busy shop, generated inside
// SQLite in one transaction: products, sales with their documents, commands,
// stock movements, shift entries, local references and one closed shift a day.
// Nothing crosses the bridge but the statements themselves, so it takes
// seconds, not the hours that 70,000 enqueues would.

const DAY_MS = 86_400_000;
export const HISTORY_START_MS = Date.parse('2025-03-09T08:00:00.000Z');
const YEAR_MS = 365 * DAY_MS;

/** Product n (from 1): its id, code, barcode and price in kobo, as SQL over the column n. */
export const productId = (n) => `printf('65f0c1aa0000000000%06x', ${n})`;
const price = (n) => `(10000 + ((${n}) * 37) % 90000)`;
const iso = (ms) => `strftime('%Y-%m-%dT%H:%M:%fZ', (${ms}) / 1000.0, 'unixepoch')`;

export const productIdOf = (n) => `65f0c1aa0000000000${n.toString(16).padStart(6, '0')}`;
export const barcodeOf = (n) => `2${String(n).padStart(11, '0')}`;

function productsSql(count, startMs) {
  return `INSERT INTO docs (collection, id, data)
    WITH RECURSIVE p(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM p WHERE n < ${count})
    SELECT 'inventory_items', ${productId('n')}, json_object(
      'name', 'Product ' || n, 'description', 'A product of the benchmark shop', 'price', ${price('n')},
      'cost_price', ${price('n')} * 7 / 10, 'SKU', 'SKU-' || n, 'quantity_in_stock', 100000, 'reorder_point', 10,
      'reorder_quantity', 50, 'unit_of_measure', 'piece', 'category_id', 'cat-' || (n % 20),
      'tax_group_id', CASE WHEN n % 2 = 0 THEN 'std' END, 'image_url', NULL, 'visible', json('true'),
      'barcode_ref', '2' || printf('%011d', n), 'variations', json('[]'), 'variant_combinations', json('[]'),
      'has_variations', json('false'), 'created_at', ${iso(startMs)})
    FROM p`;
}

function lineJson(n, q) {
  const subtotal = `(${price(n)} * ${q})`;
  return `json_object('item_id', ${productId(n)}, 'name', 'Product ' || ${n}, 'sku', 'SKU-' || ${n},
    'quantity', ${q}, 'price', ${price(n)}, 'discount', NULL, 'subtotal', ${subtotal},
    'tax', json(CASE WHEN ${n} % 2 = 0 THEN json_object('group_id', 'std', 'treatment', 'taxable',
      'prices_include_tax', json('true'), 'lines', json_array(json_object('tax_id', 'vat', 'name', 'VAT',
      'kind', 'percent', 'rate_bp', 750, 'amount_kobo', CAST(round(${subtotal} * 750.0 / 10750) AS INTEGER))))
      ELSE 'null' END),
    'cost_price', ${price(n)} * 7 / 10)`;
}

function generatedSalesSql(count, products, deviceRef, startMs) {
  const step = Math.floor(YEAR_MS / count);
  return `CREATE TEMP TABLE gen_sales AS
    WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ${count}),
    picks AS (
      SELECT i, (i * 7) % ${products} + 1 AS a, (i * 13) % ${products} + 1 AS b, (i * 31) % ${products} + 1 AS c,
        1 + i % 3 AS qa, 1 + i % 2 AS qb, 1 AS qc, ${startMs} + i * ${step} AS at_ms FROM s)
    SELECT i, a, b, c, qa, qb, qc, at_ms, ${iso('at_ms')} AS at,
      printf('65f0c1ab0000%012x', i) AS id, '${deviceRef}-' || i AS ref,
      'shift-' || ((at_ms - ${startMs}) / ${DAY_MS}) AS shift_id,
      ${price('a')} * qa + ${price('b')} * qb + ${price('c')} * qc AS total,
      json_array(json(${lineJson('a', 'qa')}), json(${lineJson('b', 'qb')}), json(${lineJson('c', 'qc')})) AS items
    FROM picks`;
}

const OPERATOR = `'{"id":"owner","name":"Owner","role":"owner"}'`;

function saleDocsSql(table) {
  return `INSERT INTO ${table} (collection, id, data)
    SELECT 'sales', id, json_object('items', json(items), 'subtotal', total, 'total_discount', 0, 'total', total,
      'payment', json_object('method', CASE WHEN i % 4 = 0 THEN 'transfer' ELSE 'cash' END, 'amount', total),
      'tax_value', 0, 'change', 0, 'status', 'completed', 'source', 'pos', 'operator', json(${OPERATOR}),
      'shift_id', shift_id, 'reference', ref, 'customer_info', NULL, 'local_ref', ref, 'created_at', at)
    FROM gen_sales`;
}

const COMMANDS_SQL = `INSERT INTO commands (seq, command_id, type, payload, occurred_at, status, result, adjustments,
    attempts, created_at, resolved_at, operator)
  SELECT i, printf('0190a000-0000-7000-8000-%012x', i), 'sale.create',
    json_object('sale_id', id, 'items', json_array(
      json_object('item_id', ${productId('a')}, 'quantity', qa, 'unit_price', ${price('a')}),
      json_object('item_id', ${productId('b')}, 'quantity', qb, 'unit_price', ${price('b')}),
      json_object('item_id', ${productId('c')}, 'quantity', qc, 'unit_price', ${price('c')})),
      'payment', json_object('method', 'cash', 'amount', total), 'shift_id', shift_id),
    at, 'applied', '{}', '[]', 0, at, at, ${OPERATOR}
  FROM gen_sales`;

function movementsSql(column, quantity) {
  return `INSERT INTO stock_movements (command_id, item_id, sku, item_name, delta, quantity_after, kind, reason,
      reference, ref_collection, ref_id, operator, at, at_ms)
    SELECT printf('0190a000-0000-7000-8000-%012x', i), ${productId(column)}, NULL, 'Product ' || ${column},
      -${quantity}, 100000 - ${quantity}, 'sale', NULL, ref, 'sales', id, ${OPERATOR}, at, at_ms
    FROM gen_sales`;
}

const SHIFT_ENTRIES_SQL = `INSERT INTO shift_entries (shift_id, kind, ref_id, command_id, method, amount, discount,
    operator, at, at_ms)
  SELECT shift_id, 'sale', id, printf('0190a000-0000-7000-8000-%012x', i),
    CASE WHEN i % 4 = 0 THEN 'transfer' ELSE 'cash' END, total, 0, ${OPERATOR}, at, at_ms
  FROM gen_sales`;

const LOCAL_REFS_SQL = `INSERT INTO local_refs (collection, id, ref, operator) SELECT 'sales', id, ref, ${OPERATOR} FROM gen_sales`;

function shiftsSql(deviceId, startMs) {
  return `INSERT INTO shifts (id, device_id, status, opened_at, opened_at_ms, opened_by, opening_cash, closed_at,
      closed_at_ms, closed_by, counted_cash, expected_cash, variance, summary)
    WITH RECURSIVE d(day) AS (SELECT 0 UNION ALL SELECT day + 1 FROM d WHERE day < 364)
    SELECT 'shift-' || day, '${deviceId}', 'closed', ${iso(`${startMs} + day * ${DAY_MS}`)},
      ${startMs} + day * ${DAY_MS}, ${OPERATOR}, 5000000,
      ${iso(`${startMs} + (day + 1) * ${DAY_MS} - 1`)}, ${startMs} + (day + 1) * ${DAY_MS} - 1,
      ${OPERATOR}, 5000000, 5000000, 0, '{}'
    FROM d`;
}

const TAX_CONFIG = JSON.stringify({
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, compound: false, active: true, position: 1 }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: null,
  prices_include_tax: true,
});

/**
 * Writes the year through `driver` (a DesktopDriver on a migrated database),
 * starting at `startMs` (HISTORY_START_MS unless given). Returns the number
 * of rows of the biggest tables.
 */
export async function fillYear(driver, { products, sales, deviceId, deviceRef, startMs = HISTORY_START_MS }) {
  await driver.transaction(async (tx) => {
    await tx.run(productsSql(products, startMs));
    await tx.run(`INSERT INTO base_docs SELECT * FROM docs WHERE collection = 'inventory_items'`);
    await tx.run(`INSERT INTO docs (collection, id, data) VALUES ('tax_config', 'srv', ?)`, [TAX_CONFIG]);
    await tx.run(`INSERT INTO base_docs (collection, id, data) VALUES ('tax_config', 'srv', ?)`, [TAX_CONFIG]);
    await tx.run(generatedSalesSql(sales, products, deviceRef, startMs));
    await tx.run(saleDocsSql('docs'));
    await tx.run(saleDocsSql('base_docs'));
    await tx.run(COMMANDS_SQL);
    for (const [column, quantity] of [
      ['a', 'qa'],
      ['b', 'qb'],
      ['c', 'qc'],
    ]) {
      await tx.run(movementsSql(column, quantity));
    }
    await tx.run(SHIFT_ENTRIES_SQL);
    await tx.run(LOCAL_REFS_SQL);
    await tx.run(shiftsSql(deviceId, startMs));
    await tx.run('DROP TABLE gen_sales');
    await tx.run(
      `INSERT INTO meta (key, value) VALUES ('device_seq', ?), ('shift_settings', ?)
       ON CONFLICT(key) DO UPDATE SET value = excluded.value`,
      [String(sales), JSON.stringify({ requireShift: true, sharedTills: false, tolerance: 0 })],
    );
  });
  await driver.run('ANALYZE');
  const counts = await driver.all(
    `SELECT (SELECT count(*) FROM docs) AS docs, (SELECT count(*) FROM commands) AS commands,
       (SELECT count(*) FROM stock_movements) AS movements, (SELECT count(*) FROM shift_entries) AS entries`,
  );
  return counts[0];
}

// The year of a busy shop the owner's screens are measured on: the year of
// bench/engine/history.mjs with the sales enriched (card payments, customers,
// returns, unconfirmed transfers), plus the customers themselves and one
// product in ten with two variants. Written straight into the store's tables
// in a few statements, through whatever `driver` reaches the store: the
// engine's driver over kavra-host, or the running application's own bridge.
import { fillYear } from '../engine/history.mjs';
import { enrich } from '../lib/enrich.mjs';

/** The year's shape, as the issue measured it. */
export const YEAR = { products: 10000, sales: 50000, customers: 2000, variantEvery: 10 };

function customersSql(count) {
  return `INSERT INTO docs (collection, id, data)
    WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < ${count - 1})
    SELECT 'customers', 'cust-' || n, json_object('name', 'Customer ' || n, 'phone_no', '080' || printf('%08d', n),
      'email', 'customer' || n || '@example.com', 'address', 'Street ' || n, 'account_type', 'individual',
      'created_at', '2025-03-09T08:00:00.000Z')
    FROM c`;
}

function variantsSql(every) {
  return `UPDATE docs SET data = json_set(data, '$.has_variations', json('true'),
      '$.variations', json_array(json_object('name', 'Size', 'values', json_array('Small', 'Large'))),
      '$.variant_combinations', json_array(
        json_object('sku', 'V-' || rowid || '-S', 'values', json_object('Size', 'Small'), 'price', json_extract(data, '$.price'),
          'quantity_in_stock', 500, 'reserved', 0),
        json_object('sku', 'V-' || rowid || '-L', 'values', json_object('Size', 'Large'), 'price', json_extract(data, '$.price') + 5000,
          'quantity_in_stock', 500, 'reserved', 0)))
    WHERE collection = 'inventory_items' AND rowid % ${every} = 0`;
}

/**
 * Fills the year from `startMs` (the engine benchmarks' start unless given). `driver` needs transaction(fn(tx)), run(sql, params) and
 * all(sql, params). Returns the row counts of the biggest tables.
 */
export async function fillOwnerYear(driver, { deviceId, deviceRef, shape = YEAR, startMs }) {
  const counts = await fillYear(driver, { products: shape.products, sales: shape.sales, deviceId, deviceRef, startMs });
  // The customer ids of enrich() run over 3,000 names; only the first ones are on the customer list.
  await enrich(driver);
  await driver.transaction(async (tx) => {
    await tx.run(customersSql(shape.customers));
    await tx.run(variantsSql(shape.variantEvery));
  });
  await driver.run('ANALYZE');
  return counts;
}

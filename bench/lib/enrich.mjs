// What the benchmarks on a year of sales lay over bench/engine/history.mjs so
// that every filter and figure has something to find: card payments,
// customers, returns, payments still to be confirmed and a few categories.

/**
 * One sale in ten paid by card, one in three to a customer (by id, name and
 * phone), one in fifty half given back `returnAfterDays` later (so a period
 * holds returns of sales made before it), one in ninety-seven unconfirmed;
 * then twenty categories, and the statistics brought up to date.
 */
export async function enrich(driver, { returnAfterDays = 7 } = {}) {
  await driver.transaction(async (tx) => {
    await tx.run(`UPDATE docs SET data = json_set(data, '$.payment', json_object('method', 'card', 'amount',
        json_extract(data, '$.total'), 'reference', 'TX' || printf('%08d', rowid), 'last4', printf('%04d', rowid % 10000)))
      WHERE collection = 'sales' AND rowid % 10 = 0`);
    await tx.run(`UPDATE docs SET data = json_set(data, '$.customer_info', json_object('id', 'cust-' || (rowid % 3000),
        'name', 'Customer ' || (rowid % 3000), 'phone_no', '080' || printf('%08d', rowid % 3000)))
      WHERE collection = 'sales' AND rowid % 3 = 0`);
    await tx.run(`UPDATE docs SET data = json_set(data, '$.status', 'refunded', '$.returned_total', json_extract(data, '$.total') / 2,
        '$.returned_items', json_array(json_object('item_id', json_extract(data, '$.items[0].item_id'), 'quantity', 1)),
        '$.returns', json_array(json_object('at', strftime('%Y-%m-%dT%H:%M:%fZ', json_extract(data, '$.created_at'), '+${Number(returnAfterDays)} days'),
          'total', json_extract(data, '$.total') / 2, 'by', json_object('id', 'owner', 'name', 'Owner'),
          'items', json_array(json_object('item_id', json_extract(data, '$.items[0].item_id'), 'quantity', 1)))))
      WHERE collection = 'sales' AND rowid % 50 = 0`);
    await tx.run(`UPDATE docs SET data = json_set(data, '$.payment_unverified', json('true'))
      WHERE collection = 'sales' AND rowid % 97 = 0`);
    await tx.run(`INSERT INTO docs (collection, id, data)
      WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < 19)
      SELECT 'categories', 'cat-' || n, json_object('name', 'category ' || n) FROM c`);
  });
  await driver.run('ANALYZE');
}

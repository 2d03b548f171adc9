// Indexes for the queries the till and the list screens run, beyond the
// numbered schema steps. They are created when the engine opens, each only if
// missing, so a store file of the current schema version gains them without a
// new version: an engine without them still reads the file, and one with them
// adds them to a file that lacks them. SQLite uses an expression index only
// when the query writes the expression exactly as the index does, so both take
// it from sql-exprs.
import type { SqlHandle } from './driver';
import { MOVEMENT_OPERATOR_SQL, STOCK_LOG_AT_MS_SQL } from './movements';
import {
  CARD_REF_SQL,
  CUSTOMER_CREATED_SQL,
  DEPOSIT_REF_SQL,
  HAS_VARIANTS_SQL,
  INVENTORY_NAME_SQL,
  INVENTORY_SEARCH_SQL,
  LOW_STOCK_SQL,
  SALE_REVENUE_SQL,
  SALE_TIME_SQL,
  SALES_SEARCH_SQL,
  STOCK_AT_COST_SQL,
} from './sql-exprs';

export const QUERY_INDEXES: readonly { name: string; sql: string }[] = [
  {
    // The sales search: a covering scan of this index finds the matches (and
    // orders them by time) without reading the sale documents.
    name: 'docs_sales_search',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_search ON docs (${SALES_SEARCH_SQL}, ${SALE_TIME_SQL}, id) WHERE collection = 'sales'`,
  },
  {
    // The till's check that a card reference was not used before.
    name: 'docs_sales_card_ref',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_card_ref ON docs (${CARD_REF_SQL})
      WHERE collection = 'sales' AND json_extract(data, '$.payment.method') = 'card'`,
  },
  {
    // The till's check that a bank deposit has not paid a sale already.
    name: 'docs_sales_deposit_ref',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_deposit_ref ON docs (${DEPOSIT_REF_SQL})
      WHERE collection = 'sales' AND ${DEPOSIT_REF_SQL} IS NOT NULL`,
  },
  {
    // The customers of the sales filter, read from this index alone in name order.
    name: 'docs_sales_customers',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_customers ON docs (json_extract(data, '$.customer_info.name'), collection) WHERE collection = 'sales'`,
  },
  {
    // Sellers and customers of the sales filter, read from the index alone.
    name: 'docs_sales_people',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_people ON docs (json_extract(data, '$.operator.name'),
      json_extract(data, '$.customer_info.name')) WHERE collection = 'sales'`,
  },
  {
    // The revenue of a period (the sales list's comparison) and of all time (under every sales list
    // and the dashboard), summed from this index alone (with the collection in it, SQLite needs no
    // document to check the partial index's condition).
    name: 'docs_sales_time_revenue',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_time_revenue ON docs (${SALE_TIME_SQL}, ${SALE_REVENUE_SQL}, collection) WHERE collection = 'sales'`,
  },
  {
    name: 'docs_sales_unverified',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_unverified ON docs (${SALE_TIME_SQL})
      WHERE collection = 'sales' AND json_extract(data, '$.payment_unverified') = 1`,
  },
  {
    name: 'docs_sales_attention',
    sql: `CREATE INDEX IF NOT EXISTS docs_sales_attention ON docs (${SALE_TIME_SQL})
      WHERE collection = 'sales' AND json_extract(data, '$.sync_state') = 'attention'`,
  },
  {
    // The till's barcode and code lookup: the product search answered from the index alone.
    name: 'docs_inv_search',
    sql: `CREATE INDEX IF NOT EXISTS docs_inv_search ON docs (${INVENTORY_SEARCH_SQL}, id) WHERE collection = 'inventory_items'`,
  },
  {
    // Products at or under their reorder point ("running low"), by name.
    name: 'docs_inv_low',
    sql: `CREATE INDEX IF NOT EXISTS docs_inv_low ON docs (${INVENTORY_NAME_SQL}, id)
      WHERE collection = 'inventory_items' AND ${LOW_STOCK_SQL}`,
  },
  {
    // A category's products by name, a page at a time.
    name: 'docs_inv_category_name',
    sql: `CREATE INDEX IF NOT EXISTS docs_inv_category_name ON docs (json_extract(data, '$.category_id'), ${INVENTORY_NAME_SQL}, id)
      WHERE collection = 'inventory_items'`,
  },
  {
    // The products in stock with a cost, and that stock at cost: what a report's idle stock reads, from the index alone.
    name: 'docs_inv_stock_at_cost',
    sql: `CREATE INDEX IF NOT EXISTS docs_inv_stock_at_cost ON docs (${STOCK_AT_COST_SQL}, id)
      WHERE collection = 'inventory_items' AND ${STOCK_AT_COST_SQL} IS NOT NULL`,
  },
  {
    // The products that have variants, for a search by a variant's code.
    name: 'docs_inv_variants',
    sql: `CREATE INDEX IF NOT EXISTS docs_inv_variants ON docs (id) WHERE collection = 'inventory_items' AND ${HAS_VARIANTS_SQL}`,
  },
  {
    // The customers added in a period, newest first, counted and read from this index (the reports' new customers).
    name: 'docs_cust_created',
    sql: `CREATE INDEX IF NOT EXISTS docs_cust_created ON docs (${CUSTOMER_CREATED_SQL}, id) WHERE collection = 'customers'`,
  },
  {
    // A short period's lines by time, with the figures a report adds up of them (see report-facts).
    name: 'report_lines_time',
    sql: 'CREATE INDEX IF NOT EXISTS report_lines_time ON report_lines (t, k, quantity, subtotal, tax_included)',
  },
  {
    // The open notes of the inbox: the sidebar's count and the sync screen.
    name: 'inbox_open',
    sql: 'CREATE INDEX IF NOT EXISTS inbox_open ON inbox (id) WHERE resolved_at IS NULL',
  },
  {
    // The newest notes already seen, for the sync screen's list of them.
    name: 'inbox_seen',
    sql: 'CREATE INDEX IF NOT EXISTS inbox_seen ON inbox (resolved_at DESC, id DESC) WHERE resolved_at IS NOT NULL',
  },
  {
    // The server's stock log entries of a period, for the stock movement totals.
    name: 'docs_invtx_at',
    sql: `CREATE INDEX IF NOT EXISTS docs_invtx_at ON docs (${STOCK_LOG_AT_MS_SQL}) WHERE collection = 'inventory_transactions'`,
  },
  {
    // The stock movements screen: every product's changes, newest first, a page at a time.
    name: 'stock_movements_time',
    sql: 'CREATE INDEX IF NOT EXISTS stock_movements_time ON stock_movements (at_ms)',
  },
  {
    // The people who moved stock, for the screen's "Who" filter, one seek per person.
    name: 'stock_movements_operator',
    sql: `CREATE INDEX IF NOT EXISTS stock_movements_operator ON stock_movements (${MOVEMENT_OPERATOR_SQL})`,
  },
  {
    // Stock movement totals of a period: the rows without a reason, kind by kind, read from the index alone.
    name: 'stock_movements_kinds',
    sql: 'CREATE INDEX IF NOT EXISTS stock_movements_kinds ON stock_movements (kind, reason, at_ms, delta)',
  },
  {
    // ... and the few with a reason, by time.
    name: 'stock_movements_reasons',
    sql: 'CREATE INDEX IF NOT EXISTS stock_movements_reasons ON stock_movements (at_ms, kind, reason, delta) WHERE reason IS NOT NULL',
  },
];

/**
 * Indexes an earlier version made that a newer one serves: dropped so writes
 * stop keeping them. Stock movement totals read stock_movements_kinds and
 * stock_movements_reasons; the all-time revenue reads docs_sales_time_revenue.
 */
const RETIRED_INDEXES = ['stock_movements_at', 'stock_movements_totals', 'docs_sales_revenue'];

export async function ensureQueryIndexes(sql: SqlHandle): Promise<void> {
  for (const name of RETIRED_INDEXES) await sql.run(`DROP INDEX IF EXISTS ${name}`);
  for (const index of QUERY_INDEXES) await sql.run(index.sql);
}

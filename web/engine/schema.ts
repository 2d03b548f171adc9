// The engine's schema in numbered steps, and the migration that brings any
// store database up to the newest step when the engine opens.
import type { DesktopDriver } from './driver';
import { INSIGHT_FACTS_STEP } from './insight-facts';
import { REPORT_FACTS_STEP } from './report-facts';
import { SALE_TIME_SQL } from './sql-exprs';

export const SCHEMA_VERSION = 10;

const META_TABLE = 'CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)';

/** Step n (from 1) is SCHEMA_STEPS[n - 1]. A step must never run twice: its CREATEs are plain. */
export const SCHEMA_STEPS: readonly (readonly string[])[] = [
  [
    META_TABLE,
    'CREATE TABLE base_docs (collection TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, PRIMARY KEY (collection, id))',
    'CREATE TABLE docs (collection TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, PRIMARY KEY (collection, id))',
    `CREATE TABLE commands (
      seq INTEGER PRIMARY KEY,
      command_id TEXT NOT NULL UNIQUE,
      type TEXT NOT NULL,
      payload TEXT NOT NULL,
      occurred_at TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'pending',
      result TEXT,
      adjustments TEXT,
      error TEXT,
      attempts INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL,
      resolved_at TEXT
    )`,
    'CREATE INDEX commands_status ON commands (status, seq)',
    `CREATE TABLE effects (
      seq INTEGER NOT NULL,
      idx INTEGER NOT NULL,
      collection TEXT NOT NULL,
      doc_id TEXT NOT NULL,
      effect TEXT NOT NULL,
      PRIMARY KEY (seq, idx)
    )`,
    'CREATE INDEX effects_doc ON effects (collection, doc_id, seq)',
    `CREATE TABLE inbox (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      command_id TEXT NOT NULL,
      kind TEXT NOT NULL,
      detail TEXT NOT NULL,
      created_at TEXT NOT NULL,
      resolved_at TEXT
    )`,
    'CREATE TABLE snapshot_stage (collection TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, PRIMARY KEY (collection, id))',
  ],
  [`CREATE INDEX docs_sales_time ON docs (${SALE_TIME_SQL}) WHERE collection = 'sales'`],
  [
    `CREATE INDEX docs_inv_name ON docs (lower(COALESCE(json_extract(data, '$.name'), '')), id) WHERE collection = 'inventory_items'`,
    `CREATE INDEX docs_inv_category ON docs (json_extract(data, '$.category_id')) WHERE collection = 'inventory_items'`,
    `CREATE INDEX docs_inv_stock ON docs (json_extract(data, '$.quantity_in_stock')) WHERE collection = 'inventory_items'`,
    `CREATE INDEX docs_cust_name ON docs (lower(COALESCE(json_extract(data, '$.name'), '')), id) WHERE collection = 'customers'`,
    'CREATE TABLE local_refs (collection TEXT NOT NULL, id TEXT NOT NULL, ref TEXT NOT NULL, PRIMARY KEY (collection, id))',
  ],
  ['ALTER TABLE commands ADD COLUMN operator TEXT', 'ALTER TABLE local_refs ADD COLUMN operator TEXT'],
  [
    `CREATE TABLE stock_movements (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      command_id TEXT NOT NULL,
      item_id TEXT NOT NULL,
      sku TEXT,
      item_name TEXT,
      delta INTEGER NOT NULL,
      quantity_after INTEGER,
      kind TEXT NOT NULL,
      reason TEXT,
      reference TEXT,
      ref_collection TEXT,
      ref_id TEXT,
      operator TEXT,
      at TEXT NOT NULL,
      at_ms INTEGER NOT NULL
    )`,
    'CREATE INDEX stock_movements_item ON stock_movements (item_id, at_ms DESC, id DESC)',
    'CREATE INDEX stock_movements_command ON stock_movements (command_id)',
    `CREATE INDEX docs_invtx_item ON docs (json_extract(data, '$.inventory_item_id')) WHERE collection = 'inventory_transactions'`,
  ],
  [
    `CREATE TABLE shifts (
      id TEXT PRIMARY KEY,
      device_id TEXT NOT NULL,
      status TEXT NOT NULL,
      opened_at TEXT NOT NULL,
      opened_at_ms INTEGER NOT NULL,
      opened_by TEXT,
      opening_cash INTEGER NOT NULL,
      opening_note TEXT,
      closed_at TEXT,
      closed_at_ms INTEGER,
      closed_by TEXT,
      counted_cash INTEGER,
      expected_cash INTEGER,
      variance INTEGER,
      close_note TEXT,
      forced_reason TEXT,
      summary TEXT,
      left_open_at TEXT,
      left_open_by TEXT,
      open_command_id TEXT,
      close_command_id TEXT
    )`,
    'CREATE INDEX shifts_status ON shifts (status, opened_at_ms DESC)',
    'CREATE INDEX shifts_opened ON shifts (opened_at_ms DESC)',
    `CREATE TABLE cash_movements (
      id TEXT PRIMARY KEY,
      shift_id TEXT NOT NULL,
      kind TEXT NOT NULL,
      amount INTEGER NOT NULL,
      reason TEXT NOT NULL,
      operator TEXT,
      at TEXT NOT NULL,
      at_ms INTEGER NOT NULL,
      command_id TEXT
    )`,
    'CREATE INDEX cash_movements_shift ON cash_movements (shift_id, at_ms)',
    `CREATE TABLE shift_entries (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      shift_id TEXT NOT NULL,
      kind TEXT NOT NULL,
      ref_id TEXT NOT NULL,
      command_id TEXT NOT NULL,
      method TEXT,
      amount INTEGER NOT NULL,
      discount INTEGER NOT NULL DEFAULT 0,
      operator TEXT,
      at TEXT NOT NULL,
      at_ms INTEGER NOT NULL
    )`,
    'CREATE INDEX shift_entries_shift ON shift_entries (shift_id, kind, at_ms)',
    'CREATE INDEX shift_entries_command ON shift_entries (command_id)',
    `CREATE INDEX docs_sales_shift ON docs (json_extract(data, '$.shift_id')) WHERE collection = 'sales'`,
    `CREATE INDEX docs_sales_returned ON docs (${SALE_TIME_SQL}) WHERE collection = 'sales' AND json_extract(data, '$.status') = 'refunded'`,
    `CREATE INDEX docs_cash_moves_shift ON docs (json_extract(data, '$.shift_id')) WHERE collection = 'cash_movements'`,
  ],
  // Steps 7 and 8 made earlier shapes of the report tables, which step 9
  // drops and makes anew (lines now keep the tax inside their price): a store
  // before step 9 goes straight to the newest shape.
  [],
  [],
  REPORT_FACTS_STEP,
  INSIGHT_FACTS_STEP,
];

export function newerSchemaMessage(version: number): string {
  return `Database schema v${version} is newer than this engine (v${SCHEMA_VERSION}). Update the app.`;
}

/**
 * Brings the database to SCHEMA_VERSION, one transaction per step, so a failed
 * step leaves the file at the last completed one and the next opening retries
 * from there. A file written by a newer engine is refused before any change.
 */
export async function migrate(driver: DesktopDriver): Promise<void> {
  await driver.run(META_TABLE);
  const rows = await driver.all<{ value: string }>("SELECT value FROM meta WHERE key = 'schema_version'");
  let version = rows.length > 0 ? Number(rows[0].value) : 0;
  if (version > SCHEMA_VERSION) throw new Error(newerSchemaMessage(version));
  while (version < SCHEMA_VERSION) {
    const next = version + 1;
    await driver.transaction(async (tx) => {
      for (const statement of SCHEMA_STEPS[next - 1]) {
        if (statement.startsWith('CREATE TABLE IF NOT EXISTS meta')) continue;
        await tx.run(statement);
      }
      await tx.run(
        "INSERT INTO meta (key, value) VALUES ('schema_version', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        [String(next)],
      );
    });
    version = next;
  }
  await driver.run('PRAGMA optimize');
}

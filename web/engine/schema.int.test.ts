import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { KavraHost } from '../testing/kavra-host';
import { DesktopDriver } from './driver';
import { Engine } from './engine';
import { DEVICE_ID, openDatabase } from './int-helpers';
import { SCHEMA_STEPS, SCHEMA_VERSION, migrate } from './schema';

const EXPECTED_TABLES = [
  'base_docs',
  'cash_movements',
  'commands',
  'docs',
  'effects',
  'inbox',
  'insight_sales',
  'local_refs',
  'meta',
  'report_line_keys',
  'report_lines',
  'report_returns',
  'report_sales',
  'report_values',
  'shift_entries',
  'shifts',
  'snapshot_stage',
  'stock_movements',
];
const EXPECTED_INDEXES = [
  'cash_movements_shift',
  'commands_status',
  'docs_cash_moves_shift',
  'docs_cust_name',
  'docs_inv_category',
  'docs_inv_name',
  'docs_inv_stock',
  'docs_invtx_item',
  'docs_sales_returned',
  'docs_sales_shift',
  'docs_sales_time',
  'effects_doc',
  'insight_sales_time',
  'insight_sales_unverified',
  'report_lines_key',
  'report_lines_unnamed',
  'report_returns_at',
  'report_returns_sale',
  'report_sales_customer',
  'report_sales_method',
  'report_sales_operator',
  'report_sales_refunded',
  'report_sales_time',
  'shift_entries_command',
  'shift_entries_shift',
  'shifts_opened',
  'shifts_status',
  'stock_movements_command',
  'stock_movements_item',
];

const hosts: KavraHost[] = [];
afterEach(async () => {
  await Promise.all(hosts.splice(0).map((host) => host.close()));
});

async function freshDriver(): Promise<{ host: KavraHost; driver: DesktopDriver }> {
  const host = new KavraHost();
  hosts.push(host);
  await openDatabase(host);
  return { host, driver: new DesktopDriver(host.invoke) };
}

/** Our own tables or indexes; SQLite's internal ones (sequence, statistics, automatic indexes) are left out. */
const names = async (driver: DesktopDriver, type: string) =>
  (await driver.all<{ name: string }>('SELECT name FROM sqlite_master WHERE type = ? ORDER BY name', [type]))
    .map((row) => row.name)
    .filter((name) => !name.startsWith('sqlite_'));
const version = async (driver: DesktopDriver) =>
  (await driver.all<{ value: string }>("SELECT value FROM meta WHERE key = 'schema_version'"))[0]?.value;

function fingerprint(dir: string): string {
  const hash = createHash('sha256');
  for (const name of readdirSync(dir).sort()) hash.update(name).update(readFileSync(join(dir, name)));
  return hash.digest('hex');
}

describe('migrate', () => {
  it('brings a new database to the newest version with every table and index, and is idempotent', async () => {
    const { driver } = await freshDriver();
    await migrate(driver);
    await migrate(driver);
    expect(await version(driver)).toBe(String(SCHEMA_VERSION));
    expect(await names(driver, 'table')).toEqual(EXPECTED_TABLES);
    expect(await names(driver, 'index')).toEqual(EXPECTED_INDEXES);
    const columns = await driver.all<{ name: string }>("SELECT name FROM pragma_table_info('commands')");
    expect(columns.map((c) => c.name)).toContain('operator');
  });

  it('takes a database at version 4 through the later steps only', async () => {
    const { driver } = await freshDriver();
    await driver.transaction(async (tx) => {
      for (const step of SCHEMA_STEPS.slice(0, 4)) for (const statement of step) await tx.run(statement);
      await tx.run("INSERT INTO meta (key, value) VALUES ('schema_version', '4')");
    });
    await migrate(driver);
    expect(await version(driver)).toBe(String(SCHEMA_VERSION));
    expect(await names(driver, 'table')).toEqual(EXPECTED_TABLES);
  });

  it('rolls a failing step back to the last completed one', async () => {
    const { driver } = await freshDriver();
    await driver.transaction(async (tx) => {
      for (const step of SCHEMA_STEPS.slice(0, 4)) for (const statement of step) await tx.run(statement);
      await tx.run("INSERT INTO meta (key, value) VALUES ('schema_version', '4')");
      // Step 5 creates this table itself, so its plain CREATE fails.
      await tx.run('CREATE TABLE stock_movements (x)');
    });
    await expect(Engine.open({ driver, deviceId: DEVICE_ID })).rejects.toMatch(/stock_movements already exists/);
    expect(await version(driver)).toBe('4');
    expect(await names(driver, 'index')).not.toContain('stock_movements_item');
  });

  it('refuses a database of a newer engine and leaves the file untouched', async () => {
    const { host, driver } = await freshDriver();
    await migrate(driver);
    await driver.run("UPDATE meta SET value = '99' WHERE key = 'schema_version'");
    await host.invoke('db_close');
    const before = fingerprint(host.dataDir);
    await openDatabase(host);
    await expect(Engine.open({ driver, deviceId: DEVICE_ID })).rejects.toThrow(
      `Database schema v99 is newer than this engine (v${SCHEMA_VERSION}). Update the app.`,
    );
    await host.invoke('db_close');
    expect(fingerprint(host.dataDir)).toBe(before);
  });
});

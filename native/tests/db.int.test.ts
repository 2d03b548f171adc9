// The encrypted database host driven through kavra-host, as the page's SQL
// driver drives it: real SQLCipher files in a temporary data folder, one
// command at a time, transactions spanning commands.
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { KavraHost } from '../../web/testing/kavra-host';

const KEY = '5e'.repeat(32);
const OTHER_KEY = '0f'.repeat(32);
const WRONG_KEY = 'Could not open the database: wrong key or the file is not a Kavra database';

let host: KavraHost;

beforeEach(() => {
  host = new KavraHost();
});

afterEach(async () => {
  await host.close();
});

const run = (sql: string, params?: unknown[]) => host.invoke<{ changes: number }>('db_run', { sql, params });
const all = <T = Record<string, unknown>>(sql: string, params?: unknown[]) =>
  host.invoke<T[]>('db_all', { sql, params });

async function openStore(path = 'offline-store.db', key = KEY): Promise<void> {
  await host.invoke('db_open', { path, key });
  await run(`
    CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS docs (collection TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL,
                                     PRIMARY KEY (collection, id));
  `);
}

describe('store database through kavra-host', () => {
  it('keeps documents as JSON text in an encrypted file', async () => {
    await openStore();
    const doc = { name: 'Garri 1kg', priceKobo: 150_000, tags: ['food'] };
    expect(await run('INSERT INTO docs VALUES (?, ?, ?)', ['products', 'p1', JSON.stringify(doc)])).toEqual({
      changes: 1,
    });
    const rows = await all<{ id: string; price: number; data: string }>(
      "SELECT id, json_extract(data, '$.priceKobo') AS price, data FROM docs WHERE collection = ?",
      ['products'],
    );
    expect(rows).toEqual([{ id: 'p1', price: 150_000, data: JSON.stringify(doc) }]);
    expect(Object.keys((await all('SELECT data, id, collection FROM docs'))[0])).toEqual(['data', 'id', 'collection']);

    await host.invoke('db_close');
    const bytes = readFileSync(join(host.dataDir, 'offline-store.db'));
    expect(bytes.subarray(0, 15).toString('latin1')).not.toBe('SQLite format 3');
    expect(bytes.includes('Garri')).toBe(false);
  });

  it('reopens with the key in either case and refuses another key', async () => {
    await openStore();
    await run("INSERT INTO meta VALUES ('schema_version', '6')");
    await expect(host.invoke('db_open', { path: 'offline-store.db', key: OTHER_KEY })).rejects.toBe(WRONG_KEY);
    await expect(all('SELECT 1')).rejects.toBe('Database is not open');
    await expect(host.invoke('db_open', { path: 'offline-store.db' })).rejects.toBe(WRONG_KEY);
    await host.invoke('db_open', { path: 'offline-store.db', key: KEY.toUpperCase() });
    expect(await all('SELECT value FROM meta')).toEqual([{ value: '6' }]);
  });

  it('converts parameters and values as the driver expects', async () => {
    await openStore();
    const [row] = await all('SELECT ? AS n, ? AS i, ? AS r, ? AS t, ? AS b, x\'00ff10\' AS blob, 1e999 AS inf', [
      null,
      2,
      2.5,
      'naira ₦',
      true,
    ]);
    expect(row).toEqual({ n: null, i: 2, r: 2.5, t: 'naira ₦', b: 1, blob: 'AP8Q', inf: null });
    await expect(all('SELECT ?', [[1]])).rejects.toBe('Parameters must be string, number or null');
    await expect(all('SELECT ?', [])).rejects.toBe('Wrong number of parameters passed to query. Got 0, needed 1');
    await expect(run('SELECT 1; SELECT ?', [1])).rejects.toBe('Multiple statements provided');
    await expect(run("INSERT INTO meta VALUES ('k', NULL)")).rejects.toBe('NOT NULL constraint failed: meta.value');
  });

  it('keeps a transaction open across commands until commit or rollback', async () => {
    await openStore();
    await host.invoke('db_begin');
    await run("INSERT INTO meta VALUES ('a', '1')");
    await expect(host.invoke('db_begin')).rejects.toBe('cannot start a transaction within a transaction');
    await run("INSERT INTO meta VALUES ('b', '2')");
    await host.invoke('db_rollback');
    expect(await all('SELECT key FROM meta')).toEqual([]);

    await host.invoke('db_begin');
    await run("INSERT INTO meta VALUES ('c', '3')");
    await host.invoke('db_commit');
    await expect(host.invoke('db_commit')).rejects.toBe('cannot commit - no transaction is active');

    await host.invoke('db_begin');
    await run("INSERT INTO meta VALUES ('d', '4')");
    await host.invoke('db_close');
    await openStore();
    expect(await all('SELECT key FROM meta')).toEqual([{ key: 'c' }]);
  });

  it('serves concurrent calls one operation at a time', async () => {
    await openStore();
    const writes = Array.from({ length: 200 }, (_, i) => run('INSERT INTO meta VALUES (?, ?)', [`k${i}`, `${i}`]));
    expect(await Promise.all(writes)).toEqual(Array.from({ length: 200 }, () => ({ changes: 1 })));
    expect(await all('SELECT count(*) AS n FROM meta')).toEqual([{ n: 200 }]);
  });

  it('sets a store aside, puts another in its place and deletes the old copy', async () => {
    await openStore('offline-s.db');
    await run("INSERT INTO meta VALUES ('which', 'old')");
    await openStore('restored.db', OTHER_KEY);
    await run("INSERT INTO meta VALUES ('which', 'new')");
    await openStore('offline-s.db');

    await host.invoke('db_rename_file', { from: 'offline-s.db', to: 'offline-s.db.replaced' });
    await expect(all('SELECT 1')).rejects.toBe('Database is not open');
    expect(await host.invoke('db_file_exists', { name: 'offline-s.db' })).toBe(false);
    await expect(host.invoke('db_rename_file', { from: 'restored.db', to: 'offline-s.db.replaced' })).rejects.toBe(
      'A database with the new name already exists',
    );
    await host.invoke('db_rename_file', { from: 'restored.db', to: 'offline-s.db' });

    await openStore('offline-s.db', OTHER_KEY);
    expect(await all('SELECT value FROM meta')).toEqual([{ value: 'new' }]);
    await expect(host.invoke('db_delete_replaced', { name: 'offline-s.db' })).rejects.toBe(
      'Only files set aside by a restore can be deleted here',
    );
    await expect(host.invoke('db_delete_replaced', { name: 'offline-s.db\u0000.replaced' })).rejects.toBe(
      'Database path must be relative to the app data directory',
    );
    await host.invoke('db_delete_replaced', { name: 'offline-s.db.replaced' });
    expect(existsSync(join(host.dataDir, 'offline-s.db.replaced'))).toBe(false);
    expect(await all('SELECT value FROM meta')).toEqual([{ value: 'new' }]);
  });

  it('refuses every statement that reaches outside the open store, and SQL cut by a NUL', async () => {
    await openStore();
    await run("INSERT INTO meta VALUES ('owner', 'hash-of-the-owner-password')");
    const outside = mkdtempSync(join(tmpdir(), 'kavra-outside-'));
    const beside = join(host.dataDir, 'beside.db');
    const OTHER_FILE = 'Not allowed: a statement may not open another database file';
    try {
      const hostile: [string, string][] = [
        [`ATTACH '${outside}/x.db' AS p KEY ''`, OTHER_FILE],
        [`ATTACH DATABASE '${outside}/y.db' AS p`, OTHER_FILE],
        [`ATTACH 'file:${outside}/z.db?mode=rwc' AS p`, OTHER_FILE],
        [`ATTACH '${outside}/' || 'w.db' AS p`, OTHER_FILE],
        [`ATTACH '${beside}' AS p`, OTHER_FILE],
        ["ATTACH ':memory:' AS p", OTHER_FILE],
        ['DETACH p', 'Not allowed: a statement may not detach a database'],
        [`VACUUM INTO '${outside}/copy.db'`, OTHER_FILE],
        [`VACUUM main INTO '${outside}/copy2.db'`, OTHER_FILE],
        ["SELECT sqlcipher_export('main')", 'Not allowed: the function sqlcipher_export'],
        [`SELECT load_extension('${outside}/evil.so')`, 'Not allowed: the function load_extension'],
        [`SELECT LOAD_EXTENSION('${outside}/evil.so', 'init')`, 'Not allowed: the function load_extension'],
        [`PRAGMA temp_store_directory = '${outside}'`, 'Not allowed: PRAGMA temp_store_directory'],
        [`PRAGMA cipher_log = '${outside}/log.txt'`, 'Not allowed: PRAGMA cipher_log'],
        ["INSERT INTO meta VALUES ('a', '1');\u0000INSERT INTO meta VALUES ('b', '2')", 'Not allowed: the SQL text holds a NUL character'],
        ['SELECT 1\u0000; DROP TABLE meta', 'Not allowed: the SQL text holds a NUL character'],
        ["\u0000INSERT INTO meta VALUES ('c', '3')", 'Not allowed: the SQL text holds a NUL character'],
        ["INSERT INTO meta VALUES ('d', '\u0000')", 'Not allowed: the SQL text holds a NUL character'],
      ];
      for (const [sql, error] of hostile) {
        await expect(run(sql), sql).rejects.toBe(error);
        await expect(all(sql), sql).rejects.toBe(error);
        const batch = await host.invoke<{ results: unknown[]; failed?: { index: number; error: string } }>('db_batch', {
          statements: [{ sql, params: [] }],
        });
        expect(batch.failed, sql).toEqual({ index: 0, error });
      }
      expect(readdirSync(outside)).toEqual([]);
      expect(existsSync(beside)).toBe(false);
      expect(await all('SELECT key, value FROM meta ORDER BY key')).toEqual([
        { key: 'owner', value: 'hash-of-the-owner-password' },
      ]);
      expect(await all("SELECT count(*) AS n FROM pragma_database_list WHERE name <> 'main'")).toEqual([{ n: 0 }]);
      // What the store itself needs still runs: a plain VACUUM rebuilds it in place.
      await run('VACUUM');
      await run('PRAGMA optimize');
      expect(await all('SELECT count(*) AS n FROM meta')).toEqual([{ n: 1 }]);
    } finally {
      rmSync(outside, { recursive: true, force: true });
    }
  });
});

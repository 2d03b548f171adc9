// Backups and file dialogs driven through kavra-host as the page drives them:
// dialogs answered from a script, a real keyed store backed up, listed,
// inspected, restored under a new name and opened with the recovered key.
import { mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import { KavraHost } from '../../web/testing/kavra-host';

const KEY = 'A7'.repeat(32);
const PASS = 'a long backup password';

interface Created {
  path: string;
  bytes: number;
}
interface Listed extends Created {
  createdAt: string;
}

const hosts: KavraHost[] = [];
const folders: string[] = [];

function start(dialogs?: (string | null)[], dataHome?: string): KavraHost {
  const host = new KavraHost({ dialogs, dataHome });
  hosts.push(host);
  return host;
}

function scratch(): string {
  const dir = mkdtempSync(join(tmpdir(), 'kavra-backup-int-'));
  folders.push(dir);
  return dir;
}

afterEach(async () => {
  await Promise.all(hosts.splice(0).map((h) => h.close()));
  for (const dir of folders.splice(0)) rmSync(dir, { recursive: true, force: true });
});

async function makeStore(host: KavraHost, name: string): Promise<void> {
  await host.invoke('db_open', { path: name, key: KEY });
  await host.invoke('db_run', { sql: 'CREATE TABLE sales(id INTEGER PRIMARY KEY, total_kobo INTEGER, note TEXT)' });
  for (let i = 1; i <= 25; i += 1) {
    await host.invoke('db_run', {
      sql: 'INSERT INTO sales(total_kobo, note) VALUES (?, ?)',
      params: [i * 150_00, `sale ${i}`],
    });
  }
}

const salesOf = (host: KavraHost) => host.invoke<unknown[]>('db_all', { sql: 'SELECT * FROM sales ORDER BY id' });

describe('backups through kavra-host', () => {
  it('backs up a live store and restores it under a new name with the same rows', async () => {
    const backupDir = join(scratch(), 'Backups');
    const host = start([backupDir]);
    await makeStore(host, 'offline-shop.db');
    const before = await salesOf(host);

    const folder = await host.invoke<string>('pick_folder', { title: 'Choose a backup folder' });
    expect(folder).toBe(backupDir);
    const created = await host.invoke<Created>('backup_create', {
      dir: folder,
      passphrase: PASS,
      name: 'offline-shop.db',
      key: KEY,
      storeName: 'Ọjà Shop',
    });
    expect(created.path).toMatch(/\/kavra-backup-\d{8}-\d{6}\.kvb$/);
    expect(readFileSync(created.path).subarray(0, 8).toString('latin1')).toMatch(/^[A-Z0-9]{8}$/);

    const listed = await host.invoke<Listed[]>('backup_list', { dir: backupDir });
    expect(listed).toEqual([{ path: created.path, createdAt: expect.stringMatching(/Z$/), bytes: created.bytes }]);
    expect(await host.invoke('backup_inspect', { path: created.path })).toEqual({
      createdAt: listed[0].createdAt,
      appVersion: '0.1.0',
      storeName: 'Ọjà Shop',
    });

    // A later session picks the file and restores it next to the live store.
    const later = start([created.path], host.dataHome);
    const picked = await later.invoke<string>('pick_file', { title: 'Choose a backup', extensions: ['kvb'] });
    await expect(
      later.invoke('backup_restore', { path: picked, passphrase: 'wrong', name: 'restored.db' }),
    ).rejects.toBe('Wrong passphrase');
    const { key } = await later.invoke<{ key: string }>('backup_restore', {
      path: picked,
      passphrase: PASS,
      name: 'restored.db',
    });
    expect(key).toBe(KEY.toLowerCase());
    await later.invoke('db_open', { path: 'restored.db', key });
    expect(await salesOf(later)).toEqual(before);
    expect(readdirSync(later.dataDir).filter((n) => n.includes('restore-tmp'))).toEqual([]);

    await expect(later.invoke('backup_delete', { path: join(later.dataDir, 'restored.db') })).rejects.toBe(
      'Only Kavra backup files can be deleted here',
    );
    expect(await later.invoke('backup_delete', { path: created.path })).toBeNull();
    expect(await later.invoke('backup_list', { dir: backupDir })).toEqual([]);
  });

  it('refuses a damaged backup as corrupt', async () => {
    const backupDir = scratch();
    const host = start();
    await makeStore(host, 'offline-shop.db');
    const created = await host.invoke<Created>('backup_create', {
      dir: backupDir,
      passphrase: PASS,
      name: 'offline-shop.db',
      key: KEY,
    });
    const bytes = readFileSync(created.path);
    bytes[bytes.length - 100] ^= 0xff;
    writeFileSync(created.path, bytes);
    await expect(host.invoke('backup_restore', { path: created.path, passphrase: PASS, name: 'x.db' })).rejects.toBe(
      'Backup file is corrupt or not a Kavra backup',
    );
  });
  it('leaves no lasting partial file when backups are killed mid-copy', async () => {
    const backupDir = scratch();
    const dataHome = mkdtempSync(join(tmpdir(), 'kavra-backup-kill-'));
    folders.push(dataHome);
    const first = start(undefined, dataHome);
    await makeStore(first, 'offline-shop.db');
    // About 8 MB, so each copy takes long enough to be cut short.
    await first.invoke('db_run', {
      sql: 'CREATE TABLE pad AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT i, randomblob(4000) AS b FROM n',
    });
    const before = await salesOf(first);
    await first.invoke('db_close');
    await first.close();

    const partials = () => readdirSync(backupDir).filter((name) => name.startsWith('.kavra-backup-'));
    let cut = 0;
    for (let round = 0; round < 4; round += 1) {
      const host = start(undefined, dataHome);
      let ended = false;
      void host
        .invoke('backup_create', { dir: backupDir, passphrase: PASS, name: 'offline-shop.db', key: KEY })
        .finally(() => (ended = true))
        .catch(() => {});
      // Killed once its partial file is on disk, before it has a backup's name.
      while (partials().length <= cut && !ended) await new Promise((next) => setImmediate(next));
      const running = !ended;
      await host.kill();
      if (running && partials().length > cut) cut = partials().length;
    }
    expect(cut, 'some backups were cut short').toBeGreaterThan(0);
    // Time passes: no backup of a process that was killed can still be writing.
    const anHourAgo = new Date(Date.now() - 3_600_000);
    for (const name of partials()) utimesSync(join(backupDir, name), anHourAgo, anHourAgo);

    const next = start(undefined, dataHome);
    await next.invoke<Created>('backup_create', { dir: backupDir, passphrase: PASS, name: 'offline-shop.db', key: KEY });
    expect(partials()).toEqual([]);
    const whole = readdirSync(backupDir);
    expect(whole.every((name) => /^kavra-backup-\d{8}-\d{6}(-\d+)?\.kvb$/.test(name)), whole.join(', ')).toBe(true);
    for (const [i, name] of whole.entries()) {
      const { key } = await next.invoke<{ key: string }>('backup_restore', {
        path: join(backupDir, name),
        passphrase: PASS,
        name: `restored-${i}.db`,
      });
      await next.invoke('db_open', { path: `restored-${i}.db`, key });
      expect(await salesOf(next)).toEqual(before);
    }
  });
});

describe('file dialogs through kavra-host', () => {
  it('saves text atomically under the chosen name with the extension', async () => {
    const dir = scratch();
    const host = start([join(dir, 'march sales'), join(dir, 'receipt.TXT'), null]);
    expect(await host.invoke('save_file_text', { suggestedName: 'sales/march', contents: 'Total,₦1,500.00\n' })).toBe(
      join(dir, 'march sales.csv'),
    );
    expect(await host.invoke('save_file_text', { suggestedName: 'r', contents: 'Thank you', extension: 'txt' })).toBe(
      join(dir, 'receipt.TXT'),
    );
    expect(await host.invoke('save_file_text', { suggestedName: 'x', contents: 'never' })).toBeNull();
    expect(readFileSync(join(dir, 'march sales.csv'), 'utf8')).toBe('Total,₦1,500.00\n');
    expect(readdirSync(dir).sort()).toEqual(['march sales.csv', 'receipt.TXT']);
  });

  it('replies null for cancelled pickers', async () => {
    const host = start([null]);
    expect(await host.invoke('pick_folder', {})).toBeNull();
    expect(await host.invoke('pick_file', { extensions: [] })).toBeNull();
  });
});

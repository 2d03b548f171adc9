// The backup manager and the restore against the real native side: a keyed
// store database in a temporary data folder, backups into a temporary
// folder, and restores that either finish or put everything back.
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeEach, describe, expect, it } from 'vitest';
import { AppMeta, ensureAppSchema, META, readIdentity } from './app-schema';
import { DesktopDriver } from '../engine/driver';
import { Engine } from '../engine/engine';
import { nativeCommands, type Invoke, type NativeCommands } from '../frame/native';
import { KavraHost } from '../testing/kavra-host';
import { BackupManager } from './backup-manager';
import { restoreBackup, RestoreError, type RestoreDeps } from './restore';
import { MemorySettings } from './memory-settings';
import type { InstallRecord } from './settings';

const STORE_ID = '0123456789abcdef';
const DB = `offline-${STORE_ID}.db`;
const SECRET = `db-offline-${STORE_ID}`;
const DEVICE_ID = '3f9a0c2e-5b1d-4c7e-9f00-112233445566';
const PASSWORD = 'correct horse battery';
const PROFILE = { name: 'Ada Stores', currency: 'NGN' as const };

/** Opens the database that is open natively as a store, the way the runtime does before it publishes one. */
function schemaOpener(invoke: Invoke) {
  return async () => {
    const driver = new DesktopDriver(invoke);
    await ensureAppSchema(driver);
    const identity = await readIdentity(driver);
    if (!identity) {
      await invoke('db_close').catch(() => undefined);
      throw new Error('This file is not an Offline-only Kavra store.');
    }
    await Engine.open({ driver, deviceId: identity.deviceId });
    return { identity };
  };
}

/** Creates a store database with an identity and one row of our own, and leaves it open. */
async function createStore(native: NativeCommands, invoke: Invoke, name = DB, storeId = STORE_ID): Promise<string> {
  const key = await native.secretGetOrCreate(SECRET);
  await native.dbOpen(name, key);
  const driver = new DesktopDriver(invoke);
  await ensureAppSchema(driver);
  const meta = new AppMeta(driver);
  await meta.set(META.storeId, storeId);
  await meta.set(META.deviceId, DEVICE_ID);
  await meta.setJson(META.storeProfile, PROFILE);
  await meta.set(META.createdAt, '2026-01-05T09:00:00.000Z');
  await meta.set(META.recoveryBlob, 'blob-from-the-store');
  await Engine.open({ driver, deviceId: DEVICE_ID });
  await driver.run('CREATE TABLE till_notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)');
  await driver.run('INSERT INTO till_notes (text) VALUES (?)', ['first sale of the day']);
  return key;
}

async function notes(invoke: Invoke, name: string, key: string): Promise<string[]> {
  await invoke('db_open', { path: name, key });
  const rows = await new DesktopDriver(invoke).all<{ text: string }>('SELECT text FROM till_notes ORDER BY id');
  await invoke('db_close');
  return rows.map((r) => r.text);
}

function install(folder: string, overrides: Partial<InstallRecord> = {}): InstallRecord {
  return {
    mode: 'offline',
    storeId: STORE_ID,
    dbName: DB,
    secretName: SECRET,
    deviceId: DEVICE_ID,
    store: PROFILE,
    createdAt: '2026-01-05T09:00:00.000Z',
    setupComplete: true,
    backup: { folder, keep: 2, rememberPassphrase: false, onClose: false },
    ...overrides,
  };
}

/** An invoke that fails the first call of a command whose arguments match. */
function failingOnce(invoke: Invoke, cmd: string, when: (args: Record<string, unknown>) => boolean, text: string): Invoke {
  let fired = false;
  return (async (command: string, args: Record<string, unknown> = {}) => {
    if (!fired && command === cmd && when(args)) {
      fired = true;
      throw text;
    }
    return invoke(command, args);
  }) as Invoke;
}

describe('backup and restore of a real store', () => {
  let host: KavraHost;
  let native: NativeCommands;
  let folder: string;
  let settings: MemorySettings;
  let manager: BackupManager;
  let key: string;

  beforeEach(async () => {
    host = new KavraHost({ secrets: 'memory' });
    native = nativeCommands(host.invoke);
    folder = mkdtempSync(join(tmpdir(), 'kavra-backups-'));
    key = await createStore(native, host.invoke);
    settings = new MemorySettings({ install: install(folder) });
    manager = new BackupManager({ native, settings });
  });
  afterEach(async () => {
    await host.close();
    rmSync(folder, { recursive: true, force: true });
  });

  const deps = (invoke: Invoke = host.invoke): RestoreDeps => ({
    native: nativeCommands(invoke),
    settings,
    openStoreSchema: schemaOpener(invoke),
  });
  const dataFiles = () => readdirSync(host.dataDir).sort();

  /** Backs up, then changes the live store so a restore is visible, then closes it as the runtime would. */
  async function backupThenDiverge(): Promise<string> {
    const result = await manager.run('manual', PASSWORD);
    if (!result.ok) throw new Error(result.error);
    const driver = new DesktopDriver(host.invoke);
    await driver.run('INSERT INTO till_notes (text) VALUES (?)', ['sold after the backup']);
    await native.dbClose();
    return result.path;
  }

  it('backs up the open store into the folder, keeps the newest two and records the outcome', async () => {
    const paths: string[] = [];
    for (let i = 0; i < 3; i++) {
      const result = await manager.run('manual', PASSWORD);
      expect(result).toMatchObject({ ok: true });
      if (result.ok) paths.push(result.path);
    }
    const listed = await manager.list();
    expect(listed).toHaveLength(2);
    expect(listed.map((item) => item.path)).toContain(paths[2]);
    expect(existsSync(paths[2])).toBe(true);
    expect(settings.record.install?.lastBackup).toMatchObject({ ok: true, path: paths[2] });
    expect(settings.record.install?.lastSuccessfulBackupAt).toBe(settings.record.install?.lastBackup?.at);
  });

  it('records a folder that cannot be made as a failure and keeps the last good time', async () => {
    const blocker = join(folder, 'a-file');
    writeFileSync(blocker, 'not a folder');
    settings.record.install = install(join(blocker, 'backups'), { lastSuccessfulBackupAt: '2026-03-01T00:00:00.000Z' });
    const result = await manager.run('auto', PASSWORD);
    expect(result.ok).toBe(false);
    if (!result.ok) {
      expect(result.error).toMatch(/^The backup folder cannot be used \(.+\)\. Choose another folder\.$/);
      expect(settings.record.install?.lastBackup).toMatchObject({ ok: false, error: result.error });
    }
    expect(settings.record.install?.lastSuccessfulBackupAt).toBe('2026-03-01T00:00:00.000Z');
  });

  it('restores the backup in place of the store: the restored key opens the backed-up rows', async () => {
    const path = await backupThenDiverge();
    const createdAt = (await native.backupInspect(path)).createdAt;

    const restored = await restoreBackup(deps(), { path, passphrase: PASSWORD, fresh: false });

    expect(restored).toMatchObject({ dbName: DB, secretName: SECRET, storeId: STORE_ID, setupComplete: true });
    expect(restored.lastSuccessfulBackupAt).toBe(createdAt);
    expect(restored.lastBackup).toBeUndefined();
    expect(restored.backup).toEqual(install(folder).backup);
    expect(restored.recoveryBlob).toBe('blob-from-the-store');
    const restoredKey = await native.secretGet(SECRET);
    expect(await notes(host.invoke, DB, restoredKey!)).toEqual(['first sale of the day']);
    expect(dataFiles()).toEqual([DB]);
  });

  it("restored from another store's backup, asks for a backup password once and then backs up by itself", async () => {
    // This computer remembers its own store's backup password.
    settings.record.install = install(folder, { backup: { folder, keep: 5, rememberPassphrase: true, auto: true } });
    await manager.rememberPassphrase(PASSWORD);
    // Another store, made and backed up on another computer with a password of its own.
    const other = new KavraHost({ secrets: 'memory' });
    let otherBackup: string;
    try {
      const otherNative = nativeCommands(other.invoke);
      await createStore(otherNative, other.invoke, DB, 'fedcba9876543210');
      const made = await new BackupManager({ native: otherNative, settings: new MemorySettings({ install: install(folder) }) }).run(
        'manual',
        'their own password',
      );
      if (!made.ok) throw new Error(made.error);
      otherBackup = made.path;
    } finally {
      await other.close();
    }
    await native.dbClose();

    const restored = await restoreBackup(deps(), { path: otherBackup, passphrase: 'their own password', fresh: false });
    expect(restored.storeId).toBe('fedcba9876543210');
    // The remembered password was the previous store's: nothing is remembered for this one, the rest stays.
    expect(restored.backup).toMatchObject({ folder, keep: 5, rememberPassphrase: false, auto: true });
    expect(await manager.savedPassphrase()).toBeNull();
    const unasked = await manager.run('manual');
    expect(unasked).toMatchObject({ ok: false, error: 'Enter the backup password.' });

    // Typed once and remembered, the next backups need nobody.
    expect(await manager.run('manual', 'a new password 1')).toMatchObject({ ok: true });
    await manager.rememberPassphrase('a new password 1');
    expect(settings.record.install?.backup?.rememberPassphrase).toBe(true);
    const auto = await manager.run('auto');
    expect(auto).toMatchObject({ ok: true });
    if (auto.ok) expect((await native.backupInspect(auto.path)).storeName).toBe(PROFILE.name);
  });

  it('puts the original file, key and settings back when the check after the swap fails', async () => {
    const path = await backupThenDiverge();
    const before = structuredClone(settings.record);
    const invoke = failingOnce(host.invoke, 'db_open', (args) => args.path === DB, 'disk I/O error');

    const error = await restoreBackup(deps(invoke), { path, passphrase: PASSWORD, fresh: false }).catch((e: unknown) => e);

    expect(error).toBeInstanceOf(RestoreError);
    expect((error as RestoreError).message).toBe(
      'The restore could not be finished and your previous data was put back. disk I/O error',
    );
    expect(settings.record).toEqual(before);
    expect(await native.secretGet(SECRET)).toBe(key);
    expect(await notes(host.invoke, DB, key)).toEqual(['first sale of the day', 'sold after the backup']);
    const files = dataFiles();
    expect(files.filter((f) => f !== DB)).toEqual([expect.stringMatching(new RegExp(`^${DB}\\.failed-[0-9a-f]{12}$`))]);
  });

  it('refuses a wrong backup password with the store untouched', async () => {
    const path = await backupThenDiverge();
    const error = await restoreBackup(deps(), { path, passphrase: 'not the password', fresh: false }).catch(
      (e: unknown) => e,
    );
    expect(error).toMatchObject({ kind: 'passphrase' });
    expect(dataFiles()).toEqual([DB]);
    expect(await notes(host.invoke, DB, key)).toEqual(['first sale of the day', 'sold after the backup']);
  });

  it('restores beside an existing file of the same store when started fresh', async () => {
    const path = await backupThenDiverge();
    const restored = await restoreBackup(deps(), { path, passphrase: PASSWORD, fresh: true });
    expect(restored.dbName).toMatch(new RegExp(`^offline-${STORE_ID}-restored-[0-9a-f]{12}\\.db$`));
    expect(dataFiles()).toEqual([DB, restored.dbName].sort());
    expect(await notes(host.invoke, restored.dbName!, (await native.secretGet(SECRET))!)).toEqual([
      'first sale of the day',
    ]);
    expect(await notes(host.invoke, DB, key)).toEqual(['first sale of the day', 'sold after the backup']);
  });
});

describe('restore onto a new computer', () => {
  const hosts: KavraHost[] = [];
  afterAll(async () => {
    for (const h of hosts) await h.close();
  });

  it('creates the store, its key entry and an install record from nothing', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'kavra-backups-'));
    const old = new KavraHost({ secrets: 'memory' });
    const fresh = new KavraHost({ secrets: 'memory' });
    hosts.push(old, fresh);
    const oldNative = nativeCommands(old.invoke);
    await createStore(oldNative, old.invoke);
    const oldSettings = new MemorySettings({ install: install(folder) });
    const made = await new BackupManager({ native: oldNative, settings: oldSettings }).run('manual', PASSWORD);
    if (!made.ok) throw new Error(made.error);

    const settings = new MemorySettings({});
    const restored = await restoreBackup(
      { native: nativeCommands(fresh.invoke), settings, openStoreSchema: schemaOpener(fresh.invoke) },
      { path: made.path, passphrase: PASSWORD, fresh: true },
    );

    expect(restored).toMatchObject({
      mode: 'offline',
      dbName: DB,
      secretName: SECRET,
      deviceId: DEVICE_ID,
      store: PROFILE,
      backup: { auto: true, onClose: true, keep: 7, rememberPassphrase: false },
    });
    const restoredKey = await fresh.invoke<string>('secret_get', { name: SECRET });
    expect(await notes(fresh.invoke, DB, restoredKey)).toEqual(['first sale of the day']);
    rmSync(folder, { recursive: true, force: true });
  });
});

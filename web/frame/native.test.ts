import { describe, expect, it, vi } from 'vitest';
import { inDesktopShell, invokeNative, isOfflineUnavailable, isStoreNotReady, isStoreOpening, nativeCommands, setStoreOpening, StoreNotReadyError } from './native';

type Call = [string, Record<string, unknown>];

function recorder() {
  const calls: Call[] = [];
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push([cmd, args]);
    return null as never;
  });
  return { calls, native: nativeCommands(invoke as never) };
}

describe('nativeCommands', () => {
  type Native = ReturnType<typeof nativeCommands>;
  it.each<[string, (n: Native) => Promise<unknown>, string, Record<string, unknown>]>([
    ['hasher.hash', (n) => n.hasher.hash('pw'), 'hash_password', { password: 'pw' }],
    ['hasher.verify', (n) => n.hasher.verify('pw', '$argon2id$x'), 'verify_password', { password: 'pw', hash: '$argon2id$x' }],
    ['secretGetOrCreate', (n) => n.secretGetOrCreate('store-key'), 'secret_get_or_create', { name: 'store-key' }],
    ['secretGet', (n) => n.secretGet('token'), 'secret_get', { name: 'token' }],
    ['secretSet', (n) => n.secretSet('token', 'v'), 'secret_set', { name: 'token', value: 'v' }],
    ['secretDelete', (n) => n.secretDelete('token'), 'secret_delete', { name: 'token' }],
    ['dbOpen', (n) => n.dbOpen('offline.db', 'ab'.repeat(32)), 'db_open', { path: 'offline.db', key: 'ab'.repeat(32) }],
    ['dbClose', (n) => n.dbClose(), 'db_close', {}],
    [
      'dbBatch',
      (n) => n.dbBatch([{ sql: 'SELECT ?', params: [1], rows: true }], { begin: true }),
      'db_batch',
      { statements: [{ sql: 'SELECT ?', params: [1], rows: true }], begin: true },
    ],
    ['dbRenameFile', (n) => n.dbRenameFile('a.db', 'b.db'), 'db_rename_file', { from: 'a.db', to: 'b.db' }],
    ['dbDeleteReplaced', (n) => n.dbDeleteReplaced('a.db'), 'db_delete_replaced', { name: 'a.db' }],
    ['dbFileExists', (n) => n.dbFileExists('a.db'), 'db_file_exists', { name: 'a.db' }],
    ['recoveryWrap', (n) => n.recoveryWrap('k'), 'recovery_wrap', { key: 'k' }],
    ['recoveryUnwrap', (n) => n.recoveryUnwrap('CODE', 'blob'), 'recovery_unwrap', { code: 'CODE', blob: 'blob' }],
    [
      'backupCreate',
      (n) => n.backupCreate({ dir: '/b', passphrase: 'p', name: 'offline.db', key: 'k', storeName: 'Shop' }),
      'backup_create',
      { dir: '/b', passphrase: 'p', name: 'offline.db', key: 'k', storeName: 'Shop' },
    ],
    [
      'backupCreate without a store name',
      (n) => n.backupCreate({ dir: '/b', passphrase: 'p', name: 'offline.db', key: 'k' }),
      'backup_create',
      { dir: '/b', passphrase: 'p', name: 'offline.db', key: 'k' },
    ],
    ['backupInspect', (n) => n.backupInspect('/b/x.kavrabackup'), 'backup_inspect', { path: '/b/x.kavrabackup' }],
    ['backupRestore', (n) => n.backupRestore('/b/x', 'p', 'offline.db'), 'backup_restore', { path: '/b/x', passphrase: 'p', name: 'offline.db' }],
    ['backupList', (n) => n.backupList('/b'), 'backup_list', { dir: '/b' }],
    ['backupDelete', (n) => n.backupDelete('/b/x'), 'backup_delete', { path: '/b/x' }],
    ['appInfo', (n) => n.appInfo(), 'app_info', {}],
    ['pickFolder', (n) => n.pickFolder('Choose'), 'pick_folder', { title: 'Choose' }],
    ['pickFolder without a title', (n) => n.pickFolder(), 'pick_folder', {}],
    ['pickFile', (n) => n.pickFile('Open', ['csv', 'txt']), 'pick_file', { title: 'Open', extensions: ['csv', 'txt'] }],
    ['pickFile without extensions', (n) => n.pickFile('Open'), 'pick_file', { title: 'Open' }],
    ['saveFileText', (n) => n.saveFileText('a.csv', 'x,y'), 'save_file_text', { suggestedName: 'a.csv', contents: 'x,y', extension: 'csv' }],
    ['saveFileText as txt', (n) => n.saveFileText('r.txt', 'hi', 'txt'), 'save_file_text', { suggestedName: 'r.txt', contents: 'hi', extension: 'txt' }],
    ['exportFileBegin', (n) => n.exportFileBegin(), 'export_file_begin', {}],
    ['exportFileAppend', (n) => n.exportFileAppend('ab12', 'x,y\r\n'), 'export_file_append', { id: 'ab12', text: 'x,y\r\n' }],
    ['exportFileSave', (n) => n.exportFileSave('ab12', 'a.csv'), 'export_file_save', { id: 'ab12', suggestedName: 'a.csv', extension: 'csv' }],
    ['exportFileDiscard', (n) => n.exportFileDiscard('ab12'), 'export_file_discard', { id: 'ab12' }],
    ['closeGuardSet', (n) => n.closeGuardSet(true), 'close_guard_set', { enabled: true }],
    ['closeGuardSet off', (n) => n.closeGuardSet(false), 'close_guard_set', { enabled: false }],
    ['appExit', (n) => n.appExit(), 'app_exit', {}],
  ])('%s sends %s with exact arguments', async (_name, run, cmd, args) => {
    const { calls, native } = recorder();
    await run(native);
    expect(calls).toHaveLength(1);
    expect(calls[0][0]).toBe(cmd);
    // Exact object: no extra members, missing positional arguments absent.
    expect(JSON.stringify(calls[0][1])).toBe(JSON.stringify(args));
    expect(Object.keys(calls[0][1]).sort()).toEqual(Object.keys(args).sort());
  });

  it('passes native failures on as the plain text, unchanged', async () => {
    const native = nativeCommands((() => Promise.reject('Database is not open')) as never);
    const error = await native.dbClose().catch((e: unknown) => e);
    expect(error).toBe('Database is not open');
    expect(isOfflineUnavailable(error)).toBe(false);
    expect(isStoreNotReady(error)).toBe(false);
  });

  it('passes replies on unchanged', async () => {
    const reply = { version: '0.1.0', buildDate: 'x', platform: 'linux', dataDir: '/d' };
    const native = nativeCommands((async () => reply) as never);
    await expect(native.appInfo()).resolves.toBe(reply);
  });
});

describe('outside the desktop shell', () => {
  it('is not in the shell, and a call rejects without throwing synchronously', async () => {
    expect(inDesktopShell).toBe(false);
    let promise: Promise<unknown> | undefined;
    expect(() => {
      promise = nativeCommands(invokeNative).appInfo();
    }).not.toThrow();
    await expect(promise).rejects.toBeDefined();
  });
});

describe('error predicates and the store-opening flag', () => {
  it.each([
    [{ offlineUnavailable: true }, true, false],
    [Object.assign(new Error('x'), { offlineUnavailable: true }), true, false],
    [{ offlineUnavailable: 'yes' }, false, false],
    [new StoreNotReadyError(), false, true],
    [{ storeNotReady: true }, false, true],
    [null, false, false],
    [undefined, false, false],
    ['offlineUnavailable', false, false],
    [42, false, false],
  ])('%j', (value, offline, notReady) => {
    expect(isOfflineUnavailable(value)).toBe(offline);
    expect(isStoreNotReady(value)).toBe(notReady);
  });

  it('StoreNotReadyError carries its flag, name and default text', () => {
    const e = new StoreNotReadyError();
    expect(e).toBeInstanceOf(Error);
    expect(e.name).toBe('StoreNotReadyError');
    expect(e.message).toBe('Your store is still opening.');
    expect(e.storeNotReady).toBe(true);
  });

  it('keeps the flag until it is changed', () => {
    expect(isStoreOpening()).toBe(false);
    setStoreOpening(true);
    expect(isStoreOpening()).toBe(true);
    setStoreOpening(false);
    expect(isStoreOpening()).toBe(false);
  });
});

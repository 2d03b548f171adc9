import { describe, expect, it, vi } from 'vitest';
import {
  NO_RECOVERY_INFO,
  RECOVERY_KEY_DOES_NOT_OPEN,
  STORE_FILE_DAMAGED,
  RestoreError,
  recoveryUnlockErrorText,
  restoreBackup,
  runRestore,
  safetyBackup,
  unlockWithRecoveryCode,
  WRONG_BACKUP_PASSWORD,
  type RestoredIdentity,
  type RestoreNative,
} from './restore';
import { MemorySettings } from './memory-settings';
import { settleInterruptedRestore } from './restore-recovery';
import type { InstallRecord } from './settings';

const TAG = 'c0ffee123456';
const OLD_KEY = '11'.repeat(32);
const NEW_KEY = '22'.repeat(32);
const STORE_ID = '0123456789abcdef';
const DB = `offline-${STORE_ID}.db`;
const SECRET = `db-offline-${STORE_ID}`;

interface FakeFile {
  key: string;
  identity: RestoredIdentity | null;
  label: string;
}

const identity = (label: string): RestoredIdentity => ({
  storeId: STORE_ID,
  deviceId: '3f9a0c2e-5b1d-4c7e-9f00-112233445566',
  profile: { name: `Ada Stores (${label})`, currency: 'NGN' },
  createdAt: '2025-12-01T09:00:00.000Z',
  recoveryBlob: `blob-${label}`,
});

/** A data folder and keychain in memory, behaving like the native commands a restore uses. */
class FakeNative implements RestoreNative {
  files = new Map<string, FakeFile>();
  secrets = new Map<string, string>();
  open: string | null = null;
  calls: string[] = [];
  /** The backup file's contents as backup_restore would decrypt them. */
  backup: FakeFile = { key: NEW_KEY, identity: identity('backup'), label: 'backup' };
  restoreFailure: string | null = null;
  inspectFailure = false;
  /** Makes the nth call (1-based) of a command fail with the given text. */
  private traps = new Map<string, { n: number; text: string }>();
  private counts = new Map<string, number>();

  failOn(command: string, n: number, text: string): void {
    this.traps.set(command, { n, text });
  }

  private enter(command: string, detail: string): void {
    this.calls.push(`${command} ${detail}`.trim());
    const count = (this.counts.get(command) ?? 0) + 1;
    this.counts.set(command, count);
    const trap = this.traps.get(command);
    if (trap && trap.n === count) throw trap.text;
  }

  backupRestore = async (path: string, _passphrase: string, name: string) => {
    this.enter('backup_restore', name);
    if (this.restoreFailure) throw this.restoreFailure;
    this.files.set(name, { ...this.backup });
    return { key: this.backup.key };
  };
  backupInspect = async (path: string) => {
    this.enter('backup_inspect', path);
    if (this.inspectFailure) throw 'Cannot read the backup file: Permission denied';
    return { createdAt: '2026-03-08T18:30:00Z', appVersion: '0.1.0', storeName: 'Ada Stores' };
  };
  dbOpen = async (path: string, key: string, options: { create?: boolean } = {}) => {
    this.enter('db_open', path);
    const file = this.files.get(path);
    if (!file && options.create === false) throw 'The database file was not found';
    if (!file || file.key !== key) throw 'Could not open the database: wrong key or the file is not a Kavra database';
    this.open = path;
    return null;
  };
  dbClose = async () => {
    this.enter('db_close', '');
    this.open = null;
    return null;
  };
  secretGet = async (name: string) => {
    this.enter('secret_get', name);
    return this.secrets.get(name) ?? null;
  };
  secretSet = async (name: string, value: string) => {
    this.enter('secret_set', name);
    this.secrets.set(name, value);
    return null;
  };
  secretDelete = async (name: string) => {
    this.enter('secret_delete', name);
    this.secrets.delete(name);
    return null;
  };
  dbFileExists = async (name: string) => {
    this.enter('db_file_exists', name);
    return this.files.has(name);
  };
  dbRenameFile = async (from: string, to: string) => {
    this.enter('db_rename_file', `${from} -> ${to}`);
    const file = this.files.get(from);
    if (!file) throw 'The database file was not found';
    if (this.files.has(to)) throw 'A database with the new name already exists';
    if (this.open === from) this.open = null;
    this.files.delete(from);
    this.files.set(to, file);
    return null;
  };
  dbDeleteReplaced = async (name: string) => {
    this.enter('db_delete_replaced', name);
    if (!name.endsWith('.replaced')) throw 'Only files set aside by a restore can be deleted here';
    this.files.delete(name);
    return null;
  };

  /** The identity of the open database, as the runtime's schema check reads it. */
  openStoreSchema = async () => {
    this.enter('open_store_schema', this.open ?? '-');
    const file = this.open ? this.files.get(this.open) : undefined;
    if (!file?.identity) throw new Error('This file is not an Offline-only Kavra store.');
    return { identity: file.identity };
  };

  labels(): Record<string, string> {
    return Object.fromEntries([...this.files].map(([name, file]) => [name, file.label]));
  }
}

function currentInstall(): InstallRecord {
  return {
    mode: 'offline',
    storeId: STORE_ID,
    dbName: DB,
    secretName: SECRET,
    deviceId: 'old-device',
    store: { name: 'Ada Stores (current)', currency: 'NGN' },
    setupComplete: true,
    backup: { folder: '/media/usb', keep: 3, rememberPassphrase: true },
    lastBackup: { at: '2026-03-09T08:00:00.000Z', ok: true, path: '/media/usb/x.kvb' },
    lastSuccessfulBackupAt: '2026-03-09T08:00:00.000Z',
    recoveryIssuedAt: '2026-01-01T00:00:00.000Z',
  };
}

function setup(install: InstallRecord | null = currentInstall()) {
  const native = new FakeNative();
  if (install) {
    native.files.set(DB, { key: OLD_KEY, identity: identity('current'), label: 'current' });
    native.secrets.set(SECRET, OLD_KEY);
  }
  const settings = new MemorySettings(install ? { install, businessId: 'kept' } : {});
  const deps = { native, settings, openStoreSchema: native.openStoreSchema, newTag: () => TAG };
  return { native, settings, deps };
}

async function failure(promise: Promise<unknown>): Promise<RestoreError> {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(RestoreError);
  return error as RestoreError;
}

const REQUEST = { path: '/media/usb/kavra-backup-20260308T183000Z.kvb', passphrase: 'correct horse', fresh: false };

describe('restoreBackup: refusals that change nothing', () => {
  it.each([
    ['Wrong passphrase', 'passphrase', 'The backup password is wrong. Type the password you used when you made this backup.'],
    ['Backup file is corrupt or not a Kavra backup', 'failed', 'This file is damaged or is not a Kavra backup. Nothing was changed.'],
    ['This backup was made by a newer version of Kavra Desktop', 'failed', 'This backup was made by a newer version of Kavra Desktop'],
  ])('backup_restore says %j', async (text, kind, message) => {
    const { native, settings, deps } = setup();
    native.restoreFailure = text;
    const before = structuredClone(settings.record);
    const error = await failure(restoreBackup(deps, REQUEST));
    expect([error.kind, error.message]).toEqual([kind, message]);
    expect(native.labels()).toEqual({ [DB]: 'current' });
    expect(native.secrets.get(SECRET)).toBe(OLD_KEY);
    expect(settings.record).toEqual(before);
  });

  it.each([
    ['a database without a store identity', null, 'not-a-store', 'This backup is not from an Offline-only store.'],
    [
      'a database the recovered key does not open',
      'wrong-key',
      'failed',
      'The backup could not be opened: Could not open the database: wrong key or the file is not a Kavra database',
    ],
  ])('discards the temporary copy of %s', async (_, variant, kind, message) => {
    const { native, settings, deps } = setup();
    native.backup =
      variant === 'wrong-key'
        ? { key: '33'.repeat(32), identity: identity('backup'), label: 'backup' }
        : { key: NEW_KEY, identity: null, label: 'backup' };
    if (variant === 'wrong-key') {
      // backup_restore answers a key that does not open what it wrote.
      native.backupRestore = async (_p, _pw, name) => {
        native.files.set(name, native.backup);
        return { key: NEW_KEY };
      };
    }
    const error = await failure(restoreBackup(deps, REQUEST));
    expect([error.kind, error.message]).toEqual([kind, message]);
    expect(native.labels()).toEqual({ [DB]: 'current' });
    expect(native.open).toBeNull();
    expect(settings.record.install).toEqual(currentInstall());
  });
});

describe('restoreBackup: replacing the store on this computer', () => {
  it('swaps the restored file in under the store name and key and rewrites the install record', async () => {
    const { native, settings, deps } = setup();
    settings.record.install = { ...currentInstall(), wizard: { storeId: '0123456789abcdef' }, linkTarget: { businessId: 'b', name: 'B' } };
    native.files.set(`${DB}.replaced`, { key: OLD_KEY, identity: null, label: 'stale' });

    const install = await restoreBackup(deps, REQUEST);

    expect(native.labels()).toEqual({ [DB]: 'backup' });
    expect(native.secrets.get(SECRET)).toBe(NEW_KEY);
    expect(native.open).toBeNull();
    const restored = identity('backup');
    expect(install).toEqual({
      mode: 'offline',
      storeId: STORE_ID,
      dbName: DB,
      secretName: SECRET,
      deviceId: restored.deviceId,
      store: restored.profile,
      setupComplete: true,
      backup: { folder: '/media/usb', keep: 3, rememberPassphrase: true },
      lastSuccessfulBackupAt: '2026-03-08T18:30:00Z',
      recoveryIssuedAt: '2026-01-01T00:00:00.000Z',
      linkTarget: { businessId: 'b', name: 'B' },
      createdAt: restored.createdAt,
      recoveryBlob: 'blob-backup',
    });
    expect(settings.record).toEqual({ install, businessId: 'kept' });
  });

  it.each([
    ['the verifying open', 'db_open', 2],
    ['the verifying schema check', 'open_store_schema', 2],
    ['writing the key', 'secret_set', 1],
    ['moving the restored file in', 'db_rename_file', 2],
  ])('puts the previous file and key back when %s fails', async (_, command, n) => {
    const { native, settings, deps } = setup();
    native.failOn(command, n, 'disk I/O error');

    const error = await failure(restoreBackup(deps, REQUEST));

    expect(error.kind).toBe('failed');
    expect(error.message).toBe(
      'The restore could not be finished and your previous data was put back. disk I/O error',
    );
    const files = native.labels();
    expect(files[DB]).toBe('current');
    expect(native.secrets.get(SECRET)).toBe(OLD_KEY);
    expect(settings.record.install).toEqual(currentInstall());
    // The restored copy is kept aside for inspection when it got that far, and no temporary file is left.
    const others = Object.keys(files).filter((name) => name !== DB);
    expect(others.every((name) => name === `${DB}.failed-${TAG}`)).toBe(true);
    expect(native.open).toBeNull();
  });

  it('reports a failed set-aside without touching anything', async () => {
    const { native, settings, deps } = setup();
    native.failOn('db_rename_file', 1, 'Could not rename the database file: Device or resource busy');
    const error = await failure(restoreBackup(deps, REQUEST));
    expect(error.message).toBe(
      'The restore could not be finished. Nothing was changed. Could not rename the database file: Device or resource busy',
    );
    expect(native.labels()).toEqual({ [DB]: 'current' });
    expect(native.secrets.get(SECRET)).toBe(OLD_KEY);
    expect(settings.record.install).toEqual(currentInstall());
  });

  it('restores onto a computer whose store file is missing, and leaves the backup time unknown when inspection fails', async () => {
    const { native, deps } = setup();
    native.files.delete(DB);
    native.inspectFailure = true;
    const install = await restoreBackup(deps, REQUEST);
    expect(native.labels()).toEqual({ [DB]: 'backup' });
    expect(install.lastSuccessfulBackupAt).toBeUndefined();
    expect('lastSuccessfulBackupAt' in install).toBe(false);
  });
});

describe('restoreBackup: fresh', () => {
  it('creates the store on a computer without one, with the default backup settings', async () => {
    const { native, settings, deps } = setup(null);
    native.backup = { ...native.backup, identity: { ...identity('backup'), recoveryBlob: null } };
    const install = await restoreBackup(deps, { ...REQUEST, fresh: true });
    expect(native.labels()).toEqual({ [DB]: 'backup' });
    expect(native.secrets.get(SECRET)).toBe(NEW_KEY);
    expect(install).toMatchObject({
      mode: 'offline',
      dbName: DB,
      secretName: SECRET,
      setupComplete: true,
      backup: { auto: true, onClose: true, keep: 7, rememberPassphrase: false },
    });
    expect('recoveryBlob' in install).toBe(false);
    expect(settings.record.install).toEqual(install);
  });

  it('restores beside an existing file of the same store and leaves that file alone', async () => {
    const { native, deps } = setup();
    const install = await restoreBackup(deps, { ...REQUEST, fresh: true });
    const restoredName = `offline-${STORE_ID}-restored-${TAG}.db`;
    expect(native.labels()).toEqual({ [DB]: 'current', [restoredName]: 'backup' });
    expect(install.dbName).toBe(restoredName);
    expect(native.calls.some((c) => c.startsWith('db_rename_file offline-') || c.includes(`${DB}.replaced`))).toBe(false);
  });
});

describe('runRestore', () => {
  const DECRYPTED = { temporary: `restoring-${TAG}.db`, key: 'k'.repeat(64), tag: TAG };

  function flow(install: () => Promise<InstallRecord>, decrypt: () => Promise<typeof DECRYPTED> = async () => DECRYPTED) {
    const order: string[] = [];
    const deps = {
      closeStore: vi.fn(async () => void order.push('close')),
      decrypt: vi.fn(async () => {
        order.push('decrypt');
        return decrypt();
      }),
      install: vi.fn(async () => {
        order.push('install');
        return install();
      }),
      discard: vi.fn(async () => void order.push('discard')),
      onRestored: vi.fn(async () => void order.push('restored')),
      reopen: vi.fn(() => void order.push('reopen')),
    };
    return { order, deps };
  }

  it('decrypts, takes the safety backup, closes, swaps in, takes the new store in and reopens', async () => {
    const { order, deps } = flow(async () => currentInstall());
    const beforeReplace = vi.fn(async () => void order.push('safety'));
    await expect(runRestore(deps, { ...REQUEST, beforeReplace })).resolves.toEqual(currentInstall());
    expect(order).toEqual(['decrypt', 'safety', 'close', 'install', 'restored', 'reopen']);
    expect(deps.install).toHaveBeenCalledWith(REQUEST, DECRYPTED);
  });

  it('a wrong password closes nothing, makes no safety backup and needs no reopen', async () => {
    const wrong = new RestoreError(WRONG_BACKUP_PASSWORD, 'passphrase');
    const { order, deps } = flow(async () => currentInstall(), () => Promise.reject(wrong));
    const beforeReplace = vi.fn(async () => void order.push('safety'));
    await expect(runRestore(deps, { ...REQUEST, beforeReplace })).rejects.toBe(wrong);
    expect(order).toEqual(['decrypt']);
  });

  it('a failed safety backup leaves the store open and removes the decrypted copy', async () => {
    const { order, deps } = flow(async () => currentInstall());
    const beforeReplace = () => Promise.reject(new Error('The safety backup failed, so nothing was changed. x'));
    await expect(runRestore(deps, { ...REQUEST, beforeReplace })).rejects.toThrow('The safety backup failed');
    expect(order).toEqual(['decrypt', 'discard']);
  });

  it('reopens the previous store after a failed swap and passes the failure on', async () => {
    const { order, deps } = flow(() => Promise.reject(new RestoreError('bad', 'failed')));
    await expect(runRestore(deps, REQUEST)).rejects.toMatchObject({ kind: 'failed', message: 'bad' });
    expect(order).toEqual(['decrypt', 'close', 'install', 'reopen']);
  });
});

describe('safetyBackup', () => {
  it.each([
    ['the remembered password', 'remembered pw', { ok: true }, 'remembered pw', null],
    ['the typed password when none is remembered', null, { ok: true }, 'typed pw', null],
    [
      'a failed backup',
      null,
      { ok: false, error: 'Choose a backup folder first.' },
      'typed pw',
      'The safety backup failed, so nothing was changed. Choose a backup folder first.',
    ],
  ])('uses %s', async (_, remembered, result, usedPassword, failureText) => {
    const run = vi.fn(async () => result);
    const step = safetyBackup({ run, savedPassphrase: async () => remembered }, 'typed pw');
    const outcome = await step().then(
      () => null,
      (e: Error) => e.message,
    );
    expect(outcome).toBe(failureText);
    expect(run).toHaveBeenCalledWith('pre-restore', usedPassword);
  });
});

describe('unlockWithRecoveryCode', () => {
  function recovery(install: InstallRecord | undefined, identityBlob: string | null = null) {
    const calls: string[] = [];
    const native = {
      recoveryUnwrap: vi.fn(async (code: string, blob: string) => {
        if (code !== 'RIGHT-CODE') throw 'Wrong recovery code';
        calls.push(`unwrap ${blob}`);
        return NEW_KEY;
      }),
      secretSet: vi.fn(async (name: string, value: string) => {
        calls.push(`set ${name} ${value === NEW_KEY ? 'new key' : value}`);
        return null;
      }),
      secretGet: vi.fn(async (): Promise<string | null> => OLD_KEY),
    };
    const deps = {
      native,
      settings: new MemorySettings(install ? { install } : {}),
      identityBlob: () => identityBlob,
      opensStore: vi.fn(async (dbName: string, key: string) => {
        calls.push(`check ${dbName}`);
        return key === NEW_KEY;
      }),
      reopen: () => void calls.push('reopen'),
    };
    return { calls, deps };
  }

  it('puts the key back from the install record blob, else the open store blob, then reopens', async () => {
    const withBlob = recovery({ ...currentInstall(), recoveryBlob: 'install-blob' }, 'identity-blob');
    await unlockWithRecoveryCode(withBlob.deps, 'RIGHT-CODE');
    expect(withBlob.calls).toEqual(['unwrap install-blob', `check ${DB}`, `set ${SECRET} new key`, 'reopen']);

    const fromIdentity = recovery(currentInstall(), 'identity-blob');
    await unlockWithRecoveryCode(fromIdentity.deps, 'RIGHT-CODE');
    expect(fromIdentity.calls[0]).toBe('unwrap identity-blob');
  });

  it.each([
    ['no blob anywhere', currentInstall(), null],
    ['no key entry', { ...currentInstall(), secretName: undefined, recoveryBlob: 'b' }, null],
    ['no install record', undefined, 'identity-blob'],
  ])('refuses with %s', async (_, install, blob) => {
    const { calls, deps } = recovery(install, blob);
    await expect(unlockWithRecoveryCode(deps, 'RIGHT-CODE')).rejects.toThrow(NO_RECOVERY_INFO);
    expect(calls).toEqual([]);
  });

  it('leaves the keychain alone when the unwrapped key does not open the store', async () => {
    const { calls, deps } = recovery({ ...currentInstall(), recoveryBlob: 'b' });
    deps.native.recoveryUnwrap.mockResolvedValueOnce('44'.repeat(32));
    await expect(unlockWithRecoveryCode(deps, 'RIGHT-CODE')).rejects.toThrow(RECOVERY_KEY_DOES_NOT_OPEN);
    expect(calls).toEqual([`check ${DB}`]);
  });

  it('tells a damaged file apart: the code gives the key this computer holds and it still does not open', async () => {
    const { calls, deps } = recovery({ ...currentInstall(), recoveryBlob: 'b' });
    deps.native.recoveryUnwrap.mockResolvedValueOnce(OLD_KEY);
    await expect(unlockWithRecoveryCode(deps, 'RIGHT-CODE')).rejects.toThrow(STORE_FILE_DAMAGED);
    expect(calls).toEqual([`check ${DB}`]);
  });

  it('leaves the keychain alone for a wrong code, and words it for the problem screen', async () => {
    const { calls, deps } = recovery({ ...currentInstall(), recoveryBlob: 'b' });
    const error = await unlockWithRecoveryCode(deps, 'WRONG').catch((e: unknown) => e);
    expect(error).toBe('Wrong recovery code');
    expect(calls).toEqual([]);
    expect(recoveryUnlockErrorText(error)).toBe('That recovery code is not right.');
    expect(recoveryUnlockErrorText(new Error('Keychain is locked'))).toBe('Keychain is locked');
  });
});

describe('restoreBackup: what a failed swap reports', () => {
  it.each([
    [
      'no store file to set aside, check after the swap fails',
      (n: FakeNative) => {
        n.files.delete(DB);
        n.failOn('open_store_schema', 2, 'disk I/O error');
      },
      'The restore could not be finished. Nothing was changed. disk I/O error',
      { [`${DB}.failed-${TAG}`]: 'backup' },
      OLD_KEY,
    ],
    [
      'no key before the restore',
      (n: FakeNative) => {
        n.secrets.delete(SECRET);
        n.failOn('open_store_schema', 2, 'disk I/O error');
      },
      'The restore could not be finished and your previous data was put back. disk I/O error',
      { [DB]: 'current', [`${DB}.failed-${TAG}`]: 'backup' },
      undefined,
    ],
    [
      'the previous file cannot be moved back',
      (n: FakeNative) => {
        n.failOn('open_store_schema', 2, 'disk I/O error');
        n.failOn('db_rename_file', 4, 'Could not rename the database file: Read-only file system');
      },
      'The restore could not be finished and your previous data could not be put back yet. It is kept on this computer and Kavra puts it back the next time the store opens. disk I/O error',
      { [`${DB}.replaced`]: 'current', [`${DB}.failed-${TAG}`]: 'backup' },
      OLD_KEY,
    ],
  ])('%s', async (_, arrange, message, files, key) => {
    const { native, settings, deps } = setup();
    arrange(native);
    const error = await failure(restoreBackup(deps, REQUEST));
    expect(error.message).toBe(message);
    expect(native.labels()).toEqual(files);
    expect(native.secrets.get(SECRET)).toBe(key);
    expect(settings.record.install).toEqual(currentInstall());
    // Only a previous file still set aside leaves the restore's note for the next opening.
    expect(settings.record.restoring !== undefined).toBe(`${DB}.replaced` in files);
  });

  it('keeps a set-aside copy of an earlier restore when the current file does not open', async () => {
    const { native, deps } = setup();
    native.files.set(DB, { key: '55'.repeat(32), identity: identity('current'), label: 'current' });
    native.files.set(`${DB}.replaced`, { key: OLD_KEY, identity: identity('earlier'), label: 'earlier' });
    await restoreBackup(deps, REQUEST);
    expect(native.labels()).toEqual({ [DB]: 'backup', [`${DB}.kept-${TAG}`]: 'earlier' });
  });
});

describe('a restore cut short at any step', () => {
  /** The same data folder and keychain, but every call from the `limit`-th on never returns: the process died. */
  function dyingAfter(native: FakeNative, limit: number) {
    let calls = 0;
    const hang = new Promise<never>(() => undefined);
    const wrap = <A extends unknown[], R>(fn: (...args: A) => Promise<R>) =>
      (...args: A): Promise<R> => (++calls > limit ? hang : fn(...args));
    const dying = {
      backupRestore: wrap(native.backupRestore),
      backupInspect: wrap(native.backupInspect),
      dbOpen: wrap(native.dbOpen),
      dbClose: wrap(native.dbClose),
      secretGet: wrap(native.secretGet),
      secretSet: wrap(native.secretSet),
      secretDelete: wrap(native.secretDelete),
      dbFileExists: wrap(native.dbFileExists),
      dbRenameFile: wrap(native.dbRenameFile),
      dbDeleteReplaced: wrap(native.dbDeleteReplaced),
    };
    return { dying, openStoreSchema: wrap(native.openStoreSchema), calls: () => calls };
  }

  async function settle() {
    // Lets the dying restore run as far as it gets.
    for (let i = 0; i < 50; i++) await Promise.resolve();
  }

  it('always leaves the previous or the restored store under its name, with a key that opens it', async () => {
    const full = setup();
    await restoreBackup(full.deps, REQUEST);
    const total = full.native.calls.length;
    expect(total).toBeGreaterThan(10);

    for (let limit = 0; limit <= total; limit++) {
      const { native, settings } = setup();
      const { dying, openStoreSchema } = dyingAfter(native, limit);
      void restoreBackup({ native: dying, settings, openStoreSchema, newTag: () => TAG }, REQUEST).catch(() => undefined);
      await settle();
      native.open = null; // the process is gone, and its connection with it

      await settleInterruptedRestore({ native, settings, openStoreSchema: native.openStoreSchema, newTag: () => 'fa11ed000000' });

      const where = `killed after ${limit} calls`;
      const install = settings.record.install!;
      const file = native.files.get(install.dbName!);
      expect(file, where).toBeDefined();
      expect(native.secrets.get(install.secretName!), where).toBe(file!.key);
      expect(['current', 'backup'], where).toContain(file!.label);
      expect(install.store?.name, where).toBe(file!.identity!.profile.name);
      const leftovers = Object.keys(native.labels()).filter((n) => n.startsWith('restoring-') || n.endsWith('.replaced'));
      expect(leftovers, where).toEqual([]);
      expect(settings.record.restoring, where).toBeUndefined();
    }
  });
});

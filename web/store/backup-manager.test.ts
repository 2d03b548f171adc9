import { describe, expect, it } from 'vitest';
import { BackupManager, type BackupNative } from './backup-manager';
import type { BackupListItem } from './backup-policy';
import { MemorySettings } from './memory-settings';
import type { InstallRecord } from './settings';

const NOW = new Date('2026-03-09T10:00:00.000Z');
const STORE_KEY = 'ab'.repeat(32);

/** A native bridge over an in-memory keychain and backup folder, with hooks to fail or slow calls. */
class FakeNative implements BackupNative {
  secrets = new Map<string, string>();
  files: BackupListItem[] = [];
  log: string[] = [];
  createFailure: string | null = null;
  listFailure: string | null = null;
  undeletable = new Set<string>();
  /** Resolved by the test to let a backup_create finish. */
  gate: Promise<void> | null = null;
  private made = 0;
  inFlight = 0;
  maxInFlight = 0;

  secretGet = async (name: string) => this.secrets.get(name) ?? null;
  secretSet = async (name: string, value: string) => {
    this.secrets.set(name, value);
    return null;
  };
  secretDelete = async (name: string) => {
    this.secrets.delete(name);
    return null;
  };
  backupCreate = async (options: { dir: string; passphrase: string; name: string; key: string; storeName?: string }) => {
    this.inFlight += 1;
    this.maxInFlight = Math.max(this.maxInFlight, this.inFlight);
    this.log.push(`create ${options.dir} ${options.name} ${options.storeName ?? '-'}`);
    try {
      if (this.gate) await this.gate;
      if (this.createFailure) throw this.createFailure;
      this.made += 1;
      const item = { path: `${options.dir}/kavra-backup-new${this.made}.kvb`, createdAt: NOW.toISOString(), bytes: 4096 };
      this.files.push(item);
      return { path: item.path, bytes: item.bytes };
    } finally {
      this.inFlight -= 1;
    }
  };
  backupList = async (dir: string) => {
    if (this.listFailure) throw this.listFailure;
    return this.files.filter((f) => f.path.startsWith(`${dir}/`));
  };
  backupDelete = async (path: string) => {
    if (this.undeletable.has(path)) throw 'Could not delete the backup: Permission denied';
    this.log.push(`delete ${path}`);
    this.files = this.files.filter((f) => f.path !== path);
    return null;
  };
}

function installRecord(overrides: Partial<InstallRecord> = {}): InstallRecord {
  return {
    mode: 'offline',
    storeId: '0123456789abcdef',
    dbName: 'offline-0123456789abcdef.db',
    secretName: 'db-offline-0123456789abcdef',
    store: { name: 'Ada Stores', currency: 'NGN' },
    setupComplete: true,
    backup: { folder: '/media/usb', keep: 3 },
    lastSuccessfulBackupAt: '2026-03-01T08:00:00.000Z',
    ...overrides,
  };
}

function setup(install: InstallRecord | null = installRecord()) {
  const native = new FakeNative();
  native.secrets.set('db-offline-0123456789abcdef', STORE_KEY);
  const settings = new MemorySettings(install ? { install } : {});
  const manager = new BackupManager({ native, settings, now: () => NOW });
  return { native, settings, manager };
}

const oldFile = (n: number, daysAgo: number): BackupListItem => ({
  path: `/media/usb/kavra-backup-old${n}.kvb`,
  createdAt: new Date(NOW.getTime() - daysAgo * 86_400_000).toISOString(),
  bytes: 100,
});

describe('BackupManager.run', () => {
  it('backs up with the store key and name, prunes to `keep`, and records the success', async () => {
    const { native, settings, manager } = setup();
    native.files = [oldFile(1, 1), oldFile(2, 2), oldFile(3, 3), oldFile(4, 4)];
    const result = await manager.run('manual', 'correct horse');
    expect(result).toEqual({ ok: true, path: '/media/usb/kavra-backup-new1.kvb', bytes: 4096 });
    expect(native.log).toEqual([
      'create /media/usb offline-0123456789abcdef.db Ada Stores',
      'delete /media/usb/kavra-backup-old3.kvb',
      'delete /media/usb/kavra-backup-old4.kvb',
    ]);
    expect(settings.record.install).toMatchObject({
      lastBackup: { at: NOW.toISOString(), ok: true, path: result.ok ? result.path : '' },
      lastSuccessfulBackupAt: NOW.toISOString(),
      storeId: '0123456789abcdef',
    });
  });

  it('uses a given folder over the settings folder, and the remembered password when none is given', async () => {
    const { native, manager } = setup(installRecord({ backup: { folder: '/media/usb', rememberPassphrase: true } }));
    native.secrets.set('backup-passphrase-0123456789abcdef', 'remembered pw');
    const result = await manager.run('auto', undefined, '/mnt/other');
    expect(result.ok).toBe(true);
    expect(native.log[0]).toBe('create /mnt/other offline-0123456789abcdef.db Ada Stores');
  });

  it.each([
    ['no install record', null, {}, 'This store is not set up.'],
    ['no folder', installRecord({ backup: {} }), {}, 'Choose a backup folder first.'],
    ['no database name', installRecord({ dbName: undefined }), {}, 'This store is not set up.'],
    ['no password and none remembered', installRecord(), { noPassword: true }, 'Enter the backup password.'],
    [
      'a remembered password but the switch is off',
      installRecord({ backup: { folder: '/media/usb', rememberPassphrase: false } }),
      { noPassword: true, remembered: 'remembered pw' },
      'Enter the backup password.',
    ],
    ['a short password', installRecord(), { password: 'short' }, 'Use at least 8 characters for the backup password.'],
    ['no store key', installRecord(), { dropKey: true }, 'This computer does not have the key to this store.'],
    [
      'a folder that cannot be made',
      installRecord(),
      { createFailure: 'Cannot create /media/usb: Permission denied' },
      'The backup folder cannot be used (Cannot create /media/usb: Permission denied). Choose another folder.',
    ],
    ['a full disk', installRecord(), { createFailure: 'No space left on device' }, 'The disk is full. Free some space or choose another folder.'],
  ])('fails with %s', async (_, install, opts: Record<string, string | boolean>, error) => {
    const { native, settings, manager } = setup(install);
    if (opts.remembered) native.secrets.set('backup-passphrase-0123456789abcdef', opts.remembered as string);
    if (opts.dropKey) native.secrets.clear();
    if (opts.createFailure) native.createFailure = opts.createFailure as string;
    const password = opts.noPassword ? undefined : ((opts.password as string | undefined) ?? 'correct horse');
    const before = settings.record.install?.lastSuccessfulBackupAt;

    await expect(manager.run('manual', password)).resolves.toEqual({ ok: false, error });

    if (install) {
      expect(settings.record.install?.lastBackup).toEqual({ at: NOW.toISOString(), ok: false, error });
      expect(settings.record.install?.lastSuccessfulBackupAt).toBe(before);
    } else {
      // Recording would invent an install record and change the next start's mode.
      expect(settings.record).toEqual({});
    }
  });

  it('counts a backup as good when old files cannot be removed, and says how many', async () => {
    const { native, manager } = setup(installRecord({ backup: { folder: '/media/usb', keep: 1 } }));
    native.files = [oldFile(1, 1), oldFile(2, 2), oldFile(3, 3)];
    native.undeletable = new Set([oldFile(2, 2).path]);
    expect(await manager.run('manual', 'correct horse')).toMatchObject({
      ok: true,
      cleanupWarning: '1 old backup could not be removed.',
    });

    const stuck = setup(installRecord({ backup: { folder: '/media/usb', keep: 1 } }));
    stuck.native.files = [oldFile(1, 1), oldFile(2, 2), oldFile(3, 3)];
    stuck.native.undeletable = new Set(stuck.native.files.map((f) => f.path));
    expect(await stuck.manager.run('manual', 'correct horse')).toMatchObject({
      ok: true,
      cleanupWarning: '3 old backups could not be removed.',
    });
  });

  it('reports a listing failure as a tidy-up warning, not as a failed backup', async () => {
    const { native, settings, manager } = setup();
    native.listFailure = 'Cannot read the backup folder: Input/output error';
    const result = await manager.run('manual', 'correct horse');
    expect(result).toMatchObject({
      ok: true,
      cleanupWarning: 'Old backups could not be tidied up: Cannot read the backup folder: Input/output error',
    });
    expect(settings.record.install?.lastSuccessfulBackupAt).toBe(NOW.toISOString());
  });

  it('never prunes the backup it has just made, even when the clock makes it look the oldest', async () => {
    const { native, manager } = setup(installRecord({ backup: { folder: '/media/usb', keep: 2 } }));
    // Backups made while the clock ran a year ahead.
    const ahead = (n: number) => ({ ...oldFile(n, 0), createdAt: `2027-0${n}-01T00:00:00.000Z` });
    native.files = [ahead(1), ahead(2)];
    const result = await manager.run('manual', 'correct horse');
    expect(result.ok).toBe(true);
    expect(native.files.map((f) => f.path)).toContain(result.ok ? result.path : '');
  });

  it.each(['pre-restore', 'pre-link'] as const)('a %s safety copy deletes no old backup, even in a full folder', async (kind) => {
    const { native, manager } = setup();
    native.files = [oldFile(1, 1), oldFile(2, 2), oldFile(3, 3)];
    const result = await manager.run(kind, 'correct horse');
    expect(result.ok).toBe(true);
    expect(native.log.filter((line) => line.startsWith('delete'))).toEqual([]);
    expect(native.files).toHaveLength(4);
  });

  it('runs queued backups one at a time in call order, and the queue goes on after a failure', async () => {
    const { native, manager } = setup();
    let open!: () => void;
    native.gate = new Promise((resolve) => (open = resolve));
    const first = manager.run('manual', 'correct horse');
    const second = manager.run('manual', 'short');
    const third = manager.run('close', 'correct horse');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(native.log.filter((l) => l.startsWith('create'))).toHaveLength(1);
    open();
    const results = await Promise.all([first, second, third]);
    expect(results.map((r) => r.ok)).toEqual([true, false, true]);
    expect(native.maxInFlight).toBe(1);
    expect(results[0]).toMatchObject({ path: '/media/usb/kavra-backup-new1.kvb' });
    expect(results[2]).toMatchObject({ path: '/media/usb/kavra-backup-new2.kvb' });
  });

  it('still answers when the outcome cannot be recorded', async () => {
    const { settings, manager } = setup();
    settings.save = () => Promise.reject(new Error('disk gone'));
    await expect(manager.run('manual', 'correct horse')).resolves.toMatchObject({ ok: true });
  });
});

describe('BackupManager passwords and settings', () => {
  it('remembers and forgets the backup password in the keychain and records the switch', async () => {
    const { native, settings, manager } = setup();
    await manager.rememberPassphrase('a good password');
    expect(native.secrets.get('backup-passphrase-0123456789abcdef')).toBe('a good password');
    expect(settings.record.install?.backup).toEqual({
      auto: true,
      onClose: true,
      keep: 3,
      rememberPassphrase: true,
      folder: '/media/usb',
    });
    expect(await manager.savedPassphrase()).toBe('a good password');

    await manager.rememberPassphrase(null);
    expect(native.secrets.has('backup-passphrase-0123456789abcdef')).toBe(false);
    expect(settings.record.install?.backup?.rememberPassphrase).toBe(false);
    expect(await manager.savedPassphrase()).toBeNull();
  });

  it('refuses a short password and a store that is not set up, changing nothing', async () => {
    const { native, settings, manager } = setup();
    await expect(manager.rememberPassphrase('short')).rejects.toThrow(
      'Use at least 8 characters for the backup password.',
    );
    expect(native.secrets.has('backup-passphrase-0123456789abcdef')).toBe(false);
    expect(settings.saves).toHaveLength(0);
    const bare = setup(null);
    await expect(bare.manager.rememberPassphrase('a good password')).rejects.toThrow('This store is not set up.');
    await expect(bare.manager.saveSettings({ keep: 3 })).rejects.toThrow('This store is not set up.');
  });

  it('reads no password when the keychain fails', async () => {
    const { native, manager } = setup(installRecord({ backup: { rememberPassphrase: true } }));
    native.secretGet = async () => {
      throw 'Keychain is locked';
    };
    expect(await manager.savedPassphrase()).toBeNull();
  });

  it('saves settings over the current ones with keep clamped, keeping the other install fields', async () => {
    const { settings, manager } = setup();
    expect(await manager.saveSettings({ keep: 200, onClose: false })).toEqual({
      auto: true,
      onClose: false,
      keep: 60,
      rememberPassphrase: false,
      folder: '/media/usb',
    });
    expect(settings.record.install).toMatchObject({ storeId: '0123456789abcdef', backup: { keep: 60, onClose: false } });
  });

  it('lists the given folder, else the settings folder, else nothing', async () => {
    const { native, manager } = setup();
    native.files = [oldFile(1, 1), { path: '/mnt/other/kavra-backup-x.kvb', createdAt: NOW.toISOString(), bytes: 1 }];
    expect((await manager.list()).map((f) => f.path)).toEqual([oldFile(1, 1).path]);
    expect((await manager.list('/mnt/other')).map((f) => f.path)).toEqual(['/mnt/other/kavra-backup-x.kvb']);
    const none = setup(installRecord({ backup: {} }));
    expect(await none.manager.list()).toEqual([]);
  });
});

// Store creation and the recovery code against the real native side: real
// keyed files, the real hasher and key wrap, an in-memory keychain.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DesktopDriver } from '../../engine/driver';
import { nativeCommands, type NativeCommands } from '../../frame/native';
import type { AppSettings, SettingsAccess } from '../../store/settings';
import { KavraHost } from '../../testing/kavra-host';
import { AppMeta, META, readIdentity } from '../../store/app-schema';
import { LocalUsers } from '../local-users';
import {
  checkRecoveryCode,
  finishRecoveryReissue,
  resetOwnerWithRecoveryCode,
  startRecoveryReissue,
  unwrapRecoveryCode,
  type RecoveryDeps,
} from '../recovery';
import { UsersRepo } from '../users-repo';
import {
  confirmWizardRecoveryCode,
  defaultOpenStoreSchema,
  finishSetup,
  loadWizard,
  makeWizardRecoveryCode,
  saveBackupStep,
  saveOwnerStep,
  saveProfileStep,
  signInOwnerByUsername,
  type FinishDeps,
  type WizardRecord,
} from './wizard';

const PROFILE = { name: 'Ada Foods', address: 'Balogun Market', phone: '08031234567', currency: 'NGN' as const };
const OWNER = { name: 'Ada Obi', username: 'ada', password: 'till-day-7' };
const FIRST = new Date('2026-03-09T10:00:00.000Z');

let host: KavraHost;
let native: NativeCommands;

beforeAll(() => {
  host = new KavraHost({ secrets: 'memory' });
  native = nativeCommands(host.invoke);
});
afterAll(async () => {
  await host.invoke('db_close').catch(() => undefined);
  await host.close();
});

function memorySettings(): SettingsAccess & { record: AppSettings } {
  const access = {
    record: {} as AppSettings,
    get: () => access.record,
    save: async (patch: Partial<AppSettings>) => {
      access.record = JSON.parse(JSON.stringify({ ...access.record, ...patch })) as AppSettings;
    },
  };
  return access;
}

function finishDeps(settings: SettingsAccess, overrides: Partial<FinishDeps> = {}): FinishDeps {
  return {
    native,
    settings,
    makeDriver: () => new DesktopDriver(host.invoke),
    openStoreSchema: defaultOpenStoreSchema(native),
    now: () => FIRST,
    ...overrides,
  };
}

/** Every answer up to the finish, as the screens give them; returns the code shown once. */
async function answerAll(settings: SettingsAccess, backup: { folder: string; password: string } | null = null) {
  const deps = { native, settings };
  let record = await loadWizard(deps);
  record = await saveProfileStep(deps, record, PROFILE);
  record = await saveOwnerStep(deps, record, OWNER);
  const made = await makeWizardRecoveryCode(deps, record);
  record = await confirmWizardRecoveryCode(deps, made.wizard);
  record = await saveBackupStep(deps, record, backup);
  return { record, code: made.code };
}

describe('creating a store', () => {
  it('creates the database, the identity and one owner who can sign in', async () => {
    const settings = memorySettings();
    const { record, code } = await answerAll(settings);
    expect(JSON.stringify(settings.record)).not.toContain(OWNER.password);
    expect(await native.dbFileExists(`offline-${record.storeId}.db`)).toBe(false);

    const { store, install } = await finishSetup(finishDeps(settings), record);

    expect(await native.dbFileExists(`offline-${record.storeId}.db`)).toBe(true);
    const identity = await readIdentity(store.driver);
    expect(identity).toEqual({
      storeId: record.storeId,
      deviceId: install.deviceId,
      profile: PROFILE,
      createdAt: FIRST.toISOString(),
      recoveryBlob: record.recoveryBlob,
    });
    expect(install).toMatchObject({
      mode: 'offline',
      storeId: record.storeId,
      dbName: `offline-${record.storeId}.db`,
      secretName: `db-offline-${record.storeId}`,
      store: PROFILE,
      recoveryBlob: record.recoveryBlob,
      createdAt: FIRST.toISOString(),
      recoveryIssuedAt: FIRST.toISOString(),
      setupComplete: true,
      // A skipped backup leaves the defaults without a folder, so the banner nudges.
      backup: { auto: true, onClose: true, keep: 7, rememberPassphrase: false },
    });
    expect(install.wizard).toBeUndefined();
    expect(settings.record.install).toEqual(install);

    // The engine's own tables exist beside the accounts tables.
    const tables = (await store.driver.all<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table'")).map((t) => t.name);
    expect(tables).toEqual(expect.arrayContaining(['app_meta', 'app_users', 'docs', 'commands']));

    const repo = new UsersRepo(store.driver);
    const users = await repo.list();
    expect(users).toMatchObject([{ name: 'Ada Obi', username: 'ada', role: 'owner', active: true }]);
    const accounts = new LocalUsers({ repo, hasher: native.hasher });
    const signedIn = await signInOwnerByUsername(repo, accounts, { username: ' ADA ', password: OWNER.password });
    expect(signedIn.ok).toBe(true);

    // The code shown at the recovery step opens the key the store was made with.
    const unwrapped = await unwrapRecoveryCode(native, install, code);
    expect(unwrapped.matchesKeychain).toBe(true);
    expect(unwrapped.key).toBe(await native.secretGet(`db-offline-${record.storeId}`));
  });

  it('keeps the device id, creation time and single owner when a failed finish runs again', async () => {
    const settings = memorySettings();
    const { record } = await answerAll(settings);
    const failing = finishDeps(settings, {
      openStoreSchema: async () => {
        throw new Error('disk I/O error');
      },
    });
    await expect(finishSetup(failing, record)).rejects.toThrow('disk I/O error');
    // The answers are untouched, so the finish step can offer Try again.
    expect(settings.record.install?.wizard).toEqual(record);
    expect(settings.record.install?.setupComplete).toBeUndefined();

    const later = new Date(FIRST.getTime() + 60_000);
    const { store, install } = await finishSetup(
      finishDeps(settings, { now: () => later, newId: () => '00000000-0000-4000-8000-000000000000' }),
      record,
    );
    const identity = await readIdentity(store.driver);
    expect(identity?.createdAt).toBe(FIRST.toISOString());
    expect(install.createdAt).toBe(FIRST.toISOString());
    expect(identity?.deviceId).not.toBe('00000000-0000-4000-8000-000000000000');
    expect(install.deviceId).toBe(identity?.deviceId);
    expect(await new UsersRepo(store.driver).count()).toBe(1);
  });

  it('refuses to finish before the recovery code is confirmed', async () => {
    const settings = memorySettings();
    const deps = { native, settings };
    let record: WizardRecord = await loadWizard(deps);
    record = await saveProfileStep(deps, record, PROFILE);
    record = await saveOwnerStep(deps, record, OWNER);
    record = (await makeWizardRecoveryCode(deps, record)).wizard;
    await expect(finishSetup(finishDeps(settings), { ...record, backup: { skipped: true } })).rejects.toThrow(
      'Set-up is not finished yet.',
    );
    expect(await native.dbFileExists(`offline-${record.storeId}.db`)).toBe(false);
  });

  it('turns a chosen folder into backup settings with the password remembered', async () => {
    const settings = memorySettings();
    const { record } = await answerAll(settings, { folder: '/media/usb/kavra', password: 'backup-pw-1' });
    const { install } = await finishSetup(finishDeps(settings), record);
    expect(install.backup).toEqual({ auto: true, onClose: true, keep: 7, rememberPassphrase: true, folder: '/media/usb/kavra' });
    expect(await native.secretGet(`backup-passphrase-${record.storeId}`)).toBe('backup-pw-1');
    expect(JSON.stringify(settings.record)).not.toContain('backup-pw-1');
  });
});

describe('the recovery code of an open store', () => {
  async function openStore() {
    const settings = memorySettings();
    const { record, code } = await answerAll(settings);
    const { store } = await finishSetup(finishDeps(settings), record);
    const repo = new UsersRepo(store.driver);
    const accounts = new LocalUsers({ repo, hasher: native.hasher });
    const owner = (await repo.list())[0];
    const deps: RecoveryDeps = { native, settings, store, accounts, user: owner };
    return { settings, store, repo, owner, deps, code };
  }

  it('replaces the old code with a reissued one in both places', async () => {
    const { settings, store, deps, code: oldCode } = await openStore();
    const fresh = await startRecoveryReissue(deps, OWNER.password);
    // Until it is confirmed nothing is stored: cancelling keeps the old code.
    expect(await checkRecoveryCode(deps, oldCode)).toBe(true);
    expect(await checkRecoveryCode(deps, fresh.code)).toBe(false);

    await finishRecoveryReissue(deps, fresh.blob);
    expect(settings.record.install?.recoveryBlob).toBe(fresh.blob);
    expect(await new AppMeta(store.driver).get(META.recoveryBlob)).toBe(fresh.blob);
    expect(await checkRecoveryCode(deps, oldCode)).toBe(false);
    expect(await checkRecoveryCode(deps, fresh.code.toLowerCase())).toBe(true);
  });

  it('makes no code for a wrong owner password and counts the try', async () => {
    const { deps, repo, owner } = await openStore();
    await expect(startRecoveryReissue(deps, 'wrong-pass-1')).rejects.toThrow(
      'Wrong password. 4 tries left before a short wait.',
    );
    expect((await repo.get(owner.id))?.failedCount).toBe(1);
    await expect(startRecoveryReissue({ ...deps, user: { id: owner.id, role: 'manager' } }, OWNER.password)).rejects.toThrow(
      'Only the owner can make a new recovery code.',
    );
  });

  it('resets a switched-off, locked-out owner with the right code', async () => {
    const { deps, repo, owner, code } = await openStore();
    await repo.update(owner.id, { active: false });
    await repo.setLock(owner.id, { failedCount: 7, lockedUntil: '2999-01-01T00:00:00.000Z' });

    await expect(resetOwnerWithRecoveryCode(deps, 'AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA', 'new-pass-22')).rejects.toBe(
      'Wrong recovery code',
    );
    await resetOwnerWithRecoveryCode(deps, code, 'new-pass-22');
    expect(await repo.get(owner.id)).toMatchObject({ active: true, failedCount: 0, lockedUntil: null });
    expect((await deps.accounts!.signIn(owner.id, 'new-pass-22')).ok).toBe(true);
  });

  it('refuses the code of another store', async () => {
    const { deps, settings } = await openStore();
    const other = await native.recoveryWrap('cd'.repeat(32));
    settings.record = { ...settings.record, install: { ...settings.record.install!, recoveryBlob: other.blob } };
    await expect(resetOwnerWithRecoveryCode(deps, other.code, 'new-pass-22')).rejects.toThrow(
      'That code belongs to a different store.',
    );
  });
});

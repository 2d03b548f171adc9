// Bringing an offline store back: from a backup file (replacing the store on
// this computer, or creating it on a new one), and from the recovery code when
// the keychain lost the store key. A restore decrypts into a temporary file,
// checks it is a store, swaps it in under the store's name and key, checks it
// again, and puts the previous file and key back when any swap step fails.
// The native side only ever deletes names ending ".replaced", so every file
// is renamed to such a name before it is deleted.

import type { NativeCommands } from '../frame/native';
import { BACKUP_DEFAULTS, messageOf } from './backup-policy';
import { patchInstall, type BackupSettings, type InstallRecord, type SettingsAccess, type StoreProfile } from './settings';

export type RestoreErrorKind = 'passphrase' | 'not-a-store' | 'failed';

export class RestoreError extends Error {
  constructor(
    message: string,
    readonly kind: RestoreErrorKind,
  ) {
    super(message);
    this.name = 'RestoreError';
  }
}

export const WRONG_BACKUP_PASSWORD =
  'The backup password is wrong. Type the password you used when you made this backup.';
export const DAMAGED_BACKUP = 'This file is damaged or is not a Kavra backup. Nothing was changed.';
export const NOT_AN_OFFLINE_BACKUP = 'This backup is not from an Offline-only store.';
export const ROLLED_BACK = 'The restore could not be finished and your previous data was put back.';
export const NOTHING_CHANGED = 'The restore could not be finished. Nothing was changed.';
export const NOT_PUT_BACK =
  'The restore could not be finished and your previous data could not be put back yet. It is kept on this computer and Kavra puts it back the next time the store opens.';
export const NO_RECOVERY_INFO = 'This computer has no recovery information for the store. Restore a backup instead.';
export const STORE_FILE_DAMAGED =
  'The store file on this computer is damaged: its own key, confirmed by your recovery code, no longer opens it. Restore a backup to carry on.';
export const RECOVERY_KEY_DOES_NOT_OPEN =
  'The key from this recovery code does not open the store on this computer. Check that the code belongs to this store, or restore a backup.';

/** What a restore learns of the store inside the backup. */
export interface RestoredIdentity {
  storeId: string;
  deviceId: string;
  profile: StoreProfile;
  createdAt: string;
  recoveryBlob: string | null;
}

export type RestoreNative = Pick<
  NativeCommands,
  | 'backupRestore'
  | 'backupInspect'
  | 'dbOpen'
  | 'dbClose'
  | 'secretGet'
  | 'secretSet'
  | 'secretDelete'
  | 'dbFileExists'
  | 'dbRenameFile'
  | 'dbDeleteReplaced'
>;

export interface RestoreDeps {
  native: RestoreNative;
  settings: SettingsAccess;
  /**
   * Treats the database now open on the native side as a store, exactly as
   * opening the store does (accounts tables, identity, engine migration), and
   * gives its identity; rejects when the file is not an offline store.
   */
  openStoreSchema: () => Promise<{ identity: RestoredIdentity }>;
  /** 12 hexadecimal characters, new for every restore. */
  newTag?: () => string;
}

export interface RestoreRequest {
  path: string;
  passphrase: string;
  fresh: boolean;
}

function randomTag(): string {
  return crypto.randomUUID().replace(/-/g, '').slice(0, 12);
}

async function quietly(work: () => Promise<unknown>): Promise<void> {
  try {
    await work();
  } catch {
    // Clean-up is best effort; it never replaces the failure being reported.
  }
}

function decryptFailure(failure: unknown): RestoreError {
  const text = messageOf(failure);
  const lower = text.toLowerCase();
  if (lower.includes('wrong passphrase')) return new RestoreError(WRONG_BACKUP_PASSWORD, 'passphrase');
  if (lower.includes('corrupt') || lower.includes('not a kavra backup')) return new RestoreError(DAMAGED_BACKUP, 'failed');
  return new RestoreError(text, 'failed');
}

/** Renames a file to "<name>.replaced" and deletes it; nothing happens when it is not there. */
export async function discard(native: Pick<RestoreNative, 'dbRenameFile' | 'dbDeleteReplaced'>, name: string): Promise<void> {
  await quietly(() => native.dbRenameFile(name, `${name}.replaced`));
  await quietly(() => native.dbDeleteReplaced(`${name}.replaced`));
}

interface Target {
  dbName: string;
  secretName: string;
}

/** A backup decrypted into a temporary file beside the store, not yet checked or swapped in. */
export interface DecryptedBackup {
  temporary: string;
  key: string;
  tag: string;
  /** When the backup was made, when the file says so. */
  createdAt?: string;
}

/**
 * Decrypts the backup at `path` into a temporary file. It needs no open or
 * closed store, so a wrong password or a damaged file fails here while the
 * current store is still open and nothing has been touched.
 */
export async function decryptBackup(
  deps: Pick<RestoreDeps, 'native' | 'newTag'> & { settings?: SettingsAccess },
  request: RestoreRequest,
): Promise<DecryptedBackup> {
  const { native, settings } = deps;
  const tag = (deps.newTag ?? randomTag)();
  const temporary = restoringName(tag);
  // Written before the first file appears, so that a restore cut short is
  // cleaned up at the next opening of the store.
  await settings?.save({ restoring: { tag } });
  let key: string;
  try {
    ({ key } = await native.backupRestore(request.path, request.passphrase, temporary));
  } catch (failure) {
    await discardTemporary(native, tag);
    await quietly(() => settings?.save({ restoring: undefined }) ?? Promise.resolve());
    throw decryptFailure(failure);
  }
  let createdAt: string | undefined;
  try {
    createdAt = (await native.backupInspect(request.path)).createdAt || undefined;
  } catch {
    createdAt = undefined;
  }
  return { temporary, key, tag, createdAt };
}

/** Removes a decrypted backup that will not be swapped in. */
export async function discardDecrypted(
  native: RestoreNative,
  decrypted: DecryptedBackup,
  settings?: SettingsAccess,
): Promise<void> {
  await discardTemporary(native, decrypted.tag);
  await quietly(() => settings?.save({ restoring: undefined }) ?? Promise.resolve());
}

/**
 * Checks a decrypted backup is a store, swaps it in under the store's name
 * and key and returns the new install record; fails with a `RestoreError`.
 * The offline store must be closed first.
 */
export async function installDecrypted(
  deps: RestoreDeps,
  request: RestoreRequest,
  decrypted: DecryptedBackup,
): Promise<InstallRecord> {
  const { native, settings } = deps;
  const { temporary, key, tag } = decrypted;
  const done = () => settings.save({ restoring: undefined });

  let identity: RestoredIdentity;
  try {
    identity = await checkStore(deps, temporary, key);
  } catch (failure) {
    await quietly(() => native.dbClose());
    await discardTemporary(native, tag);
    await quietly(done);
    const text = messageOf(failure);
    if (text.toLowerCase().includes('not an offline-only')) throw new RestoreError(NOT_AN_OFFLINE_BACKUP, 'not-a-store');
    throw new RestoreError(`The backup could not be opened: ${text}`, 'failed');
  }

  const previous = settings.get().install;
  const replacing = !request.fresh && !!previous?.dbName && !!previous?.secretName;
  const swap = new Swap(deps, temporary, tag);
  let target: Target;
  try {
    target = replacing
      ? await swap.replace(previous!.dbName!, previous!.secretName!, key)
      : await swap.fresh(identity.storeId, key);
  } catch (failure) {
    await quietly(() => native.dbClose());
    const outcome = await swap.rollBack();
    await discardTemporary(native, tag);
    // A previous file that is still set aside is the next opening's to put back.
    if (outcome !== 'incomplete') await quietly(done);
    const lead = outcome === 'put-back' ? ROLLED_BACK : outcome === 'unchanged' ? NOTHING_CHANGED : NOT_PUT_BACK;
    throw new RestoreError(`${lead} ${messageOf(failure)}`, 'failed');
  }

  const install = await patchInstall(settings, {
    mode: 'offline',
    storeId: identity.storeId,
    deviceId: identity.deviceId,
    store: identity.profile,
    createdAt: identity.createdAt,
    recoveryBlob: identity.recoveryBlob ?? undefined,
    dbName: target.dbName,
    secretName: target.secretName,
    setupComplete: true,
    wizard: undefined,
    backup: backupAfterRestore(settings.get().install, identity.storeId),
    lastBackup: undefined,
    lastSuccessfulBackupAt: decrypted.createdAt,
  }, { restoring: undefined });
  // The restored file opened as a store in the swap's last step: only now may the previous one go.
  if (swap.setAside) await quietly(() => native.dbDeleteReplaced(`${target.dbName}.replaced`));
  return install;
}

/**
 * The computer's backup settings for the restored store. A remembered backup
 * password is kept under the store's id, so it belongs to the store that was
 * here: for another store's backup nothing is remembered yet, and saying so
 * makes the Backup screen ask for the password instead of every backup
 * failing for want of one.
 */
export function backupAfterRestore(previous: InstallRecord | undefined, restoredStoreId: string): BackupSettings {
  const backup = previous?.backup ?? { ...BACKUP_DEFAULTS };
  if (previous?.storeId === restoredStoreId || !backup.rememberPassphrase) return backup;
  return { ...backup, rememberPassphrase: false };
}

/**
 * Restores the backup at `path` and returns the new install record; fails
 * with a `RestoreError`. The offline store must be closed first.
 */
export async function restoreBackup(deps: RestoreDeps, request: RestoreRequest): Promise<InstallRecord> {
  return installDecrypted(deps, request, await decryptBackup(deps, request));
}

/** The temporary database of the restore with this tag. */
export function restoringName(tag: string): string {
  return `restoring-${tag}.db`;
}

/**
 * Deletes every file a restore with this tag may have left behind: its
 * temporary database, the native side's copy in progress, and a copy caught
 * half-way through being discarded.
 */
export async function discardTemporary(native: Pick<RestoreNative, 'dbRenameFile' | 'dbDeleteReplaced'>, tag: string) {
  const temporary = restoringName(tag);
  await discard(native, temporary);
  await discard(native, `${temporary}.restore-tmp`);
}

async function checkStore(deps: RestoreDeps, name: string, key: string): Promise<RestoredIdentity> {
  await deps.native.dbOpen(name, key, { create: false });
  const { identity } = await deps.openStoreSchema();
  await deps.native.dbClose();
  return identity;
}

/** The identity of the file when the key opens it as a store, else null; nothing stays open. */
export async function storeIdentityWith(
  deps: { native: Pick<RestoreNative, 'dbOpen' | 'dbClose'>; openStoreSchema: RestoreDeps['openStoreSchema'] },
  name: string,
  key: string | null,
): Promise<RestoredIdentity | null> {
  if (!key) return null;
  try {
    await deps.native.dbOpen(name, key, { create: false });
    const { identity } = await deps.openStoreSchema();
    return identity;
  } catch {
    return null;
  } finally {
    await quietly(() => deps.native.dbClose());
  }
}

/** What undoing a swap achieved. */
type RollBackOutcome = 'put-back' | 'unchanged' | 'incomplete';

/**
 * The swap of a restore, remembering what it changed so it can be undone.
 * Its steps are ordered so that the process may die after any of them and the
 * next opening of the store still finds a file and a key that belong together
 * (see restore-recovery).
 */
class Swap {
  /** The previous file was renamed to "<dbName>.replaced". */
  setAside = false;
  private dbName: string | null = null;
  /** The name the restored file was moved to, once it was. */
  private target: string | null = null;
  private secretName: string | null = null;
  private oldKey: string | null = null;
  private keyWritten = false;

  constructor(
    private readonly deps: RestoreDeps,
    private readonly temporary: string,
    private readonly tag: string,
  ) {}

  async replace(dbName: string, secretName: string, key: string): Promise<Target> {
    const { native } = this.deps;
    this.dbName = dbName;
    this.oldKey = (await native.secretGet(secretName)) ?? null;
    if (await native.dbFileExists(dbName)) {
      await this.clearSetAsideName(dbName);
      await native.dbRenameFile(dbName, `${dbName}.replaced`);
      this.setAside = true;
    }
    return this.moveIn(dbName, secretName, key);
  }

  async fresh(storeId: string, key: string): Promise<Target> {
    const { native } = this.deps;
    let dbName = `offline-${storeId}.db`;
    if (await native.dbFileExists(dbName)) dbName = `offline-${storeId}-restored-${this.tag}.db`;
    const secretName = `db-offline-${storeId}`;
    this.oldKey = (await native.secretGet(secretName)) ?? null;
    return this.moveIn(dbName, secretName, key);
  }

  async rollBack(): Promise<RollBackOutcome> {
    const { native } = this.deps;
    // The key goes back first: should the process die half-way, the previous
    // key then still matches the previous file, wherever that file is.
    if (this.keyWritten && this.secretName) {
      const { secretName, oldKey } = this;
      const back = await succeeds(() => (oldKey !== null ? native.secretSet(secretName, oldKey) : native.secretDelete(secretName)));
      if (!back) return this.setAside ? 'incomplete' : 'unchanged';
    }
    if (this.target) {
      const failed = `${this.dbName ?? this.target}.failed-${this.tag}`;
      if (!(await succeeds(() => native.dbRenameFile(this.target!, failed)))) return this.setAside ? 'incomplete' : 'unchanged';
    }
    if (!this.setAside || !this.dbName) return 'unchanged';
    const dbName = this.dbName;
    return (await succeeds(() => native.dbRenameFile(`${dbName}.replaced`, dbName))) ? 'put-back' : 'incomplete';
  }

  /**
   * A "<dbName>.replaced" left by an earlier restore is deleted only when the
   * current file opens as a store with the current key; otherwise it may be
   * the only good copy, and it is kept under a name of its own.
   */
  private async clearSetAsideName(dbName: string): Promise<void> {
    const { native } = this.deps;
    const aside = `${dbName}.replaced`;
    if (!(await native.dbFileExists(aside))) return;
    if (await storeIdentityWith(this.deps, dbName, this.oldKey)) await native.dbDeleteReplaced(aside);
    else await native.dbRenameFile(aside, `${dbName}.kept-${this.tag}`);
  }

  private async moveIn(dbName: string, secretName: string, key: string): Promise<Target> {
    const { native } = this.deps;
    this.secretName = secretName;
    await native.dbRenameFile(this.temporary, dbName);
    this.target = dbName;
    this.keyWritten = true;
    await native.secretSet(secretName, key);
    await native.dbOpen(dbName, key, { create: false });
    await this.deps.openStoreSchema();
    await native.dbClose();
    return { dbName, secretName };
  }
}

async function succeeds(work: () => Promise<unknown>): Promise<boolean> {
  try {
    await work();
    return true;
  } catch {
    return false;
  }
}

export interface RestoreFlowDeps {
  /** Closes the offline store; never fails. */
  closeStore: () => Promise<void>;
  /** Decrypts the backup into a temporary file; the current store stays open. */
  decrypt: (request: RestoreRequest) => Promise<DecryptedBackup>;
  /** Swaps a decrypted backup in; the store is closed by then. */
  install: (request: RestoreRequest, decrypted: DecryptedBackup) => Promise<InstallRecord>;
  /** Removes a decrypted backup when the restore stops before the swap. */
  discard: (decrypted: DecryptedBackup) => Promise<void>;
  /** Takes the restored store in: signs out, lifts the lock, empties caches, switches to offline mode. */
  onRestored: (install: InstallRecord) => void | Promise<void>;
  /** Asks the runtime to open whatever the install record names. */
  reopen: () => void;
}

export interface RestoreOptions extends RestoreRequest {
  /** A safety backup of the current store; its failure ends the restore before anything is touched. */
  beforeReplace?: () => Promise<void>;
}

/**
 * The whole restore as the screens call it. The backup is decrypted first,
 * while the current store is still open: a wrong password or a damaged file
 * then ends the restore with nothing closed, no safety backup made and the
 * screen still showing, and the safety backup is only made once the backup is
 * known to open.
 */
export async function runRestore(deps: RestoreFlowDeps, options: RestoreOptions): Promise<InstallRecord> {
  const request = { path: options.path, passphrase: options.passphrase, fresh: options.fresh };
  const decrypted = await deps.decrypt(request);
  if (options.beforeReplace) {
    try {
      await options.beforeReplace();
    } catch (failure) {
      await deps.discard(decrypted);
      throw failure;
    }
  }
  try {
    // The database must be closed before its file can be renamed.
    await deps.closeStore();
    const install = await deps.install(request, decrypted);
    await deps.onRestored(install);
    return install;
  } finally {
    // Either the restored store or, after a roll-back, the previous one.
    deps.reopen();
  }
}

/** What the safety backup needs of the backup manager. */
export interface SafetyBackupManager {
  run(kind: 'pre-restore', passphrase?: string): Promise<{ ok: boolean; error?: string }>;
  savedPassphrase(): Promise<string | null>;
}

/**
 * The safety backup taken before a replacing restore, with the remembered
 * backup password or else the password typed for the restore; a backup that
 * did not work stops the restore before anything is touched.
 */
export function safetyBackup(manager: SafetyBackupManager, typedPassword: string): () => Promise<void> {
  return async () => {
    const password = (await manager.savedPassphrase()) || typedPassword;
    const result = await manager.run('pre-restore', password);
    if (!result.ok) throw new Error(`The safety backup failed, so nothing was changed. ${result.error ?? ''}`.trimEnd());
  };
}

export interface RecoveryDeps {
  native: Pick<NativeCommands, 'recoveryUnwrap' | 'secretSet' | 'secretGet'>;
  settings: SettingsAccess;
  /** The recovery blob of the open store's identity, when one is open. */
  identityBlob?: () => string | null | undefined;
  /** Whether the key opens the database file as a store; leaves nothing open. */
  opensStore: (dbName: string, key: string) => Promise<boolean>;
  reopen: () => void;
}

/**
 * Puts the store key back into the keychain from the recovery code, then
 * reopens the store. The key is written only once it is known to open the
 * store: a key that does not would replace one that might.
 */
export async function unlockWithRecoveryCode(deps: RecoveryDeps, code: string): Promise<void> {
  const install = deps.settings.get().install;
  const blob = install?.recoveryBlob || deps.identityBlob?.() || null;
  if (!install?.secretName || !install.dbName || !blob) throw new Error(NO_RECOVERY_INFO);
  const key = await deps.native.recoveryUnwrap(code, blob);
  if (!(await deps.opensStore(install.dbName, key))) {
    // The code gave the very key this computer already holds: the key is
    // right and the file itself is what cannot be read.
    const held = await deps.native.secretGet(install.secretName).catch(() => null);
    throw new Error(held === key ? STORE_FILE_DAMAGED : RECOVERY_KEY_DOES_NOT_OPEN);
  }
  await deps.native.secretSet(install.secretName, key);
  deps.reopen();
}

/** The store-problem screen's wording of a failed recovery-code unlock. */
export function recoveryUnlockErrorText(error: unknown): string {
  const text = messageOf(error);
  return text.toLowerCase().includes('wrong recovery code') ? 'That recovery code is not right.' : text;
}

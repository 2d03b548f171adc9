// Runs backups of the offline store one at a time and writes what happened
// into the install record. Every caller (the daily scheduler, the close
// handler, the Backup screen, the safety backup before a restore or a link)
// queues on the same chain, so two backups never copy the store at once.

import type { NativeCommands } from '../frame/native';
import {
  backupErrorText,
  backupPassphraseSecret,
  backupPasswordProblem,
  backupSettings,
  backupsToPrune,
  clampBackupKeep,
  messageOf,
  type BackupListItem,
  type FullBackupSettings,
} from './backup-policy';
import { patchInstall, type BackupSettings, type InstallRecord, type SettingsAccess } from './settings';

export type BackupKind = 'auto' | 'close' | 'manual' | 'pre-restore' | 'pre-link';

export type BackupResult =
  | { ok: true; path: string; bytes: number; cleanupWarning?: string }
  | { ok: false; error: string };

export type BackupNative = Pick<
  NativeCommands,
  'secretGet' | 'secretSet' | 'secretDelete' | 'backupCreate' | 'backupList' | 'backupDelete'
>;

export interface BackupManagerDeps {
  native: BackupNative;
  settings: SettingsAccess;
  now?: () => Date;
}

const NOT_SET_UP = 'This store is not set up.';
/** Copies made just before a restore or a link replaces the store. */
const SAFETY_KINDS: ReadonlySet<BackupKind> = new Set(['pre-restore', 'pre-link']);

export class BackupManager {
  private tail: Promise<unknown> = Promise.resolve();
  private readonly now: () => Date;

  constructor(private readonly deps: BackupManagerDeps) {
    this.now = deps.now ?? (() => new Date());
  }

  /**
   * Queues one backup behind the previous one and resolves with its outcome;
   * never rejects. A safety copy (before a restore or a link) never deletes
   * old backups: the file about to be restored may be the oldest one.
   */
  run(kind: BackupKind, passphrase?: string, folder?: string): Promise<BackupResult> {
    const prune = !SAFETY_KINDS.has(kind);
    const result = this.tail.then(() => this.runOnce(prune, passphrase, folder));
    this.tail = result.catch(() => undefined);
    return result;
  }

  /** The remembered backup password, or null when none is kept or it cannot be read. */
  async savedPassphrase(): Promise<string | null> {
    const install = this.install();
    if (!install?.storeId || !backupSettings(install).rememberPassphrase) return null;
    try {
      return (await this.deps.native.secretGet(backupPassphraseSecret(install.storeId))) ?? null;
    } catch {
      return null;
    }
  }

  /** Keeps the password in the keychain (or forgets it with null) and records the choice. */
  async rememberPassphrase(password: string | null): Promise<void> {
    const install = this.install();
    if (!install?.storeId) throw new Error(NOT_SET_UP);
    const name = backupPassphraseSecret(install.storeId);
    if (password !== null) {
      const problem = backupPasswordProblem(password);
      if (problem) throw new Error(problem);
      await this.deps.native.secretSet(name, password);
    } else {
      await this.deps.native.secretDelete(name);
    }
    const current = this.install() ?? install;
    await patchInstall(this.deps.settings, {
      backup: { ...backupSettings(current), rememberPassphrase: password !== null },
    });
  }

  async saveSettings(patch: Partial<BackupSettings>): Promise<FullBackupSettings> {
    const install = this.install();
    if (!install) throw new Error(NOT_SET_UP);
    const merged = { ...backupSettings(install), ...patch };
    const backup: FullBackupSettings = { ...merged, keep: clampBackupKeep(merged.keep) };
    await patchInstall(this.deps.settings, { backup });
    return backup;
  }

  async list(folder?: string): Promise<BackupListItem[]> {
    const dir = folder || backupSettings(this.install()).folder;
    if (!dir) return [];
    return this.deps.native.backupList(dir);
  }

  private install(): InstallRecord | undefined {
    return this.deps.settings.get().install;
  }

  private async runOnce(prune: boolean, passphrase?: string, folder?: string): Promise<BackupResult> {
    let result: BackupResult;
    try {
      result = await this.createAndPrune(prune, passphrase, folder);
    } catch (failure) {
      result = { ok: false, error: backupErrorText(messageOf(failure)) };
    }
    await this.record(result);
    return result;
  }

  private async createAndPrune(prune: boolean, passphrase?: string, folder?: string): Promise<BackupResult> {
    const install = this.install();
    if (!install) throw new Error(NOT_SET_UP);
    const settings = backupSettings(install);
    const dir = folder || settings.folder;
    if (!dir) throw new Error('Choose a backup folder first.');
    if (!install.dbName || !install.secretName) throw new Error(NOT_SET_UP);
    const password = passphrase || (await this.savedPassphrase());
    if (!password) throw new Error('Enter the backup password.');
    const problem = backupPasswordProblem(password);
    if (problem) throw new Error(problem);
    const key = await this.deps.native.secretGet(install.secretName);
    if (!key) throw new Error('This computer does not have the key to this store.');

    const created = await this.deps.native.backupCreate({
      dir,
      passphrase: password,
      name: install.dbName,
      key,
      storeName: install.store?.name,
    });
    const cleanupWarning = prune ? await this.prune(dir, settings.keep, created.path) : undefined;
    return cleanupWarning
      ? { ok: true, path: created.path, bytes: created.bytes, cleanupWarning }
      : { ok: true, path: created.path, bytes: created.bytes };
  }

  /**
   * Deletes the backups beyond the newest `keep`. The file just made is never
   * one of them: with the clock set back it would sort as the oldest and be
   * deleted straight after a run that reports it as made.
   */
  private async prune(dir: string, keep: number, justMade: string): Promise<string | undefined> {
    let list: BackupListItem[];
    try {
      list = await this.deps.native.backupList(dir);
    } catch (failure) {
      return `Old backups could not be tidied up: ${messageOf(failure)}`;
    }
    let failed = 0;
    for (const item of backupsToPrune(list, keep)) {
      if (item.path === justMade) continue;
      try {
        await this.deps.native.backupDelete(item.path);
      } catch {
        failed += 1;
      }
    }
    if (failed === 0) return undefined;
    return failed === 1 ? '1 old backup could not be removed.' : `${failed} old backups could not be removed.`;
  }

  /**
   * Writes the outcome into the install record. A computer without an install
   * record gets none: recording would invent one and change the mode the next
   * start chooses.
   */
  private async record(result: BackupResult): Promise<void> {
    if (!this.install()) return;
    const at = this.now().toISOString();
    try {
      if (result.ok) {
        await patchInstall(this.deps.settings, {
          lastBackup: { at, ok: true, path: result.path },
          lastSuccessfulBackupAt: at,
        });
      } else {
        await patchInstall(this.deps.settings, { lastBackup: { at, ok: false, error: result.error } });
      }
    } catch {
      // The outcome still goes back to the caller; only the record is missing.
    }
  }
}

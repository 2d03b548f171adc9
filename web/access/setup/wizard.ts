// The first-run set-up of an offline store. Every answer goes into the
// install record at once, so a crash or restart resumes at the first
// unanswered step; the last step creates the database, its accounts tables,
// the store identity and the owner, and may run again after a failure
// without making anything twice.

import type { DesktopDriver } from '../../engine';
import type { NativeCommands } from '../../frame/native';
import { BACKUP_DEFAULTS, backupPassphraseSecret } from '../../store/backup-policy';
import {
  patchInstall,
  type BackupSettings,
  type InstallRecord,
  type SettingsAccess,
  type StoreProfile,
  type WizardBackup,
  type WizardOwner,
  type WizardRecord,
} from '../../store/settings';
import { AppMeta, ensureAppSchema, META } from '../../store/app-schema';
import type { SignInResult } from '../local-users';
import { UsersRepo } from '../users-repo';

export const SETUP_STEPS = ['profile', 'owner', 'recovery', 'backup', 'finish'] as const;
export type SetupStep = (typeof SETUP_STEPS)[number];

// The answers are part of the install record, which the store owns.
export type { WizardBackup, WizardOwner, WizardRecord } from '../../store/settings';

export type WizardNative = Pick<NativeCommands, 'hasher' | 'secretGetOrCreate' | 'secretSet' | 'recoveryWrap'>;

export interface WizardDeps {
  native: WizardNative;
  settings: SettingsAccess;
}

/** "Step <n> of 4" for the four question steps; the finish step has none. */
export function stepLabel(step: SetupStep): string | null {
  const n = SETUP_STEPS.indexOf(step) + 1;
  return step === 'finish' ? null : `Step ${n} of 4`;
}

/** 8 bytes from the secure random source as 16 lower-case hexadecimal characters. */
export function newStoreId(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export const offlineDbName = (storeId: string): string => `offline-${storeId}.db`;
export const offlineKeySecret = (storeId: string): string => `db-offline-${storeId}`;

const STORE_ID = /^[0-9a-f]{16}$/;

function storedWizard(install: InstallRecord | undefined): WizardRecord | null {
  const wizard = install?.wizard as Partial<WizardRecord> | undefined;
  // The store id names the database file and the keychain entry, so only an
  // id of the expected shape is taken from the record.
  if (!wizard || typeof wizard.storeId !== 'string' || !STORE_ID.test(wizard.storeId)) return null;
  return { ...wizard, storeId: wizard.storeId } as WizardRecord;
}

/** The answers so far, or a new record with a new store id, saved at once. */
export async function loadWizard(deps: Pick<WizardDeps, 'settings'>): Promise<WizardRecord> {
  const stored = storedWizard(deps.settings.get().install);
  if (stored) return stored;
  return saveWizard(deps, { storeId: newStoreId() });
}

export async function saveWizard(deps: Pick<WizardDeps, 'settings'>, record: WizardRecord): Promise<WizardRecord> {
  await patchInstall(deps.settings, {
    mode: 'offline',
    wizard: { ...record },
    storeId: record.storeId,
    dbName: offlineDbName(record.storeId),
    secretName: offlineKeySecret(record.storeId),
  });
  return record;
}

export function wizardStep(record: WizardRecord): SetupStep {
  if (!record.profile) return 'profile';
  if (!record.owner) return 'owner';
  if (!record.recoveryBlob || !record.recoveryConfirmed) return 'recovery';
  if (!record.backup) return 'backup';
  return 'finish';
}

/** Going back to a step drops that step's answers and those of every later step. */
export function rewindWizard(record: WizardRecord, step: SetupStep): WizardRecord {
  const at = SETUP_STEPS.indexOf(step);
  const next: WizardRecord = { ...record };
  if (at <= SETUP_STEPS.indexOf('profile')) delete next.profile;
  if (at <= SETUP_STEPS.indexOf('owner')) delete next.owner;
  if (at <= SETUP_STEPS.indexOf('recovery')) {
    delete next.recoveryBlob;
    delete next.recoveryConfirmed;
  }
  if (at <= SETUP_STEPS.indexOf('backup')) delete next.backup;
  return next;
}

export async function saveProfileStep(deps: WizardDeps, record: WizardRecord, profile: StoreProfile): Promise<WizardRecord> {
  return saveWizard(deps, { ...record, profile });
}

export interface OwnerAnswers {
  name: string;
  username: string;
  password: string;
}

export async function saveOwnerStep(deps: WizardDeps, record: WizardRecord, answers: OwnerAnswers): Promise<WizardRecord> {
  const passwordHash = await deps.native.hasher.hash(answers.password);
  return saveWizard(deps, {
    ...record,
    owner: { name: answers.name.trim(), username: answers.username.trim(), passwordHash },
  });
}

/**
 * Creates the store key on first use and wraps it under a new code. The code
 * goes back to the screen only: it is shown once and never stored.
 */
export async function makeWizardRecoveryCode(
  deps: WizardDeps,
  record: WizardRecord,
): Promise<{ code: string; wizard: WizardRecord }> {
  const key = await deps.native.secretGetOrCreate(offlineKeySecret(record.storeId));
  const { code, blob } = await deps.native.recoveryWrap(key);
  const wizard = await saveWizard(deps, { ...record, recoveryBlob: blob, recoveryConfirmed: false });
  return { code, wizard };
}

export async function confirmWizardRecoveryCode(deps: WizardDeps, record: WizardRecord): Promise<WizardRecord> {
  if (!record.recoveryBlob) throw new Error('Make a recovery code first.');
  return saveWizard(deps, { ...record, recoveryConfirmed: true });
}

/** With a folder the password is remembered in the keychain so daily backups run by themselves. */
export async function saveBackupStep(
  deps: WizardDeps,
  record: WizardRecord,
  choice: { folder: string; password: string } | null,
): Promise<WizardRecord> {
  if (!choice) return saveWizard(deps, { ...record, backup: { skipped: true } });
  await deps.native.secretSet(backupPassphraseSecret(record.storeId), choice.password);
  return saveWizard(deps, { ...record, backup: { folder: choice.folder } });
}

export type { OpenedStore } from '../../store/offline-store';
import { openOfflineSchema, type OpenedStore } from '../../store/offline-store';

export interface FinishDeps {
  native: Pick<NativeCommands, 'secretGetOrCreate' | 'dbOpen' | 'dbClose'>;
  settings: SettingsAccess;
  makeDriver: () => DesktopDriver;
  /** Reads the identity and opens the engine, which creates the engine's tables. */
  openStoreSchema: (driver: DesktopDriver) => Promise<OpenedStore>;
  now?: () => Date;
  newId?: () => string;
}

/** An `openStoreSchema` for callers without one of their own. */
export function defaultOpenStoreSchema(native: Pick<NativeCommands, 'dbClose'>) {
  return (driver: DesktopDriver): Promise<OpenedStore> => openOfflineSchema(driver, () => native.dbClose());
}

export const SETUP_NOT_FINISHED = 'Set-up is not finished yet.';

function chosenFolder(record: WizardRecord): string | null {
  return record.backup && 'folder' in record.backup && record.backup.folder ? record.backup.folder : null;
}

function backupAfterSetup(existing: BackupSettings | undefined, record: WizardRecord): BackupSettings {
  if (existing?.folder) return existing;
  const folder = chosenFolder(record);
  if (folder) return { ...BACKUP_DEFAULTS, folder, rememberPassphrase: true };
  return existing ?? { ...BACKUP_DEFAULTS };
}

/**
 * Creates the store from the answers. Running it again after a failure keeps
 * the first device id and creation time and never adds a second owner.
 */
export async function finishSetup(
  deps: FinishDeps,
  record: WizardRecord,
): Promise<{ store: OpenedStore; install: InstallRecord }> {
  const { profile, owner, recoveryBlob } = record;
  if (!profile || !owner || !recoveryBlob || !record.recoveryConfirmed) throw new Error(SETUP_NOT_FINISHED);
  const now = deps.now?.() ?? new Date();
  const newId = deps.newId ?? (() => crypto.randomUUID());
  const dbName = offlineDbName(record.storeId);
  const secretName = offlineKeySecret(record.storeId);

  const key = await deps.native.secretGetOrCreate(secretName);
  await deps.native.dbOpen(dbName, key);
  let store: OpenedStore;
  let deviceId: string;
  let createdAt: string;
  try {
    const driver = deps.makeDriver();
    await ensureAppSchema(driver);
    const meta = new AppMeta(driver);
    const install = deps.settings.get().install;
    deviceId = (await meta.get(META.deviceId)) || install?.deviceId || newId();
    createdAt = (await meta.get(META.createdAt)) || now.toISOString();
    await meta.set(META.storeId, record.storeId);
    await meta.set(META.deviceId, deviceId);
    await meta.set(META.createdAt, createdAt);
    await meta.setJson(META.storeProfile, profile);
    await meta.set(META.recoveryBlob, recoveryBlob);
    const users = new UsersRepo(driver);
    if ((await users.count()) === 0) {
      const { name, username, passwordHash } = owner;
      await users.insert({ id: newId(), name, username, role: 'owner', passwordHash, createdAt });
    }
    store = await deps.openStoreSchema(driver);
  } catch (error) {
    // Nothing may keep the half-made store open; the next try opens it afresh.
    await deps.native.dbClose().catch(() => undefined);
    throw error;
  }

  const current = deps.settings.get().install;
  const install = await patchInstall(deps.settings, {
    mode: 'offline',
    storeId: record.storeId,
    dbName,
    secretName,
    deviceId,
    store: profile,
    recoveryBlob,
    createdAt,
    setupComplete: true,
    wizard: undefined,
    recoveryIssuedAt: current?.recoveryIssuedAt ?? createdAt,
    backup: backupAfterSetup(current?.backup, record),
  });
  return { store, install };
}

export interface OwnerLookup {
  getByUsername(username: string): Promise<{ id: string; role: string } | null>;
}

/** Signs the new owner in by sign-in name once the runtime has opened the store. */
export async function signInOwnerByUsername(
  repo: OwnerLookup,
  accounts: { signIn(userId: string, password: string): Promise<SignInResult> },
  { username, password }: { username: string; password: string },
): Promise<SignInResult> {
  try {
    const user = await repo.getByUsername(username);
    if (!user || user.role !== 'owner') {
      return { ok: false, reason: 'unknown', message: 'The owner account was not found.' };
    }
    return await accounts.signIn(user.id, password);
  } catch (error) {
    const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
    return { ok: false, reason: 'unknown', message: text || 'Could not sign in.' };
  }
}

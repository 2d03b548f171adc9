// What the desktop runtime does with a recovery code while an offline store
// is open: reset a forgotten owner password, make a new code, and check from
// time to time that the owner still has it. Each operation takes what it
// needs as plain dependencies; the runtime passes its own.

import type { AccountsDriver, StoreIdentity } from '../../store/app-schema';
import type { LocalUsers } from '../local-users';
import { patchInstall, type InstallRecord, type SettingsAccess } from '../../store/settings';
import {
  blobWriter,
  isRecoveryCheckDue,
  makeRecoveryCode,
  saveRecoveryBlob,
  unwrapRecoveryCode,
  type RecoveryCode,
  type RecoveryNative,
} from './recovery-code';

export const STORE_NOT_OPEN = 'The store is not open.';

export interface RecoveryStore {
  driver: AccountsDriver;
  identity: Pick<StoreIdentity, 'recoveryBlob'>;
}

export interface RecoveryDeps {
  native: RecoveryNative;
  settings: SettingsAccess;
  /** The open store, or null while it is closed. */
  store: RecoveryStore | null;
  /** The accounts of the open store, or null while it is closed. */
  accounts: Pick<LocalUsers, 'signIn' | 'resetOwnerAfterRecovery' | 'listAll'> | null;
  /** The signed-in local user, or null. */
  user: { id: string; role: string } | null;
  now?: () => Date;
  /** Copies the stored install record into the runtime's state. */
  reloadInstall?: () => void;
}

function install(deps: Pick<RecoveryDeps, 'settings'>): InstallRecord | undefined {
  return deps.settings.get().install;
}

function now(deps: Pick<RecoveryDeps, 'now'>): Date {
  return deps.now?.() ?? new Date();
}

/** The blob of this computer's install record, else the open store's own. */
function currentBlob(deps: Pick<RecoveryDeps, 'settings' | 'store'>): string | null {
  return install(deps)?.recoveryBlob || deps.store?.identity.recoveryBlob || null;
}

/**
 * "Forgot the owner password?": the code must open this computer's own key,
 * so a code of another store never resets anyone here.
 */
export async function resetOwnerWithRecoveryCode(deps: RecoveryDeps, code: string, newPassword: string): Promise<void> {
  if (!deps.store || !deps.accounts) throw new Error(STORE_NOT_OPEN);
  const unwrapped = await unwrapRecoveryCode(
    deps.native,
    { secretName: install(deps)?.secretName, recoveryBlob: currentBlob(deps) },
    code,
  );
  if (!unwrapped.matchesKeychain) throw new Error('That code belongs to a different store.');
  const owner = (await deps.accounts.listAll()).find((user) => user.role === 'owner');
  if (!owner) throw new Error('This store has no owner account. Restore a backup instead.');
  await deps.accounts.resetOwnerAfterRecovery(owner.id, newPassword);
}

/**
 * The first half of a new code: the owner proves who they are (a wrong
 * password counts toward their lock-out) and sees the code. Nothing is
 * stored until `finishRecoveryReissue`, so cancelling keeps the old code.
 */
export async function startRecoveryReissue(deps: RecoveryDeps, ownerPassword: string): Promise<RecoveryCode> {
  if (!deps.store || !deps.accounts || !deps.user) throw new Error(STORE_NOT_OPEN);
  if (deps.user.role !== 'owner') throw new Error('Only the owner can make a new recovery code.');
  const result = await deps.accounts.signIn(deps.user.id, ownerPassword);
  if (!result.ok) throw new Error(result.message);
  return makeRecoveryCode(deps.native, install(deps));
}

/** Stores the new blob in both places; from then on only the new code opens the store. */
export async function finishRecoveryReissue(deps: RecoveryDeps, blob: string): Promise<void> {
  if (!deps.store) throw new Error(STORE_NOT_OPEN);
  const writeBlobToDatabase = blobWriter(deps.store.driver);
  await saveRecoveryBlob({ settings: deps.settings, writeBlobToDatabase, now: deps.now }, blob);
  deps.reloadInstall?.();
}

/** The dashboard asks only an owner of an offline store, and only when a check is due. */
export function recoveryCheckDue(
  mode: string,
  user: { role: string } | null,
  record: InstallRecord | null | undefined,
  at: Date | number,
): boolean {
  return mode === 'offline' && user?.role === 'owner' && isRecoveryCheckDue(record, at);
}

/** Whether a typed code opens this store; a wrong or unreadable code is just false. */
export async function checkRecoveryCode(deps: RecoveryDeps, code: string): Promise<boolean> {
  const blob = currentBlob(deps);
  if (!blob) throw new Error('This computer has no recovery information for the store.');
  let matches = false;
  try {
    const source = { secretName: install(deps)?.secretName, recoveryBlob: blob };
    matches = (await unwrapRecoveryCode(deps.native, source, code)).matchesKeychain;
  } catch {
    matches = false;
  }
  if (!matches) return false;
  await patchInstall(deps.settings, { recoveryCheckedAt: now(deps).toISOString(), recoveryCheckLaterAt: undefined });
  deps.reloadInstall?.();
  return true;
}

/** "Not now": ask again in a week. */
export async function recoveryCheckLater(deps: Pick<RecoveryDeps, 'settings' | 'now' | 'reloadInstall'>): Promise<void> {
  await patchInstall(deps.settings, { recoveryCheckLaterAt: now(deps).toISOString() });
  deps.reloadInstall?.();
}

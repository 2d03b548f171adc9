// Settling a restore that was cut short (the computer lost power, the app was
// killed) before the store is opened again. A restore sets the current file
// aside as "<dbName>.replaced", moves the restored file in, then writes the
// restored key; whichever step it died after, the keychain's key opens one of
// the two files. This finds which, keeps that one under the store's name, and
// deletes the set-aside copy only once the store's file opens as a store.

import { messageOf } from './backup-policy';
import { discardTemporary, storeIdentityWith, type RestoredIdentity, type RestoreNative } from './restore';
import { patchInstall, type InstallRecord, type SettingsAccess } from './settings';

export type RecoveryNative = Pick<
  RestoreNative,
  'dbOpen' | 'dbClose' | 'secretGet' | 'dbFileExists' | 'dbRenameFile' | 'dbDeleteReplaced'
>;

export interface RestoreRecoveryDeps {
  native: RecoveryNative;
  settings: SettingsAccess;
  /** Treats the database now open as a store (as opening the store does) and gives its identity. */
  openStoreSchema: () => Promise<{ identity: RestoredIdentity }>;
  /** 12 hexadecimal characters, for the name a failed restored file is kept under. */
  newTag?: () => string;
}

export type RecoveryOutcome = 'nothing' | 'kept-restored' | 'put-back' | 'undecided';

async function quietly(work: () => Promise<unknown>): Promise<void> {
  try {
    await work();
  } catch {
    // Best effort: the store opening that follows reports what is really wrong.
  }
}

/**
 * Cleans up after a restore that did not finish and puts the store's file and
 * key back in step. Never fails: whatever it cannot settle is left for the
 * store-problem screen, with nothing deleted.
 */
export async function settleInterruptedRestore(deps: RestoreRecoveryDeps): Promise<RecoveryOutcome> {
  const { native, settings } = deps;
  const journal = settings.get().restoring;
  if (journal) await discardTemporary(native, journal.tag);
  let outcome: RecoveryOutcome = 'nothing';
  try {
    outcome = await settleSetAside(deps, settings.get().install, journal !== undefined);
  } catch (error) {
    console.warn('Could not settle an interrupted restore:', messageOf(error));
    outcome = 'undecided';
  }
  if (journal && outcome !== 'undecided') await quietly(() => settings.save({ restoring: undefined }));
  return outcome;
}

async function settleSetAside(
  deps: RestoreRecoveryDeps,
  install: InstallRecord | undefined,
  restoreWasRunning: boolean,
): Promise<RecoveryOutcome> {
  const { native } = deps;
  const dbName = install?.dbName;
  const secretName = install?.secretName;
  if (!dbName || !secretName) return 'nothing';
  const aside = `${dbName}.replaced`;
  if (!(await native.dbFileExists(aside))) return 'nothing';
  const key = await native.secretGet(secretName);

  const current = await storeIdentityWith(deps, dbName, key);
  if (current) {
    // The restore got as far as writing its key: it is the store now. The
    // install record may not have caught up with it yet.
    if (restoreWasRunning) await adopt(deps.settings, current);
    await native.dbDeleteReplaced(aside);
    return 'kept-restored';
  }
  if (!(await storeIdentityWith(deps, aside, key))) return 'undecided';
  // The previous file still matches the key: put it back, keeping the
  // restored one for inspection.
  if (await native.dbFileExists(dbName)) {
    const tag = (deps.newTag ?? (() => crypto.randomUUID().replace(/-/g, '').slice(0, 12)))();
    await native.dbRenameFile(dbName, `${dbName}.failed-${tag}`);
  }
  await native.dbRenameFile(aside, dbName);
  return 'put-back';
}

async function adopt(settings: SettingsAccess, identity: RestoredIdentity): Promise<void> {
  await patchInstall(settings, {
    mode: 'offline',
    storeId: identity.storeId,
    deviceId: identity.deviceId,
    store: identity.profile,
    createdAt: identity.createdAt,
    recoveryBlob: identity.recoveryBlob ?? undefined,
    setupComplete: true,
    wizard: undefined,
  });
}

// The local accounts of an offline store once it is linked. The person who
// owned the offline store is the cloud account holder from then on, so no
// local account keeps the owner role (one would be a second door with owner
// rights that anyone able to give it a PIN could open). The other accounts
// stay, with their sales history, but their secrets were passwords: each needs
// a PIN before it can take the till.

import { AppMeta, type AccountsDriver } from '../store/app-schema';
import type { LocalUser } from './users-repo';

/** app_meta key: "passwords" while the accounts still hold the offline store's passwords. */
export const STAFF_SECRETS_KEY = 'staff_secrets';

/** Noted in the offline store just before it becomes linked. */
export async function markAccountsForLinking(driver: Pick<AccountsDriver, 'run' | 'all'>): Promise<void> {
  await new AppMeta(driver).set(STAFF_SECRETS_KEY, 'passwords');
}

/**
 * Run whenever a linked store's staff are read: removes local owner accounts
 * and, once after linking, clears the carried-over passwords so each person
 * gets a PIN. Staff given a PIN since are left alone.
 */
export async function settleLinkedAccounts(driver: AccountsDriver): Promise<void> {
  await driver.transaction(async (tx) => {
    await tx.run("DELETE FROM app_users WHERE role = 'owner'");
    const meta = new AppMeta(tx);
    if ((await meta.get(STAFF_SECRETS_KEY)) !== 'passwords') return;
    await tx.run("UPDATE app_users SET password_hash = '', failed_count = 0, locked_until = NULL");
    await tx.run('DELETE FROM app_meta WHERE key = ?', [STAFF_SECRETS_KEY]);
  });
}

/** A linked-store account that has no PIN yet: it cannot sign in until someone gives it one. */
export const needsPin = (user: Pick<LocalUser, 'passwordHash'>): boolean => user.passwordHash === '';

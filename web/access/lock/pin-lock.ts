// The linked-mode PIN of the account holder, kept only as a native hash in
// the settings record, and the check of the cloud password last used here.

import type { SettingsAccess } from '../../store/settings';
import { pinProblem } from '../credentials';
import { UserError, type PasswordHasher } from '../local-users';
import { AttemptLimiter, type AttemptStore } from './lock-rules';

export interface PinStore {
  settings: SettingsAccess;
  hasher: PasswordHasher;
}

export function hasPinHash(settings: SettingsAccess): boolean {
  return typeof settings.get().pinHash === 'string' && settings.get().pinHash !== '';
}

/** Refuses an easy PIN before anything is hashed or saved. */
export async function savePin({ settings, hasher }: PinStore, pin: string, userId: string | null): Promise<void> {
  const problem = pinProblem(pin);
  if (problem) throw new UserError(problem);
  const pinHash = await hasher.hash(pin);
  await settings.save({ pinHash, pinUserId: userId ?? undefined });
}

/** Without a PIN there is nothing to check against, and no lock to lift. */
export async function verifyPin({ settings, hasher }: PinStore, pin: string): Promise<boolean> {
  const hash = settings.get().pinHash;
  if (!hash) return true;
  return hasher.verify(pin, hash);
}

/** A PIN check for approving: here a missing PIN never matches. */
export async function verifyHolderPin({ settings, hasher }: PinStore, pin: string): Promise<boolean> {
  const hash = settings.get().pinHash;
  return Boolean(hash) && (await hasher.verify(pin, hash as string));
}

type WaitField = 'pinWait' | 'unlockPasswordWait';

function settingsAttempts(settings: SettingsAccess, field: WaitField): AttemptStore {
  return {
    read: () => settings.get()[field],
    write: (record) => void settings.save({ [field]: record }),
  };
}

/**
 * Wrong holder PINs, on the lock screen and elsewhere (taking the till back,
 * approving, resetting a staff PIN), share one wait kept in the settings
 * record, so neither a restart nor another screen lets the PIN be guessed
 * without limit.
 */
export function holderPinAttempts(settings: SettingsAccess, now?: () => number): AttemptLimiter {
  return new AttemptLimiter(now, undefined, settingsAttempts(settings, 'pinWait'));
}

/** The same for the cloud password checked on this computer to set a new PIN. */
export function unlockPasswordAttempts(settings: SettingsAccess, now?: () => number): AttemptLimiter {
  return new AttemptLimiter(now, undefined, settingsAttempts(settings, 'unlockPasswordWait'));
}

// Holder PIN checks run one at a time, so a burst cannot slip past the wait.
let holderChecks: Promise<unknown> = Promise.resolve();

export type HolderPinCheck = { ok: true } | { ok: false; message: string };

export function holderPinWaitText(waitMs: number): string {
  return `Too many wrong tries. Wait ${Math.ceil(waitMs / 1000)} s and try again.`;
}

/** The holder's PIN checked under the shared wait; `wrong` is the refusal text. */
export function checkHolderPin(
  store: PinStore,
  pin: string,
  wrong: string,
  attempts: AttemptLimiter = holderPinAttempts(store.settings),
): Promise<HolderPinCheck> {
  const check = holderChecks.then(() => checkHolderPinNow(store, pin, wrong, attempts));
  holderChecks = check.catch(() => undefined);
  return check;
}

async function checkHolderPinNow(store: PinStore, pin: string, wrong: string, attempts: AttemptLimiter): Promise<HolderPinCheck> {
  const wait = attempts.waitMs();
  if (wait > 0) return { ok: false, message: holderPinWaitText(wait) };
  if (await verifyHolderPin(store, pin)) {
    attempts.recordSuccess();
    return { ok: true };
  }
  attempts.recordFailure();
  return { ok: false, message: wrong };
}

export async function clearPin({ settings }: PinStore): Promise<void> {
  await settings.save({ pinHash: undefined, pinUserId: undefined });
}

/** The holder may set a new PIN offline with the password last used on this computer. */
export function hasUnlockPassword(settings: SettingsAccess, userId: string | null | undefined, inShell: boolean): boolean {
  const { unlockPasswordHash, unlockPasswordUserId } = settings.get();
  return inShell && Boolean(userId) && Boolean(unlockPasswordHash) && unlockPasswordUserId === userId;
}

export async function verifyUnlockPassword({ settings, hasher }: PinStore, password: string): Promise<boolean> {
  const hash = settings.get().unlockPasswordHash;
  return Boolean(hash) && (await hasher.verify(password, hash as string));
}

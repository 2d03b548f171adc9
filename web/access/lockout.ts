// The sign-in lock-out and the words the sign-in and lock screens use for it.
// The counts live in the users table, so a restart does not reset them.

export const FREE_ATTEMPTS = 5;
export const FIRST_LOCK_MS = 30_000;
export const LONGEST_LOCK_MS = 900_000;

/** How long n wrong secrets in a row lock the account: 30 s at the 5th, doubling, at most 15 minutes. */
export function lockoutDelay(failures: number): number {
  if (failures < FREE_ATTEMPTS) return 0;
  return Math.min(FIRST_LOCK_MS * 2 ** (failures - FREE_ATTEMPTS), LONGEST_LOCK_MS);
}

export interface LockState {
  failedCount: number;
  lockedUntil: string | null;
}

export function lockoutAfterFailure(failedCount: number, now: number): LockState {
  const next = failedCount + 1;
  const delay = lockoutDelay(next);
  return { failedCount: next, lockedUntil: delay > 0 ? new Date(now + delay).toISOString() : null };
}

export function lockRemainingMs(lockedUntil: string | null | undefined, now: number): number {
  if (!lockedUntil) return 0;
  const until = Date.parse(lockedUntil);
  if (Number.isNaN(until)) return 0;
  return Math.max(0, until - now);
}

/** "1 second", "45 seconds", "2 minutes": always rounded up, so the wait is never understated. */
export function waitText(ms: number): string {
  const seconds = Math.ceil(ms / 1000);
  if (seconds < 60) return `${seconds} ${seconds === 1 ? 'second' : 'seconds'}`;
  const minutes = Math.ceil(seconds / 60);
  return `${minutes} ${minutes === 1 ? 'minute' : 'minutes'}`;
}

/** "0:30", "14:05". */
export function countdownText(ms: number): string {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

/** What a person signs in with: a password, or in a linked store a PIN. */
export type SecretWord = 'password' | 'PIN';

export function lockedText(waitMs: number, secret: SecretWord = 'password'): string {
  return `Too many wrong ${secret}s. Wait ${waitText(waitMs)} and try again.`;
}

export function forgotPasswordHint(isOwner: boolean): string {
  return isOwner
    ? 'Forgot it? Use "Forgot the owner password?" below with your recovery code.'
    : 'Forgot it? Ask the owner to set a new password for you in Staff.';
}

export function wrongPasswordText(failedCount: number, secret: SecretWord = 'password'): string {
  const left = FREE_ATTEMPTS - failedCount;
  if (left > 0) return `Wrong ${secret}. ${left} ${left === 1 ? 'try' : 'tries'} left before a short wait.`;
  return `Wrong ${secret}. Wait ${waitText(lockoutDelay(failedCount))} before trying again.`;
}

// The rules behind backups, kept pure so the manager, the scheduler, the close
// handler and the screens all answer the same questions the same way: which
// settings apply, when a backup is due, which old files go, and how loudly to
// warn about a store that has not been backed up.

import type { BackupWarning } from '../frame/contracts/desktop';
import type { BackupSettings, InstallRecord } from './settings';

export { messageOf } from '../frame/contracts/desktop';
export type { BackupWarning } from '../frame/contracts/desktop';

export const BACKUP_INTERVAL_MS = 24 * 60 * 60 * 1000;
export const BACKUP_WARNING_DAYS = 7;
export const BACKUP_PASSWORD_MIN = 8;
export const BACKUP_KEEP_MIN = 1;
export const BACKUP_KEEP_MAX = 60;
export const BACKUP_KEEP_DEFAULT = 7;
export const SCHEDULER_TICK_MS = 15 * 60 * 1000;
export const RETRY_AFTER_FAILURE_MS = 60 * 60 * 1000;
export const CLOSE_BACKUP_AGE_MS = 60 * 60 * 1000;
export const CLOSE_BACKUP_WAIT_MS = 25_000;

const DAY_MS = 24 * 60 * 60 * 1000;

/** Settings with every field filled in; folder stays absent until chosen. */
export type FullBackupSettings = Required<Omit<BackupSettings, 'folder'>> & Pick<BackupSettings, 'folder'>;

export const BACKUP_DEFAULTS: Readonly<FullBackupSettings> = Object.freeze({
  auto: true,
  onClose: true,
  keep: BACKUP_KEEP_DEFAULT,
  rememberPassphrase: false,
});

/** The defaults with whatever the install record stores laid over them. */
export function backupSettings(install: InstallRecord | null | undefined): FullBackupSettings {
  const stored = install?.backup ?? {};
  const merged: FullBackupSettings = { ...BACKUP_DEFAULTS };
  for (const [key, value] of Object.entries(stored)) {
    if (value !== undefined) (merged as unknown as Record<string, unknown>)[key] = value;
  }
  return merged;
}

/** The keychain entry of the remembered backup password. */
export function backupPassphraseSecret(storeId: string): string {
  return `backup-passphrase-${storeId}`;
}

export function clampBackupKeep(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return BACKUP_KEEP_DEFAULT;
  return Math.min(BACKUP_KEEP_MAX, Math.max(BACKUP_KEEP_MIN, Math.floor(value)));
}

export function backupPasswordProblem(password: string, confirm?: string): string | null {
  if (password.length < BACKUP_PASSWORD_MIN) return 'Use at least 8 characters for the backup password.';
  if (confirm !== undefined && confirm !== password) return 'The two backup passwords do not match.';
  return null;
}

type TimeInput = string | number | Date | null | undefined;

/** Milliseconds since the epoch, or null for anything that is not a date. */
export function timeOf(value: TimeInput): number | null {
  if (value === null || value === undefined || value === '') return null;
  const ms = value instanceof Date ? value.getTime() : typeof value === 'number' ? value : Date.parse(value);
  return Number.isFinite(ms) ? ms : null;
}

/**
 * A last success stamped later than now only happens after the clock was
 * moved back; counting it as due lets one backup run and restamp it, instead
 * of going without backups until the clock catches up.
 */
export function isBackupDue(lastSuccess: TimeInput, now: TimeInput, interval = BACKUP_INTERVAL_MS): boolean {
  const last = timeOf(lastSuccess);
  const current = timeOf(now) ?? Date.now();
  if (last === null) return true;
  if (last > current) return true;
  return current - last >= interval;
}

export function backupOnCloseDue(lastSuccess: TimeInput, now: TimeInput): boolean {
  return isBackupDue(lastSuccess, now, CLOSE_BACKUP_AGE_MS);
}

export interface BackupListItem {
  path: string;
  createdAt: string;
  bytes: number;
}

/** The items beyond the newest `keep`; an item without a readable date counts as the oldest. */
export function backupsToPrune<T extends { createdAt?: string | null }>(list: readonly T[], keep: unknown): T[] {
  const rank = (item: T) => timeOf(item.createdAt) ?? -Infinity;
  const newestFirst = [...list].sort((a, b) => {
    const ra = rank(a);
    const rb = rank(b);
    return ra === rb ? 0 : ra > rb ? -1 : 1;
  });
  return newestFirst.slice(clampBackupKeep(keep));
}

export interface BackupStatusInput {
  lastSuccessAt?: TimeInput;
  createdAt?: TimeInput;
  now: TimeInput;
  lastFailure?: { at?: TimeInput; error?: string | null } | null;
}

const NEVER_URGENT_TEXT =
  'No backup has been made yet. Your sales are only on this computer, and if it is lost or breaks nobody can bring them back, not even Kavra support. Back up now.';
const NUDGE_TEXT =
  'No backup yet. Your sales are only on this computer. Set up a backup now: it takes a minute, and a stolen or broken computer will not take your records with it.';

export function backupStatus(input: BackupStatusInput): BackupWarning {
  const now = timeOf(input.now) ?? Date.now();
  const success = timeOf(input.lastSuccessAt);
  const base = success ?? timeOf(input.createdAt);
  const days = base === null ? null : Math.max(0, Math.floor((now - base) / DAY_MS));
  const never = success === null;
  const failureAt = timeOf(input.lastFailure?.at);
  const failed = failureAt !== null && (success === null || failureAt > success);

  if (failed) {
    const error = input.lastFailure?.error;
    const detail = error ? ` (${error})` : '';
    const text = `The last backup did not work${detail}. Check the backup folder or USB drive, then press Back up now.`;
    return { warn: true, level: 'urgent', days, never, failed: true, text };
  }
  if (base !== null && now - base > BACKUP_WARNING_DAYS * DAY_MS) {
    const text = never
      ? NEVER_URGENT_TEXT
      : `Your last backup was ${days} days ago. Back up now so a lost or broken computer does not lose your sales.`;
    return { warn: true, level: 'urgent', days, never, failed: false, text };
  }
  if (never) return { warn: true, level: 'nudge', days, never, failed: false, text: NUDGE_TEXT };
  return { warn: false, level: 'none', days, never, failed: false, text: '' };
}

/** The warning of an install record at a given time. */
export function backupWarningFor(install: InstallRecord | null | undefined, now: TimeInput): BackupWarning {
  const last = install?.lastBackup;
  return backupStatus({
    lastSuccessAt: install?.lastSuccessfulBackupAt,
    createdAt: install?.createdAt,
    now,
    lastFailure: last && !last.ok ? { at: last.at, error: last.error } : null,
  });
}

export function backupShortLabel(warning: BackupWarning): string {
  if (warning.failed) return 'Last backup failed';
  if (warning.never) return 'No backup yet';
  return `Last backup ${warning.days ?? 0} days ago`;
}

const FOLDER_PROBLEMS = ['not found', 'no such file', 'cannot create', 'permission', 'access is denied', 'read-only'];

export function backupErrorText(message: string): string {
  const lower = message.toLowerCase();
  if (lower.includes('passphrase is empty')) return 'Enter the backup password.';
  if (FOLDER_PROBLEMS.some((p) => lower.includes(p))) {
    return `The backup folder cannot be used (${message}). Choose another folder.`;
  }
  if (lower.includes('no space') || lower.includes('disk full')) {
    return 'The disk is full. Free some space or choose another folder.';
  }
  return message;
}

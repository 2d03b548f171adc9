// The owner's recovery code: the store key wrapped under a code that exists
// only on paper and on the screen. The native side wraps and unwraps; this
// module holds the page's rules around it. The code itself is never stored:
// only the blob is kept (in the install record and in app_meta).

import type { NativeCommands } from '../../frame/native';
import { AppMeta, META, type AccountsDriver } from '../../store/app-schema';
import { patchInstall, type InstallRecord, type SettingsAccess } from '../../store/settings';

export const DAY_MS = 86_400_000;
/** A check falls due this long after the latest issue, check or creation. */
export const RECOVERY_CHECK_DAYS = 30;
/** "Not now" puts the check off this long. */
export const RECOVERY_LATER_DAYS = 7;

export type RecoveryNative = Pick<NativeCommands, 'secretGet' | 'recoveryWrap' | 'recoveryUnwrap'>;

export interface RecoveryCode {
  code: string;
  blob: string;
}

/** The groups of a typed or shown code: trimmed, upper-cased, split on blanks and hyphens. */
export function recoveryCodeGroups(code: string): string[] {
  return code
    .trim()
    .toUpperCase()
    .split(/[\s-]+/)
    .filter((part) => part.length > 0);
}

export interface UnwrapSource {
  secretName?: string | null;
  recoveryBlob?: string | null;
}

/**
 * The store key behind a code, and whether it is the key this computer keeps.
 * A wrong code rejects with the native text; a keychain that cannot be read
 * counts as holding no key.
 */
export async function unwrapRecoveryCode(
  native: Pick<RecoveryNative, 'secretGet' | 'recoveryUnwrap'>,
  { secretName, recoveryBlob }: UnwrapSource,
  code: string,
): Promise<{ key: string; matchesKeychain: boolean }> {
  if (!recoveryBlob) throw new Error('This store has no recovery information.');
  const key = await native.recoveryUnwrap(code, recoveryBlob);
  let current: string | null = null;
  if (secretName) {
    try {
      current = await native.secretGet(secretName);
    } catch {
      current = null;
    }
  }
  return { key, matchesKeychain: current !== null && sameKey(current, key) };
}

// The native side answers in lower case; a key typed into the keychain by
// hand may not be.
function sameKey(a: string, b: string): boolean {
  return a.toLowerCase() === b.toLowerCase();
}

/**
 * A new code for the key this computer keeps, checked once before it is
 * shown: a code that does not open its own blob must never reach the owner.
 */
export async function makeRecoveryCode(
  native: RecoveryNative,
  install: Pick<InstallRecord, 'secretName'> | null | undefined,
): Promise<RecoveryCode> {
  if (!install?.secretName) throw new Error('This store is not set up on this computer.');
  const key = await native.secretGet(install.secretName);
  if (!key) {
    throw new Error(
      'This computer does not have the key to this store, so a new code cannot be made. Restore a backup instead.',
    );
  }
  const made = await native.recoveryWrap(key);
  let back: string | null = null;
  try {
    back = await native.recoveryUnwrap(made.code, made.blob);
  } catch {
    back = null;
  }
  if (back === null || !sameKey(back, key)) throw new Error('The new recovery code could not be checked. Try again.');
  return { code: made.code, blob: made.blob };
}

export interface SaveBlobDeps {
  settings: SettingsAccess;
  writeBlobToDatabase: (blob: string) => Promise<void>;
  now?: () => Date;
}

/** The database first: a blob in the install record alone would not travel with a backup. */
export async function saveRecoveryBlob(deps: SaveBlobDeps, blob: string): Promise<InstallRecord> {
  await deps.writeBlobToDatabase(blob);
  const now = deps.now?.() ?? new Date();
  return patchInstall(deps.settings, { recoveryBlob: blob, recoveryIssuedAt: now.toISOString() });
}

/** Writes a blob into the app_meta of an open store. */
export function blobWriter(driver: Pick<AccountsDriver, 'run' | 'all'>): (blob: string) => Promise<void> {
  return (blob) => new AppMeta(driver).set(META.recoveryBlob, blob);
}

function timeOf(value: unknown): number | null {
  if (typeof value !== 'string' || value === '') return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : null;
}

const EN_GB_DATE = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });

/** "9 Mar 2026": the day of an ISO time as the owner reads it. */
export function enGbDate(at: Date): string {
  return EN_GB_DATE.format(at);
}

/** When the current code was made (or the store, for a code of the set-up), or null. */
export function recoveryIssuedDate(install: InstallRecord | null | undefined): string | null {
  const value = install?.recoveryIssuedAt ?? install?.createdAt;
  const ms = timeOf(value);
  return ms === null ? null : enGbDate(new Date(ms));
}

type CheckFields = Pick<
  InstallRecord,
  'recoveryBlob' | 'recoveryCheckedAt' | 'recoveryIssuedAt' | 'recoveryCheckLaterAt' | 'createdAt'
>;

/** Whether to ask the owner again whether the code is still at hand. */
export function isRecoveryCheckDue(install: CheckFields | null | undefined, now: Date | number): boolean {
  if (!install?.recoveryBlob) return false;
  const at = typeof now === 'number' ? now : now.getTime();
  const times = [install.recoveryCheckedAt, install.recoveryIssuedAt, install.createdAt]
    .map(timeOf)
    .filter((t): t is number => t !== null);
  if (times.length === 0) return false;
  if (at - Math.max(...times) < RECOVERY_CHECK_DAYS * DAY_MS) return false;
  const later = timeOf(install.recoveryCheckLaterAt);
  return later === null || at - later >= RECOVERY_LATER_DAYS * DAY_MS;
}

export interface CheckGroups {
  indices: [number, number];
}

/** Two different groups of the code for the owner to type back, in ascending order. */
export function pickRecoveryCheckGroups(code: string, random: () => number = Math.random): CheckGroups {
  const n = recoveryCodeGroups(code).length;
  if (n < 2) throw new Error('The recovery code is too short to check.');
  const first = Math.min(n - 1, Math.floor(random() * n));
  let second = Math.min(n - 2, Math.floor(random() * (n - 1)));
  if (second >= first) second += 1;
  return { indices: first < second ? [first, second] : [second, first] };
}

function bare(text: string): string {
  return text.toUpperCase().replace(/[^0-9A-Z]/g, '');
}

/** Both typed groups equal the code's groups, ignoring case, blanks and hyphens. */
export function checkRecoveryGroups(code: string, { indices }: CheckGroups, typed: readonly [string, string]): boolean {
  const groups = recoveryCodeGroups(code);
  return indices.every((index, i) => {
    const group = groups[index];
    return group !== undefined && bare(typed[i] ?? '') === bare(group);
  });
}

const ORDINALS = ['first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth'];

/** The ordinal word of a zero-based group index. */
export function groupOrdinal(index: number): string {
  return ORDINALS[index] ?? `${index + 1}th`;
}

/** The code laid out four groups to a line, each group but the last followed by "-". */
export function recoveryCodeLines(code: string): string[] {
  const groups = recoveryCodeGroups(code);
  const lines: string[] = [];
  for (let i = 0; i < groups.length; i += 4) {
    lines.push(
      groups
        .slice(i, i + 4)
        .map((group, j) => (i + j < groups.length - 1 ? `${group}-` : group))
        .join(''),
    );
  }
  return lines;
}

/** The text of the saved file, lines ended by CR LF. */
export function recoveryFileText(storeName: string, code: string): string {
  const lines = [
    `Kavra recovery code for ${storeName.trim() ? storeName : 'your store'}`,
    '',
    code,
    '',
    'Keep this safe. Anyone with this code can open your store.',
  ];
  return lines.map((line) => `${line}\r\n`).join('');
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

/** The printed sheet: a whole HTML document, every outside value escaped. */
export function recoveryPrintPage(storeName: string, code: string, today: Date = new Date()): string {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Kavra recovery code</title>
<style>
body { font-family: system-ui, sans-serif; padding: 2rem; max-width: 36rem; margin: 0 auto; }
.code { font-size: 1.5rem; letter-spacing: .08em; word-spacing: .5rem; padding: 1rem; border: 2px solid #000; border-radius: .5rem; font-family: monospace; }
</style>
</head>
<body>
<h1>Kavra recovery code</h1>
<p>Store: <b>${escapeHtml(storeName)}</b></p>
<p class="code">${escapeHtml(code)}</p>
<p>Keep this page somewhere safe, away from the computer. If the owner password is forgotten, this code opens the store again. Anyone who has it can do the same, so do not share it.</p>
<p>Printed ${escapeHtml(enGbDate(today))}</p>
</body>
</html>
`;
}

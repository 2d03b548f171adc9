import { describe, expect, it } from 'vitest';
import {
  backupErrorText,
  backupOnCloseDue,
  backupPasswordProblem,
  backupSettings,
  backupShortLabel,
  backupStatus,
  backupsToPrune,
  backupWarningFor,
  clampBackupKeep,
  isBackupDue,
  messageOf,
} from './backup-policy';

const NOW = Date.parse('2026-03-09T10:00:00.000Z');
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const iso = (ms: number) => new Date(ms).toISOString();
const ago = (ms: number) => iso(NOW - ms);

describe('backup settings', () => {
  it('lays stored fields over the defaults, ignoring fields stored as undefined', () => {
    expect(backupSettings(undefined)).toEqual({ auto: true, onClose: true, keep: 7, rememberPassphrase: false });
    expect(
      backupSettings({ mode: 'offline', backup: { onClose: false, keep: 3, folder: '/media/usb', auto: undefined } }),
    ).toEqual({ auto: true, onClose: false, keep: 3, rememberPassphrase: false, folder: '/media/usb' });
  });

  it.each([
    ['a text that is no number', 'abc', 7],
    ['zero', 0, 1],
    ['a fraction', 2.9, 2],
    ['too many', 100, 60],
    ['negative', -5, 1],
    ['infinity', Infinity, 7],
    ['NaN', NaN, 7],
  ])('clampBackupKeep of %s', (_, value, expected) => {
    expect(clampBackupKeep(value)).toBe(expected);
  });

  it.each([
    ['seven characters', '1234567', undefined, 'Use at least 8 characters for the backup password.'],
    ['eight characters', '12345678', undefined, null],
    ['a different confirmation', '12345678', '12345679', 'The two backup passwords do not match.'],
    ['a matching confirmation', '12345678', '12345678', null],
    ['short and different', 'short', 'other', 'Use at least 8 characters for the backup password.'],
  ])('backupPasswordProblem with %s', (_, password, confirm, expected) => {
    expect(backupPasswordProblem(password, confirm)).toBe(expected);
  });
});

describe('when a backup is due', () => {
  it.each([
    ['never backed up', undefined, true],
    ['an unreadable date', 'yesterday', true],
    ['23 hours ago', ago(23 * HOUR), false],
    ['exactly 24 hours ago', ago(DAY), true],
    ['two days ago', ago(2 * DAY), true],
    // Only after the clock was moved back; one backup restamps it.
    ['stamped in the future', iso(NOW + DAY), true],
  ])('daily: %s', (_, last, due) => {
    expect(isBackupDue(last, NOW)).toBe(due);
  });

  it.each([
    ['20 minutes ago', ago(20 * 60_000), false],
    ['59 minutes ago', ago(59 * 60_000), false],
    ['60 minutes ago', ago(60 * 60_000), true],
    ['never', null, true],
  ])('on close: %s', (_, last, due) => {
    expect(backupOnCloseDue(last, NOW)).toBe(due);
  });
});

describe('backupsToPrune', () => {
  const item = (n: number, createdAt: string) => ({ path: `/b/kavra-backup-${n}.kvb`, createdAt, bytes: 1 });

  it('keeps the newest `keep` whatever order the list comes in and drops the rest, undated first', () => {
    const dated = Array.from({ length: 9 }, (_, i) => item(i, ago((i + 1) * DAY)));
    const undated = item(99, 'not a date');
    const shuffled = [dated[4], undated, dated[0], dated[8], dated[2], dated[6], dated[1], dated[7], dated[3], dated[5]];
    const pruned = backupsToPrune(shuffled, 7);
    expect(pruned.map((p) => p.path)).toEqual([dated[7].path, dated[8].path, undated.path]);
  });

  it('clamps keep the same way as the settings', () => {
    const list = [item(1, ago(DAY)), item(2, ago(2 * DAY))];
    expect(backupsToPrune(list, 0)).toEqual([list[1]]);
    expect(backupsToPrune(list, 'x')).toEqual([]);
  });
});

describe('backup warning', () => {
  const FAILURE_TEXT = (detail: string) =>
    `The last backup did not work${detail}. Check the backup folder or USB drive, then press Back up now.`;
  const NEVER_URGENT =
    'No backup has been made yet. Your sales are only on this computer, and if it is lost or breaks nobody can bring them back, not even Kavra support. Back up now.';
  const NUDGE =
    'No backup yet. Your sales are only on this computer. Set up a backup now: it takes a minute, and a stolen or broken computer will not take your records with it.';

  it.each([
    {
      name: 'store made 3 days ago, never backed up',
      input: { createdAt: ago(3 * DAY) },
      want: { warn: true, level: 'nudge', days: 3, never: true, failed: false, text: NUDGE },
    },
    {
      name: 'store made 8 days ago, never backed up',
      input: { createdAt: ago(8 * DAY) },
      want: { warn: true, level: 'urgent', days: 8, never: true, failed: false, text: NEVER_URGENT },
    },
    {
      name: 'exactly 7 days is not yet urgent',
      input: { lastSuccessAt: ago(7 * DAY) },
      want: { warn: false, level: 'none', days: 7, never: false, failed: false, text: '' },
    },
    {
      name: 'last backup 9 days ago',
      input: { lastSuccessAt: ago(9 * DAY + HOUR), createdAt: ago(90 * DAY) },
      want: {
        warn: true,
        level: 'urgent',
        days: 9,
        never: false,
        failed: false,
        text: 'Your last backup was 9 days ago. Back up now so a lost or broken computer does not lose your sales.',
      },
    },
    {
      name: 'a failure after a good backup an hour old',
      input: { lastSuccessAt: ago(HOUR), lastFailure: { at: ago(10 * 60_000), error: 'No space left on device' } },
      want: { warn: true, level: 'urgent', days: 0, never: false, failed: true, text: FAILURE_TEXT(' (No space left on device)') },
    },
    {
      name: 'a failure without a text and no good backup',
      input: { createdAt: ago(DAY), lastFailure: { at: ago(HOUR), error: '' } },
      want: { warn: true, level: 'urgent', days: 1, never: true, failed: true, text: FAILURE_TEXT('') },
    },
    {
      name: 'a failure older than the last good backup',
      input: { lastSuccessAt: ago(HOUR), lastFailure: { at: ago(2 * HOUR), error: 'x' } },
      want: { warn: false, level: 'none', days: 0, never: false, failed: false, text: '' },
    },
    {
      name: 'nothing known at all',
      input: {},
      want: { warn: true, level: 'nudge', days: null, never: true, failed: false, text: NUDGE },
    },
    {
      name: 'a last backup stamped in the future counts 0 days',
      input: { lastSuccessAt: iso(NOW + 2 * DAY) },
      want: { warn: false, level: 'none', days: 0, never: false, failed: false, text: '' },
    },
  ])('$name', ({ input, want }) => {
    expect(backupStatus({ ...input, now: NOW })).toEqual(want);
  });

  it('reads the install record: a failed lastBackup counts as the last failure', () => {
    const warning = backupWarningFor(
      {
        mode: 'offline',
        createdAt: ago(30 * DAY),
        lastSuccessfulBackupAt: ago(2 * DAY),
        lastBackup: { at: ago(HOUR), ok: false, error: 'gone' },
      },
      NOW,
    );
    expect(warning).toMatchObject({ level: 'urgent', failed: true, days: 2, text: FAILURE_TEXT(' (gone)') });
    expect(
      backupWarningFor({ mode: 'offline', lastSuccessfulBackupAt: ago(HOUR), lastBackup: { at: ago(HOUR), ok: true, path: 'p' } }, NOW),
    ).toMatchObject({ warn: false, level: 'none' });
  });

  it.each([
    [{ failed: true, never: true, days: 3 }, 'Last backup failed'],
    [{ failed: false, never: true, days: 3 }, 'No backup yet'],
    [{ failed: false, never: false, days: 4 }, 'Last backup 4 days ago'],
  ])('short label %#', (fields, label) => {
    expect(backupShortLabel({ warn: true, level: 'urgent', text: '', ...fields })).toBe(label);
  });
});

describe('backupErrorText', () => {
  const folder = (m: string) => `The backup folder cannot be used (${m}). Choose another folder.`;
  it.each([
    ['Backup passphrase is empty', 'Enter the backup password.'],
    ['Cannot create /media/usb/x: No such file or directory', folder('Cannot create /media/usb/x: No such file or directory')],
    ['Folder not found', folder('Folder not found')],
    ['open: Permission denied', folder('open: Permission denied')],
    ['Access is denied.', folder('Access is denied.')],
    ['Read-only file system', folder('Read-only file system')],
    ['write: No space left on device', 'The disk is full. Free some space or choose another folder.'],
    ['Disk full', 'The disk is full. Free some space or choose another folder.'],
    ['Enter the backup password.', 'Enter the backup password.'],
    ['Something else', 'Something else'],
  ])('%s', (message, text) => {
    expect(backupErrorText(message)).toBe(text);
  });

  it('messageOf turns any failure into text', () => {
    expect(messageOf('plain')).toBe('plain');
    expect(messageOf(new Error('boom'))).toBe('boom');
    expect(messageOf({ message: 'shaped' })).toBe('shaped');
    expect(messageOf(42)).toBe('42');
  });
});

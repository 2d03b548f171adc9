import { describe, expect, it, vi } from 'vitest';
import { MemorySettings } from '../../store/memory-settings';
import type { InstallRecord } from '../../store/settings';
import {
  checkRecoveryGroups,
  groupOrdinal,
  isRecoveryCheckDue,
  makeRecoveryCode,
  pickRecoveryCheckGroups,
  recoveryCodeGroups,
  recoveryCodeLines,
  recoveryFileText,
  recoveryIssuedDate,
  recoveryPrintPage,
  unwrapRecoveryCode,
} from './recovery-code';
import { checkRecoveryCode, recoveryCheckDue, recoveryCheckLater, resetOwnerWithRecoveryCode, type RecoveryDeps } from './recovery-ops';

const CODE = '0A1B-2C3D-4E5F-6G7H-8J9K-MNPQ-RSTV-WXYZ';
const DAY = 86_400_000;
const CREATED = '2026-03-01T09:00:00.000Z';
const at = (days: number) => Date.parse(CREATED) + days * DAY;
const iso = (days: number) => new Date(at(days)).toISOString();

describe('isRecoveryCheckDue', () => {
  const base: Partial<InstallRecord> = { recoveryBlob: 'blob', createdAt: CREATED };
  it.each([
    ['29 days after creation', base, 29, false],
    ['30 days after creation', base, 30, true],
    ['no blob at all', { createdAt: CREATED }, 90, false],
    ['no readable date', { recoveryBlob: 'blob', createdAt: 'soon' }, 90, false],
    ['a code reissued 10 days ago', { ...base, recoveryIssuedAt: iso(40) }, 50, false],
    ['a check 29 days ago', { ...base, recoveryCheckedAt: iso(31) }, 60, false],
    ['a check 30 days ago', { ...base, recoveryCheckedAt: iso(31) }, 61, true],
    ['put off 6 days ago', { ...base, recoveryCheckLaterAt: iso(30) }, 36, false],
    ['put off 7 days ago', { ...base, recoveryCheckLaterAt: iso(30) }, 37, true],
    ['an unreadable put-off time', { ...base, recoveryCheckLaterAt: 'x' }, 30, true],
  ])('%s → %s', (_, install, day, due) => {
    expect(isRecoveryCheckDue(install as InstallRecord, at(day))).toBe(due);
  });

  it.each([
    ['offline', 'owner', true],
    ['offline', 'manager', false],
    ['linked', 'owner', false],
  ])('asks in %s mode of a %s: %s', (mode, role, asked) => {
    expect(recoveryCheckDue(mode, { role }, { mode: 'offline', ...base } as InstallRecord, at(30))).toBe(asked);
  });
});

describe('recovery code groups', () => {
  it('splits on blanks and hyphens, upper-cased', () => {
    expect(recoveryCodeGroups('  0a1b - 2c3d\t4e5f--6g7h ')).toEqual(['0A1B', '2C3D', '4E5F', '6G7H']);
    expect(recoveryCodeGroups('')).toEqual([]);
  });

  it('lays out four groups to a line with no hyphen after the last', () => {
    expect(recoveryCodeLines(CODE)).toEqual(['0A1B-2C3D-4E5F-6G7H-', '8J9K-MNPQ-RSTV-WXYZ']);
    expect(recoveryCodeLines('AAAA-BBBB')).toEqual(['AAAA-BBBB']);
  });

  it.each([
    [0, 'first'],
    [7, 'eighth'],
    [8, '9th'],
  ])('names group %i the %s', (index, word) => {
    expect(groupOrdinal(index)).toBe(word);
  });
});

describe('pickRecoveryCheckGroups', () => {
  const sequence = (...values: number[]) => {
    let i = 0;
    return () => values[i++ % values.length];
  };
  it.each([
    [[0, 0], [0, 1]],
    [[0.99, 0.99], [6, 7]],
    [[0.5, 0.5], [3, 4]],
    [[0.9, 0.1], [0, 7]],
    // A source that gives 1 itself must still name two groups of the code.
    [[1, 1], [6, 7]],
  ])('random %j picks %j of eight groups', (values, indices) => {
    expect(pickRecoveryCheckGroups(CODE, sequence(...values)).indices).toEqual(indices);
  });

  it('always picks two different groups in ascending order', () => {
    for (let i = 0; i < 200; i += 1) {
      const [a, b] = pickRecoveryCheckGroups(CODE).indices;
      expect(a).toBeLessThan(b);
      expect(b).toBeLessThan(8);
    }
  });

  it('asks both groups of a two-group code and refuses a one-group code', () => {
    expect(pickRecoveryCheckGroups('ABCD-EFGH', Math.random).indices).toEqual([0, 1]);
    expect(() => pickRecoveryCheckGroups('ABCD')).toThrow('The recovery code is too short to check.');
  });
});

describe('checkRecoveryGroups', () => {
  const pick = { indices: [1, 6] as [number, number] };
  it.each([
    [['2C3D', 'RSTV'], true],
    [['2c3d', ' r-s t v '], true],
    [['2C3D', 'RSTW'], false],
    [['RSTV', '2C3D'], false],
    [['', ''], false],
  ] as const)('typed %j → %s', (typed, right) => {
    expect(checkRecoveryGroups(CODE, pick, typed)).toBe(right);
  });
});

describe('files and the printed sheet', () => {
  it('writes the saved file with CR LF line ends and a fallback name', () => {
    expect(recoveryFileText('', 'AAAA-BBBB')).toBe(
      'Kavra recovery code for your store\r\n\r\nAAAA-BBBB\r\n\r\nKeep this safe. Anyone with this code can open your store.\r\n',
    );
  });

  it('escapes the store name on the printed sheet', () => {
    const page = recoveryPrintPage(`<img src=x onerror="alert('1')">&`, CODE, new Date('2026-03-09T12:00:00Z'));
    expect(page).not.toContain('<img');
    expect(page).toContain('&lt;img src=x onerror=&quot;alert(&#39;1&#39;)&quot;&gt;&amp;');
    expect(page).toContain('Printed 9 Mar 2026');
    expect(page).toContain(CODE);
  });

  it.each([
    [{ recoveryIssuedAt: '2026-03-09T10:00:00Z', createdAt: CREATED }, '9 Mar 2026'],
    [{ createdAt: CREATED }, '1 Mar 2026'],
    [{ createdAt: 'not a date' }, null],
    [{}, null],
  ])('dates the code of %j as %s', (install, text) => {
    expect(recoveryIssuedDate({ mode: 'offline', ...install })).toBe(text);
  });
});

function fakeNative(keychain: Record<string, string>, blobs: Record<string, string>) {
  return {
    secretGet: vi.fn(async (name: string) => keychain[name] ?? null),
    recoveryWrap: vi.fn(async (key: string) => ({ code: 'AAAA-BBBB', blob: `blob:${key}` })),
    recoveryUnwrap: vi.fn(async (code: string, blob: string) => {
      const key = blobs[`${code}|${blob}`];
      if (!key) throw 'Wrong recovery code';
      return key;
    }),
  };
}

describe('unwrapRecoveryCode and makeRecoveryCode', () => {
  const KEY = 'ab'.repeat(32);

  it('reports whether the code opens the key this computer keeps', async () => {
    const native = fakeNative({ 'db-offline-1': KEY.toUpperCase() }, { 'C|B': KEY, 'D|B': 'cd'.repeat(32) });
    expect(await unwrapRecoveryCode(native, { secretName: 'db-offline-1', recoveryBlob: 'B' }, 'C')).toEqual({ key: KEY, matchesKeychain: true });
    expect((await unwrapRecoveryCode(native, { secretName: 'db-offline-1', recoveryBlob: 'B' }, 'D')).matchesKeychain).toBe(false);
    expect((await unwrapRecoveryCode(native, { recoveryBlob: 'B' }, 'C')).matchesKeychain).toBe(false);
    await expect(unwrapRecoveryCode(native, { secretName: 'x' }, 'C')).rejects.toThrow('This store has no recovery information.');
    await expect(unwrapRecoveryCode(native, { recoveryBlob: 'B' }, 'nope')).rejects.toBe('Wrong recovery code');
  });

  it('counts a keychain that cannot be read as holding no key', async () => {
    const native = fakeNative({}, { 'C|B': KEY });
    native.secretGet.mockRejectedValueOnce('Keychain is locked');
    expect((await unwrapRecoveryCode(native, { secretName: 'db-offline-1', recoveryBlob: 'B' }, 'C')).matchesKeychain).toBe(false);
  });

  it.each([
    ['no secret name', {}, {}, 'This store is not set up on this computer.'],
    ['no key here', { secretName: 's' }, {}, 'This computer does not have the key to this store, so a new code cannot be made. Restore a backup instead.'],
    ['a code that does not open its own blob', { secretName: 's' }, { s: KEY }, 'The new recovery code could not be checked. Try again.'],
  ])('refuses to make a code with %s', async (_, install, keychain, message) => {
    const native = fakeNative(keychain, {});
    await expect(makeRecoveryCode(native, install as Partial<InstallRecord>)).rejects.toThrow(message);
  });
});

const memorySettings = (install: InstallRecord) => new MemorySettings({ install });

describe('checking the code and putting it off', () => {
  const KEY = 'ab'.repeat(32);
  const install: InstallRecord = { mode: 'offline', secretName: 's', recoveryBlob: 'B', recoveryCheckLaterAt: iso(31) };

  function deps(record = install) {
    const settings = memorySettings(record);
    const reloadInstall = vi.fn();
    const native = fakeNative({ s: KEY }, { 'RIGHT|B': KEY, 'OTHER|B': 'cd'.repeat(32) });
    const d = { native, settings, store: null, accounts: null, user: null, now: () => new Date(at(40)), reloadInstall } as RecoveryDeps;
    return { d, settings, reloadInstall };
  }

  it('records a right code and clears the put-off time', async () => {
    const { d, settings, reloadInstall } = deps();
    expect(await checkRecoveryCode(d, 'RIGHT')).toBe(true);
    expect(settings.record.install).toEqual({ mode: 'offline', secretName: 's', recoveryBlob: 'B', recoveryCheckedAt: iso(40) });
    expect(reloadInstall).toHaveBeenCalled();
  });

  it.each(['OTHER', 'garbled'])('answers false for %s and changes nothing', async (code) => {
    const { d, settings } = deps();
    expect(await checkRecoveryCode(d, code)).toBe(false);
    expect(settings.record.install).toEqual(install);
  });

  it('fails when this computer has no blob to check against', async () => {
    const { d } = deps({ mode: 'offline', secretName: 's' });
    await expect(checkRecoveryCode(d, 'RIGHT')).rejects.toThrow('This computer has no recovery information for the store.');
  });

  it('puts the check off from now', async () => {
    const { d, settings, reloadInstall } = deps();
    await recoveryCheckLater(d);
    expect(settings.record.install?.recoveryCheckLaterAt).toBe(iso(40));
    expect(reloadInstall).toHaveBeenCalled();
  });

  it('refuses an owner reset while the store is closed', async () => {
    const { d } = deps();
    await expect(resetOwnerWithRecoveryCode(d, 'RIGHT', 'new-pass-1')).rejects.toThrow('The store is not open.');
  });
});

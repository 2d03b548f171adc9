import { describe, expect, it, vi } from 'vitest';
import { MemorySettings } from '../../store/memory-settings';
import type { AppSettings } from '../../store/settings';
import {
  confirmWizardRecoveryCode,
  loadWizard,
  rewindWizard,
  saveBackupStep,
  signInOwnerByUsername,
  stepLabel,
  wizardStep,
  type WizardDeps,
  type WizardRecord,
} from './wizard';

const PROFILE = { name: 'Ada Foods', address: '', phone: '08031234567', currency: 'NGN' as const };
const OWNER = { name: 'Ada Obi', username: 'ada', passwordHash: '$argon2id$stub' };
const FULL: WizardRecord = {
  storeId: '0123456789abcdef',
  profile: PROFILE,
  owner: OWNER,
  recoveryBlob: 'blob',
  recoveryConfirmed: true,
  backup: { folder: '/media/usb' },
};

const memorySettings = (initial: AppSettings = {}) => new MemorySettings(initial);

describe('wizardStep', () => {
  const without = (...keys: (keyof WizardRecord)[]) => {
    const record = { ...FULL };
    for (const key of keys) delete record[key];
    return record;
  };
  it.each([
    ['a new record', { storeId: FULL.storeId }, 'profile'],
    ['no owner yet', without('owner', 'recoveryBlob', 'recoveryConfirmed', 'backup'), 'owner'],
    ['no code yet', without('recoveryBlob', 'recoveryConfirmed', 'backup'), 'recovery'],
    ['a code not yet confirmed', { ...FULL, recoveryConfirmed: false, backup: undefined }, 'recovery'],
    ['a confirmed flag without a code', without('recoveryBlob'), 'recovery'],
    ['no backup answer', without('backup'), 'backup'],
    ['a skipped backup', { ...FULL, backup: { skipped: true as const } }, 'finish'],
    ['every answer', FULL, 'finish'],
  ] as const)('%s → %s', (_, record, step) => {
    expect(wizardStep(record as WizardRecord)).toBe(step);
  });

  it('labels the four question steps only', () => {
    expect(['profile', 'owner', 'recovery', 'backup', 'finish'].map((s) => stepLabel(s as never))).toEqual([
      'Step 1 of 4',
      'Step 2 of 4',
      'Step 3 of 4',
      'Step 4 of 4',
      null,
    ]);
  });
});

describe('rewindWizard', () => {
  it.each([
    ['profile', { storeId: FULL.storeId }],
    ['owner', { storeId: FULL.storeId, profile: PROFILE }],
    ['recovery', { storeId: FULL.storeId, profile: PROFILE, owner: OWNER }],
    ['backup', { storeId: FULL.storeId, profile: PROFILE, owner: OWNER, recoveryBlob: 'blob', recoveryConfirmed: true }],
  ] as const)('back to %s keeps only the earlier answers', (step, expected) => {
    const rewound = rewindWizard(FULL, step);
    expect(rewound).toEqual(expected);
    expect(wizardStep(rewound)).toBe(step);
  });

  it('leaves the record it was given alone', () => {
    const copy = structuredClone(FULL);
    rewindWizard(FULL, 'profile');
    expect(FULL).toEqual(copy);
  });
});

describe('loadWizard', () => {
  it('makes a new 16-hex store id once and saves it with the derived names', async () => {
    const settings = memorySettings();
    const first = await loadWizard({ settings });
    expect(first.storeId).toMatch(/^[0-9a-f]{16}$/);
    expect(settings.record.install).toEqual({
      mode: 'offline',
      wizard: { storeId: first.storeId },
      storeId: first.storeId,
      dbName: `offline-${first.storeId}.db`,
      secretName: `db-offline-${first.storeId}`,
    });
    expect(await loadWizard({ settings })).toEqual(first);
  });

  it('resumes the stored answers', async () => {
    const settings = memorySettings({ install: { mode: 'offline', wizard: { ...FULL } } });
    expect(await loadWizard({ settings })).toEqual(FULL);
  });

  it('never takes a store id that could leave the data folder', async () => {
    const settings = memorySettings({ install: { mode: 'offline', wizard: { storeId: '../../etc' } } });
    const record = await loadWizard({ settings });
    expect(record.storeId).toMatch(/^[0-9a-f]{16}$/);
    expect(settings.record.install?.dbName).toBe(`offline-${record.storeId}.db`);
  });
});

describe('step actions', () => {
  function deps(settings = memorySettings()) {
    const native = {
      hasher: { hash: vi.fn(), verify: vi.fn() },
      secretGetOrCreate: vi.fn(),
      secretSet: vi.fn(async () => null),
      recoveryWrap: vi.fn(),
    };
    return { settings, native, deps: { settings, native } as unknown as WizardDeps };
  }

  it('refuses to confirm a code that was never made and changes nothing', async () => {
    const { deps: d, settings } = deps();
    await expect(confirmWizardRecoveryCode(d, { storeId: FULL.storeId })).rejects.toThrow('Make a recovery code first.');
    expect(settings.record).toEqual({});
  });

  it('remembers the backup password in the keychain, never in the record', async () => {
    const { deps: d, settings, native } = deps();
    const record = await saveBackupStep(d, { storeId: FULL.storeId }, { folder: '/media/usb', password: 'backup-pw' });
    expect(native.secretSet).toHaveBeenCalledWith(`backup-passphrase-${FULL.storeId}`, 'backup-pw');
    expect(record.backup).toEqual({ folder: '/media/usb' });
    expect(JSON.stringify(settings.record)).not.toContain('backup-pw');
  });

  it('keeps the record as it was when the keychain refuses the backup password', async () => {
    const { deps: d, settings, native } = deps();
    native.secretSet.mockRejectedValueOnce('Keychain unavailable');
    await expect(saveBackupStep(d, { storeId: FULL.storeId }, { folder: '/b', password: 'backup-pw' })).rejects.toBe(
      'Keychain unavailable',
    );
    expect(settings.record).toEqual({});
  });
});

describe('signInOwnerByUsername', () => {
  const ok = { ok: true as const, user: { id: 'u1' } as never };
  it.each([
    ['no such user', null, 'The owner account was not found.'],
    ['a cashier of that name', { id: 'u2', role: 'cashier' }, 'The owner account was not found.'],
  ])('%s', async (_, found, message) => {
    const signIn = vi.fn();
    const result = await signInOwnerByUsername({ getByUsername: async () => found }, { signIn }, { username: 'ada', password: 'p' });
    expect(result).toEqual({ ok: false, reason: 'unknown', message });
    expect(signIn).not.toHaveBeenCalled();
  });

  it('signs the owner in by id', async () => {
    const signIn = vi.fn(async () => ok);
    const result = await signInOwnerByUsername(
      { getByUsername: async () => ({ id: 'u1', role: 'owner' }) },
      { signIn },
      { username: 'ADA', password: 'till-day-7' },
    );
    expect(result).toBe(ok);
    expect(signIn).toHaveBeenCalledWith('u1', 'till-day-7');
  });

  it.each([
    ['an error', new Error('disk I/O error'), 'disk I/O error'],
    ['a native text', 'database is locked', 'database is locked'],
    ['nothing useful', undefined, 'Could not sign in.'],
  ])('answers %s thrown on the way as a failed sign-in', async (_, thrown, message) => {
    const result = await signInOwnerByUsername(
      { getByUsername: async () => Promise.reject(thrown) },
      { signIn: vi.fn() },
      { username: 'ada', password: 'p' },
    );
    expect(result).toEqual({ ok: false, reason: 'unknown', message });
  });
});

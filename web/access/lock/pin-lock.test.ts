import { describe, expect, it } from 'vitest';
import { AttemptLimiter } from './lock-rules';
import {
  checkHolderPin,
  clearPin,
  hasUnlockPassword,
  holderPinAttempts,
  savePin,
  verifyHolderPin,
  verifyPin,
  verifyUnlockPassword,
} from './pin-lock';
import { MemorySettings } from '../../store/memory-settings';
import { fakeHasher } from './test-fakes';

describe('the holder PIN', () => {
  it('stores only a hash with its owner, and refuses an easy PIN before saving', async () => {
    const settings = new MemorySettings();
    const store = { settings, hasher: fakeHasher };
    await expect(savePin(store, '1234', 'u1')).rejects.toThrow('Choose a PIN that is not a simple run like 1234.');
    expect(settings.saves).toEqual([]);

    await savePin(store, '4729', 'u1');
    expect(settings.record).toEqual({ pinHash: 'fake$9274', pinUserId: 'u1' });
    expect(await verifyPin(store, '4729')).toBe(true);
    expect(await verifyPin(store, '4728')).toBe(false);

    await clearPin(store);
    expect(settings.record).toEqual({});
    // Without a PIN there is no lock to lift, but no approval either.
    expect(await verifyPin(store, 'anything')).toBe(true);
    expect(await verifyHolderPin(store, 'anything')).toBe(false);
  });

  it('checks the unlock password only for the user it belongs to, inside the shell', async () => {
    const settings = new MemorySettings({ unlockPasswordHash: 'fake$terces', unlockPasswordUserId: 'u1' });
    expect(hasUnlockPassword(settings, 'u1', true)).toBe(true);
    expect(hasUnlockPassword(settings, 'u2', true)).toBe(false);
    expect(hasUnlockPassword(settings, 'u1', false)).toBe(false);
    expect(await verifyUnlockPassword({ settings, hasher: fakeHasher }, 'secret')).toBe(true);
    expect(await verifyUnlockPassword({ settings: new MemorySettings(), hasher: fakeHasher }, 'secret')).toBe(false);
  });

  it('makes wrong holder PINs outside the lock screen wait, even for the right PIN', async () => {
    const settings = new MemorySettings();
    const store = { settings, hasher: fakeHasher };
    await savePin(store, '4729', 'u1');
    let clock = 1_000_000;
    const attempts = new AttemptLimiter(() => clock);
    for (let i = 0; i < 4; i++) expect(await checkHolderPin(store, '0000', 'Wrong PIN.', attempts)).toEqual({ ok: false, message: 'Wrong PIN.' });
    expect(await checkHolderPin(store, '0000', 'Wrong PIN.', attempts)).toEqual({ ok: false, message: 'Wrong PIN.' });
    expect(await checkHolderPin(store, '4729', 'Wrong PIN.', attempts)).toEqual({
      ok: false,
      message: 'Too many wrong tries. Wait 30 s and try again.',
    });
    clock += 30_000;
    expect(await checkHolderPin(store, '4729', 'Wrong PIN.', attempts)).toEqual({ ok: true });
    expect(attempts.failures).toBe(0);
  });

  it('keeps the wait in the settings record, so a restart does not clear it, and checks a burst one at a time', async () => {
    const settings = new MemorySettings();
    const verified: string[] = [];
    const hasher = { ...fakeHasher, verify: async (pin: string, hash: string) => (verified.push(pin), fakeHasher.verify(pin, hash)) };
    const store = { settings, hasher };
    await savePin(store, '4729', 'u1');
    let clock = 1_000_000;
    const now = () => clock;
    const burst = await Promise.all(
      ['0001', '0002', '0003', '0004', '0005', '0006', '4729'].map((pin) =>
        checkHolderPin(store, pin, 'Wrong PIN.', holderPinAttempts(settings, now)),
      ),
    );
    expect(burst.map((r) => (r.ok ? 'ok' : r.message))).toEqual([
      ...Array(5).fill('Wrong PIN.'),
      ...Array(2).fill('Too many wrong tries. Wait 30 s and try again.'),
    ]);
    expect(verified).toEqual(['0001', '0002', '0003', '0004', '0005']);
    expect(settings.record.pinWait).toEqual({ failures: 5, blockedUntil: 1_030_000 });

    // A restart: the record comes back from the file, and so does the wait.
    const restarted = new MemorySettings(JSON.parse(JSON.stringify(settings.record)));
    const afterRestart = holderPinAttempts(restarted, now);
    expect(afterRestart.waitMs()).toBe(30_000);
    expect(await checkHolderPin({ settings: restarted, hasher }, '4729', 'Wrong PIN.', afterRestart)).toMatchObject({ ok: false });
    clock += 30_000;
    expect(await checkHolderPin({ settings: restarted, hasher }, '4729', 'Wrong PIN.', afterRestart)).toEqual({ ok: true });
    expect(restarted.record.pinWait).toBeUndefined();
  });

  it('never waits longer than the longest wait, whatever a stored record or the clock says', () => {
    const settings = new MemorySettings({ pinWait: { failures: 9, blockedUntil: 9e15 } });
    expect(holderPinAttempts(settings, () => 0).waitMs()).toBe(600_000);
    const unreadable = new MemorySettings({ pinWait: { failures: 'x', blockedUntil: null } as never });
    expect(holderPinAttempts(unreadable, () => 0).waitMs()).toBe(0);
  });
});

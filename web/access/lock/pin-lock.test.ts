import { describe, expect, it } from 'vitest';
import { AttemptLimiter } from './lock-rules';
import { checkHolderPin, clearPin, hasUnlockPassword, savePin, verifyHolderPin, verifyPin, verifyUnlockPassword } from './pin-lock';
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
});

// Settings > Lock in a linked store: the holder's PIN, the idle minutes and
// locking at once. Elsewhere it says where locking lives instead.

import { useState } from 'react';
import { messageOf, useDesktop } from '../../frame/contracts';
import { inDesktopShell } from '../../frame/native';
import { Button, Field, FieldError, Input, Label, Modal, Select, SettingsRow, showToast } from '../../ui';
import { useOptionalAppLock } from './AppLockContext';
import { LOCK_MINUTE_CHOICES } from './lock-rules';
import { pinInputProps } from './pin-fields';
import { SetPinModal } from './SetPinModal';

const minutesLabel = (m: number) => `${m} ${m === 1 ? 'minute' : 'minutes'}`;

export const OFFLINE_LOCK_HINT =
  'A store kept on this computer only locks with each person’s own password, not a PIN. Choose when it locks under Password and recovery, in Locking this computer.';
export const NO_SHELL_LOCK_HINT = 'The PIN lock is part of the desktop app.';

export function LockSettings({ inShell = inDesktopShell }: { inShell?: boolean }) {
  const lock = useOptionalAppLock();
  const { mode } = useDesktop();
  const [pinOpen, setPinOpen] = useState(false);
  const [removing, setRemoving] = useState(false);

  if (!lock || !lock.available) {
    const hint = inShell && mode === 'offline' ? OFFLINE_LOCK_HINT : NO_SHELL_LOCK_HINT;
    return <SettingsRow id="pin-lock" title="PIN lock" hint={hint} />;
  }

  const saveMinutes = async (minutes: number) => {
    await lock.setLockMinutes(minutes);
    showToast('Saved', 'success');
  };

  return (
    <>
      <SettingsRow
        id="your-pin"
        title="Your PIN"
        hint={
          lock.hasPin
            ? 'Asked for when Kavra starts and after it has been idle. A manager or owner can set a new PIN for someone who forgot theirs, from the lock screen, even offline. Forgot your own? Sign in again with your password.'
            : 'Protect this computer with a 4 to 8 digit PIN. It stays on this computer and works offline.'
        }
      >
        {lock.hasPin ? (
          <Button type="button" $variant="secondary" $tone="destructive" onClick={() => setRemoving(true)}>
            Remove PIN
          </Button>
        ) : null}
        <Button type="button" $variant="secondary" onClick={() => setPinOpen(true)}>
          {lock.hasPin ? 'Change PIN' : 'Set a PIN'}
        </Button>
      </SettingsRow>
      {lock.hasPin ? (
        <>
          <SettingsRow id="lock-after" title="Lock after" hint="Being idle this long locks Kavra.">
            <Select
              aria-labelledby="lock-after-title"
              value={lock.lockMinutes}
              onChange={(e) => void saveMinutes(Number(e.target.value))}
            >
              {(LOCK_MINUTE_CHOICES.includes(lock.lockMinutes as (typeof LOCK_MINUTE_CHOICES)[number])
                ? [...LOCK_MINUTE_CHOICES]
                : [...LOCK_MINUTE_CHOICES, lock.lockMinutes].sort((a, b) => a - b)
              ).map((m) => (
                <option key={m} value={m}>
                  {minutesLabel(m)}
                </option>
              ))}
            </Select>
          </SettingsRow>
          <SettingsRow id="lock-now" title="Lock now" hint="Going away from the counter? Lock Kavra straight away.">
            <Button type="button" $variant="secondary" onClick={lock.lockNow}>
              Lock now
            </Button>
          </SettingsRow>
        </>
      ) : null}
      <SetPinModal open={pinOpen} onClose={() => setPinOpen(false)} />
      <RemovePinDialog open={removing} onClose={() => setRemoving(false)} />
    </>
  );
}

function RemovePinDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  const lock = useOptionalAppLock();
  const [pin, setPin] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  if (!lock) return null;

  const close = () => {
    setPin('');
    setError(null);
    onClose();
  };
  const remove = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      if (!(await lock.checkPin(pin))) {
        setError('Wrong PIN.');
        return;
      }
      await lock.removePin();
      showToast('PIN removed', 'success');
      close();
    } catch (failure) {
      setError(messageOf(failure) || 'Could not remove the PIN.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open={open}
      onClose={close}
      title="Remove PIN"
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={close}>
            Cancel
          </Button>
          <Button type="button" $variant="primary" $tone="destructive" disabled={busy || pin === ''} onClick={() => void remove()}>
            Remove PIN
          </Button>
        </>
      }
    >
      <Field>
        <Label htmlFor="remove-pin">Enter the current PIN to remove it</Label>
        <Input id="remove-pin" {...pinInputProps(pin, setPin)} />
      </Field>
      {error ? <FieldError>{error}</FieldError> : null}
    </Modal>
  );
}

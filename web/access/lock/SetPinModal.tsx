// Setting or changing the account holder's PIN. Opened by the first-run PIN
// offer, the lock settings, the account menu and the dashboard checklist.

import { useEffect, useState, type FormEvent } from 'react';
import { messageOf, type SetPinModalProps } from '../../frame/contracts';
import { Button, Field, FieldError, Input, Label, Modal, showToast } from '../../ui';
import { useOptionalAppLock, type AppLockState } from './AppLockContext';
import { newPinProblem, pinInputProps } from './pin-fields';

/**
 * Only a linked store has a PIN lock: without one (an offline store, whose
 * pages may still hold this dialog closed) there is nothing to show.
 */
export function SetPinModal(props: SetPinModalProps) {
  const lock = useOptionalAppLock();
  return lock ? <SetPinDialog {...props} lock={lock} /> : null;
}

function SetPinDialog({ open, onClose, intro, onSaved, lock }: SetPinModalProps & { lock: AppLockState }) {
  const changing = lock.hasPin;
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!open) return;
    setCurrent('');
    setNext('');
    setRepeat('');
    setError(null);
  }, [open]);

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (busy) return;
    const problem = newPinProblem(next, repeat);
    if (problem) return setError(problem);
    setBusy(true);
    setError(null);
    try {
      if (changing && !(await lock.checkPin(current))) {
        setError('The current PIN is wrong.');
        return;
      }
      await lock.setPin(next);
      showToast(changing ? 'PIN changed' : 'PIN set', 'success');
      onSaved?.();
      onClose();
    } catch (failure) {
      setError(messageOf(failure) || 'Could not save the PIN.');
    } finally {
      setBusy(false);
    }
  };

  const field = (id: string, label: string, value: string, set: (v: string) => void) => (
    <Field>
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} {...pinInputProps(value, set)} />
    </Field>
  );

  return (
    <Modal
      open={open}
      onClose={onClose}
      title={changing ? 'Change PIN' : 'Set a PIN'}
      description={intro}
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onClose}>
            {changing ? 'Cancel' : 'Not now'}
          </Button>
          <Button type="button" $variant="primary" disabled={busy} onClick={() => void save()}>
            {busy ? 'Saving...' : 'Save PIN'}
          </Button>
        </>
      }
    >
      <form onSubmit={save} style={{ display: 'grid', gap: '1rem' }}>
        {changing ? field('pin-current', 'Current PIN', current, setCurrent) : null}
        {field('pin-new', 'New PIN (4 to 8 digits)', next, setNext)}
        {field('pin-repeat', 'Repeat the PIN', repeat, setRepeat)}
        {error ? <FieldError>{error}</FieldError> : null}
        <button type="submit" hidden />
      </form>
    </Modal>
  );
}

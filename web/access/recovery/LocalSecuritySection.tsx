// Settings > Security of an offline store: the idle lock, the change of one's
// own password, and (for the owner) a new recovery code.

import { useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { useDesktop } from '../../store/desktop-context';
import { Modal } from '../../ui/Modal';
import { Button } from '../../ui/buttons';
import { Field, FieldError, FieldHint, Label, PasswordInput, Select } from '../../ui/fields';
import { SettingsRow, SettingsSection } from '../../ui/settings';
import { StartButton } from '../../ui/start';
import { useToast } from '../../ui/toast';
import { passwordStrength } from '../credentials';
import { RecoveryCodeConfirm } from './RecoveryCodeConfirm';
import { recoveryIssuedDate, type RecoveryCode } from './recovery-code';

export const LOCK_CHOICES = [1, 5, 10, 15, 30, 60] as const;

function minutesLabel(n: number): string {
  return n === 1 ? '1 minute' : `${n} minutes`;
}

export function LocalSecuritySection() {
  const { lockMinutes, setLockMinutes, lockNow, user } = useDesktop();
  const toast = useToast();
  // A value set elsewhere (the lock screen clamps to 1 to 1440) still shows as chosen.
  const choices = LOCK_CHOICES.includes(lockMinutes as (typeof LOCK_CHOICES)[number])
    ? [...LOCK_CHOICES]
    : [...LOCK_CHOICES, lockMinutes].sort((a, b) => a - b);

  const chooseMinutes = async (value: string) => {
    try {
      await setLockMinutes(Number(value));
      toast.success('Saved');
    } catch (error) {
      toast.error(messageOf(error));
    }
  };

  return (
    <>
      <SettingsSection
        title="Locking this computer"
        hint="Kavra locks itself after it has been idle, so nobody else can sell or look in while you are away."
      >
        <SettingsRow id="lock-after" title="Lock after" hint="Being idle this long locks Kavra.">
          <Select
            aria-labelledby="lock-after-title"
            value={String(lockMinutes)}
            onChange={(e) => void chooseMinutes(e.target.value)}
            style={{ width: '10rem' }}
          >
            {choices.map((n) => (
              <option key={n} value={n}>
                {minutesLabel(n)}
              </option>
            ))}
          </Select>
        </SettingsRow>
        <SettingsRow id="lock-now" title="Lock now" hint="Going away from the counter? Lock Kavra straight away.">
          <Button type="button" $variant="secondary" onClick={() => lockNow()}>
            Lock now
          </Button>
        </SettingsRow>
      </SettingsSection>
      <SettingsSection title="Signing in">
        <SettingsRow id="own-password" title="Your password" hint="Opens Kavra on this computer.">
          <ChangePasswordButton />
        </SettingsRow>
        {user?.role === 'owner' ? <RecoveryCodeReissue /> : null}
      </SettingsSection>
    </>
  );
}

function ChangePasswordButton() {
  const { accounts, user } = useDesktop();
  const toast = useToast();
  const [open, setOpen] = useState(false);
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const reset = () => {
    setCurrent('');
    setNext('');
    setRepeat('');
    setError(null);
  };
  const close = () => {
    if (busy) return;
    setOpen(false);
    reset();
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || !current || !next || !repeat) return;
    if (next !== repeat) {
      setError('The two passwords do not match.');
      return;
    }
    if (!accounts || !user) {
      setError('The store is not open.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await accounts.changeOwnPassword(user.id, current, next);
      toast.success('Password changed');
      setOpen(false);
      reset();
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const strength = passwordStrength(next);
  return (
    <>
      <Button type="button" $variant="secondary" onClick={() => setOpen(true)}>
        Change password
      </Button>
      <Modal
        open={open}
        onClose={close}
        title="Change your password"
        footer={
          <Button type="submit" form="change-own-password" disabled={busy || !current || !next || !repeat}>
            Change password
          </Button>
        }
      >
        <form id="change-own-password" onSubmit={(e) => void submit(e)} style={{ display: 'grid', gap: '1rem' }}>
          <Field>
            <Label>Current password</Label>
            <PasswordInput autoComplete="current-password" value={current} onChange={(e) => setCurrent(e.target.value)} />
          </Field>
          <Field>
            <Label>New password</Label>
            <PasswordInput autoComplete="new-password" value={next} onChange={(e) => setNext(e.target.value)} />
            {next ? (
              <FieldHint aria-live="polite">
                <b>{strength.label}.</b> {strength.hint}
              </FieldHint>
            ) : null}
          </Field>
          <Field>
            <Label>Repeat the new password</Label>
            <PasswordInput autoComplete="new-password" value={repeat} onChange={(e) => setRepeat(e.target.value)} />
          </Field>
          {error ? <FieldError>{error}</FieldError> : null}
        </form>
      </Modal>
    </>
  );
}

/** A new recovery code: the owner password first, then the code once; nothing is stored until confirmed. */
export function RecoveryCodeReissue() {
  const { install, native, startRecoveryReissue, finishRecoveryReissue } = useDesktop();
  const toast = useToast();
  const [open, setOpen] = useState(false);
  const [password, setPassword] = useState('');
  const [made, setMade] = useState<RecoveryCode | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const issued = recoveryIssuedDate(install);
  const close = () => {
    if (busy) return;
    setOpen(false);
    setPassword('');
    setMade(null);
    setError(null);
  };

  const start = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || !password) return;
    setBusy(true);
    setError(null);
    try {
      setMade(await startRecoveryReissue(password));
      setPassword('');
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const confirm = async () => {
    if (!made || busy) return;
    setBusy(true);
    setError(null);
    try {
      await finishRecoveryReissue(made.blob);
      toast.success('New recovery code saved. The old one no longer works.');
      setBusy(false);
      setOpen(false);
      setMade(null);
    } catch (failure) {
      setError(messageOf(failure));
      setBusy(false);
    }
  };

  return (
    <>
      <SettingsRow
        id="recovery-code"
        title="Recovery code"
        hint={`${issued ? `Made on ${issued}. ` : ''}The only way back in if the owner password is forgotten. Lost the sheet? Make a new code; the old one stops working on this computer.`}
      >
        <Button type="button" $variant="secondary" onClick={() => setOpen(true)}>
          Make a new code
        </Button>
      </SettingsRow>
      <Modal
        open={open}
        onClose={close}
        title="Make a new recovery code"
        dismissOnBackdrop={false}
        width={made ? 560 : 480}
        footer={
          made ? undefined : (
            <Button type="submit" form="recovery-reissue" disabled={busy || !password}>
              {busy ? 'Checking...' : 'Continue'}
            </Button>
          )
        }
      >
        {made ? (
          <>
            {error ? <FieldError>{error}</FieldError> : null}
            <RecoveryCodeConfirm
              code={made.code}
              storeName={install?.store?.name ?? ''}
              native={native}
              confirmLabel="Use this new code"
              disabled={busy}
              onConfirmed={() => void confirm()}
              onError={setError}
              secondary={
                <StartButton type="button" $kind="plain" disabled={busy} onClick={close}>
                  Cancel (keep the old code)
                </StartButton>
              }
            />
          </>
        ) : (
          <form id="recovery-reissue" onSubmit={(e) => void start(e)} style={{ display: 'grid', gap: '1rem' }}>
            <FieldHint>To keep the store safe, type the owner password first. Then you will see the new code once.</FieldHint>
            <Field>
              <Label>Owner password</Label>
              <PasswordInput
                autoFocus
                autoComplete="current-password"
                value={password}
                onChange={(e) => setPassword(e.target.value)}
              />
            </Field>
            {error ? <FieldError>{error}</FieldError> : null}
          </form>
        )}
      </Modal>
    </>
  );
}

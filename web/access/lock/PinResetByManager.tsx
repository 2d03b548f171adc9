// "Reset a PIN" on the lock screen: a manager or owner proves who they are
// with their own PIN and sets a new one for somebody else. Works offline.

import { useMemo, useState, type FormEvent } from 'react';
import { messageOf, type LocalStaff, type Person, type SwitchResult } from '../../frame/contracts';
import { showToast } from '../../ui';
import {
  StartButton,
  StartError,
  StartField,
  StartForm,
  StartInput,
  StartLabel,
  StartLede,
  StartSelect,
  StartSmall,
  StartTitle,
} from '../../ui';
import { PIN_MAX_LENGTH, PIN_MIN_LENGTH } from '../credentials';
import { userChoiceLabel } from '../screens/roles';
import { tooManyTriesText, type AttemptLimiter } from './lock-rules';
import { NewPinFields, newPinProblem } from './pin-fields';

export interface PinResetByManagerProps {
  holder: Person | null;
  locals: LocalStaff[];
  online: boolean;
  canUsePassword: boolean;
  resetStaffPin(approverId: string, approverPin: string, targetId: string, newPin: string): Promise<SwitchResult>;
  onUsePassword(): void;
  onDone(): void;
  /** Wrong holder PINs count here, as they do on the lock view. */
  limiter: AttemptLimiter;
}

/** Who may approve a reset for this target: never the target, owners always, managers for cashiers. */
export function approversFor(holder: Person | null, staff: LocalStaff[], target: LocalStaff | undefined): Person[] {
  if (!target) return [];
  const candidates: Person[] = [
    ...(holder ? [{ id: holder.id, name: holder.name, role: 'owner' as const }] : []),
    ...staff.filter((s) => s.role !== 'cashier'),
  ];
  return candidates.filter(
    (p) => p.id !== target.id && (p.role === 'owner' || (target.role === 'cashier' && p.role === 'manager')),
  );
}

export function PinResetByManager(props: PinResetByManagerProps) {
  const { holder, locals, online, canUsePassword, resetStaffPin, onUsePassword, onDone, limiter } = props;
  const staff = useMemo(() => locals.filter((l) => l.active), [locals]);
  const [targetId, setTargetId] = useState(staff[0]?.id ?? '');
  const target = staff.find((s) => s.id === targetId) ?? staff[0];
  const approvers = approversFor(holder, staff, target);
  const [approverChoice, setApproverId] = useState('');
  const approver = approvers.find((a) => a.id === approverChoice) ?? approvers[0];
  const [approverPin, setApproverPin] = useState('');
  const [newPin, setNewPin] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const passwordRoute = !online && canUsePassword;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!target || !approver || busy) return;
    const problem = newPinProblem(newPin, repeat);
    if (problem) return setError(problem);
    const byHolder = approver.id === holder?.id;
    if (byHolder && limiter.waitMs() > 0) return setError(tooManyTriesText(limiter.waitMs()));
    setBusy(true);
    setError(null);
    try {
      const result = await resetStaffPin(approver.id, approverPin, target.id, newPin);
      if (!result.ok) {
        if (byHolder && result.message === 'Wrong PIN.') limiter.recordFailure();
        setError(result.message || 'Could not reset the PIN.');
        setApproverPin('');
        return;
      }
      if (byHolder) limiter.recordSuccess();
      showToast(`${target.name} can now unlock with the new PIN`, 'success');
      onDone();
    } catch (failure) {
      setError(messageOf(failure) || 'Could not reset the PIN.');
      setApproverPin('');
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <StartTitle>Reset a PIN</StartTitle>
      <StartLede>A manager or owner confirms with their own PIN, then sets a new one. This works without the internet.</StartLede>
      {passwordRoute ? (
        <StartButton type="button" $kind="fill" onClick={onUsePassword} style={{ marginTop: '1.5rem' }}>
          It&apos;s my PIN: use my Kavra password
        </StartButton>
      ) : null}
      {staff.length === 0 ? (
        <StartSmall style={{ marginTop: '1.5rem' }}>
          No team members have been added on this computer yet.{' '}
          {passwordRoute ? 'Use your Kavra password above, or sign in again' : 'Sign in again with your password'} to set a
          new PIN.
        </StartSmall>
      ) : (
        <StartForm onSubmit={submit} style={{ marginTop: '1.5rem' }}>
          <StartField>
            <StartLabel htmlFor="reset-target">Whose PIN is being reset?</StartLabel>
            <StartSelect id="reset-target" value={target?.id ?? ''} onChange={(e) => setTargetId(e.target.value)}>
              {staff.map((s) => (
                <option key={s.id} value={s.id}>
                  {userChoiceLabel(s)}
                </option>
              ))}
            </StartSelect>
          </StartField>
          <StartField>
            <StartLabel htmlFor="reset-approver">Approved by</StartLabel>
            <StartSelect id="reset-approver" value={approver?.id ?? ''} onChange={(e) => setApproverId(e.target.value)}>
              {approvers.map((a) => (
                <option key={a.id} value={a.id}>
                  {userChoiceLabel(a)}
                </option>
              ))}
            </StartSelect>
          </StartField>
          <StartField>
            <StartLabel htmlFor="reset-approver-pin">Their PIN</StartLabel>
            <StartInput
              id="reset-approver-pin"
              type="password"
              autoComplete="off"
              maxLength={PIN_MAX_LENGTH}
              value={approverPin}
              onChange={(e) => setApproverPin(e.target.value)}
            />
          </StartField>
          <NewPinFields idPrefix="reset" pin={newPin} repeat={repeat} onPin={setNewPin} onRepeat={setRepeat} />
          {error ? <StartError role="alert">{error}</StartError> : null}
          <StartButton
            type="submit"
            $kind="primary"
            disabled={busy || !approver || approverPin === '' || newPin.length < PIN_MIN_LENGTH}
          >
            {busy ? 'Saving…' : 'Set the new PIN'}
          </StartButton>
        </StartForm>
      )}
    </>
  );
}

// A staff member's forgotten password: someone allowed to reset it confirms
// with their own password, then types the new one.

import { useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { useDesktop } from '../../store/desktop-context';
import { TwoColumnGrid } from '../../ui/detail';
import { StartButton, StartField, StartForm, StartLabel, StartLede, StartNotice, StartTitle } from '../../ui/start';
import type { LocalUser } from '../users-repo';
import { PASSWORDS_DIFFER } from './OwnerPasswordReset';
import { approversFor, noApproverText } from './roles';
import { SignInField, StartDone, StartNotices, UserChoiceSelect } from './start-fields';

export interface StaffPasswordResetProps {
  target: LocalUser;
  /** The sign-in list: the people who could approve. */
  choices: readonly LocalUser[];
  /** After the new password is set; back to the sign-in with this person chosen. */
  onDone: (targetId: string) => void;
}

export function StaffPasswordReset({ target, choices, onDone }: StaffPasswordResetProps) {
  const { accounts } = useDesktop();
  const approvers = approversFor(target, choices);
  const [approverId, setApproverId] = useState(approvers[0]?.id ?? '');
  const [approverPass, setApproverPass] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);

  const lede =
    target.role === 'cashier'
      ? 'A manager or the owner confirms with their own password, then types a new one for you.'
      : 'The owner confirms with their own password, then types a new one for you.';

  if (done) {
    return (
      <StartDone
        title="New password set"
        lede={`${target.name} can sign in with the new password now.`}
        action="Back to sign in"
        onAction={() => onDone(target.id)}
      />
    );
  }

  // The chosen approver may have left the list after a reload; fall back to the first.
  const approver = approvers.find((a) => a.id === approverId) ?? approvers[0];
  const ready = !busy && approverPass !== '' && next !== '' && repeat !== '' && Boolean(approver);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || !approver) return;
    if (next !== repeat) {
      setError(PASSWORDS_DIFFER);
      return;
    }
    if (!accounts) {
      setError('The store is not open yet.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await accounts.resetByApprover(approver.id, approverPass, target.id, next);
      setDone(true);
    } catch (failure) {
      setError(messageOf(failure));
      setApproverPass('');
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <StartTitle>{`Set a new password for ${target.name}`}</StartTitle>
      <StartLede>{lede}</StartLede>
      {approvers.length === 0 ? (
        <StartNotice $tone="neutral" role="status" style={{ marginTop: '2rem' }}>
          {noApproverText(target.role)}
        </StartNotice>
      ) : (
        <StartForm onSubmit={(e) => void submit(e)} style={{ marginTop: '2rem' }} noValidate>
          <TwoColumnGrid>
            <StartField>
              <StartLabel htmlFor="staff-approver">Approved by</StartLabel>
              <UserChoiceSelect id="staff-approver" users={approvers} value={approver?.id ?? ''} onChoose={setApproverId} />
            </StartField>
            <SignInField
              id="staff-approver-pass"
              label="Their password"
              password
              value={approverPass}
              autoComplete="off"
              autoFocus
              onChange={(e) => setApproverPass(e.target.value)}
            />
          </TwoColumnGrid>
          <SignInField
            id="staff-new"
            label={`New password for ${target.name}`}
            password
            value={next}
            autoComplete="new-password"
            onChange={(e) => setNext(e.target.value)}
          />
          <SignInField
            id="staff-repeat"
            label="Repeat it"
            password
            value={repeat}
            autoComplete="new-password"
            onChange={(e) => setRepeat(e.target.value)}
          />
          <StartNotices error={error} />
          <StartButton type="submit" $kind="primary" $size="l" disabled={!ready}>
            {busy ? 'Saving…' : 'Set the new password'}
          </StartButton>
        </StartForm>
      )}
    </>
  );
}

// Handing the till to someone else in a linked store: pick the person, then
// their PIN. The account holder must have a PIN on this computer before the
// till leaves their hands, or they could not come back.

import { useEffect, useRef, useState, type FormEvent, type ReactElement } from 'react';
import styled from 'styled-components';
import { Button } from '../../ui/buttons';
import { Input } from '../../ui/fields';
import { Modal } from '../../ui/Modal';
import { dismissToast, showToast } from '../../ui/toast';
import { useAppLock } from '../contracts/app-lock';
import { useOperator } from '../contracts/operator';
import { useScreens } from '../contracts/screens';
import { ROLE_LABELS } from '../permissions';
import { accountInitials, holderWithoutPinText, setPinIntro, switchCandidates, type SwitchCandidate } from './account';

type Step =
  | { kind: 'closed' }
  | { kind: 'list' }
  | { kind: 'set-pin'; then: SwitchCandidate }
  | { kind: 'holder-has-no-pin'; person: SwitchCandidate }
  | { kind: 'pin'; person: SwitchCandidate };

const List = styled.ul`
  list-style: none;
  display: flex;
  flex-direction: column;
  gap: 0.25rem;
`;

const PersonButton = styled.button`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  width: 100%;
  min-height: 3.25rem;
  padding: 0.5rem 0.75rem;
  border-radius: 0.625rem;
  text-align: left;
  &:hover:not(:disabled) { background: #edebe4; }
  &:disabled { cursor: default; opacity: 0.6; }
  &:focus-visible { outline: 2px solid #1a56db; outline-offset: -2px; }
`;

export const Initials = styled.span<{ $size?: number }>`
  flex: none;
  width: ${(p) => p.$size ?? 36}px;
  height: ${(p) => p.$size ?? 36}px;
  border-radius: 50%;
  background: #edebe4;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  font-size: 0.8125rem;
  font-weight: 500;
`;

const Who = styled.span`
  display: flex;
  flex-direction: column;
  min-width: 0;
  & small { font-size: 0.8125rem; color: #625849; }
`;

const PinForm = styled.form`
  display: flex;
  flex-direction: column;
  gap: 1rem;
`;

const Chosen = styled.div`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  font-weight: 500;
`;

function PinStep({ person, onBack, onDone }: { person: SwitchCandidate; onBack: () => void; onDone: () => void }) {
  const { switchTo } = useOperator();
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  // The refusal on screen, taken away once the switch succeeds.
  const refusal = useRef<string | null>(null);
  useEffect(() => field.current?.focus(), []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (pin === '' || busy) return;
    setBusy(true);
    const result = await switchTo(person.id, pin).catch((error: unknown) => ({
      ok: false,
      message: error instanceof Error ? error.message : String(error),
    }));
    setBusy(false);
    if (result.ok) {
      if (refusal.current) dismissToast(refusal.current, 'error');
      refusal.current = null;
      onDone();
      return;
    }
    refusal.current = result.message ?? 'Wrong PIN.';
    showToast(refusal.current, 'error');
    setPin('');
    field.current?.focus();
  };

  return (
    <PinForm id="switch-pin" onSubmit={submit}>
      <Chosen>
        <Initials>{accountInitials(person.name)}</Initials>
        {person.name}
      </Chosen>
      <label style={{ display: 'flex', flexDirection: 'column', gap: '0.375rem', fontSize: 14, color: '#625849' }}>
        PIN
        <Input
          ref={field}
          type="password"
          inputMode="numeric"
          autoComplete="off"
          maxLength={8}
          value={pin}
          onChange={(event) => setPin(event.target.value.replace(/\D/g, '').slice(0, 8))}
        />
      </label>
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: '0.5rem' }}>
        <Button type="button" $variant="secondary" onClick={onBack}>
          Back
        </Button>
        <Button type="submit" disabled={pin === '' || busy}>
          Switch
        </Button>
      </div>
    </PinForm>
  );
}

export interface SwitchAccountFlow {
  open(): void;
  dialogs: ReactElement;
}

export function useSwitchAccount(): SwitchAccountFlow {
  const { holder, locals, operator } = useOperator();
  const { hasPin } = useAppLock();
  const { SetPinModal } = useScreens();
  const [step, setStep] = useState<Step>({ kind: 'closed' });
  const candidates = switchCandidates(holder, locals, operator);
  const holderIsOperator = holder !== null && operator?.id === holder.id;
  const close = () => setStep({ kind: 'closed' });

  // The person chosen before the holder was asked to set a PIN.
  const waiting = useRef<SwitchCandidate | null>(null);

  const choose = (person: SwitchCandidate) => {
    if (holderIsOperator && !hasPin && !person.isHolder) {
      waiting.current = person;
      setStep({ kind: 'set-pin', then: person });
    } else if (person.isHolder && !hasPin) setStep({ kind: 'holder-has-no-pin', person });
    else setStep({ kind: 'pin', person });
  };

  const dialogs = (
    <>
      <Modal open={step.kind === 'list'} onClose={close} title="Switch account" width={420}>
        <List>
          {candidates.map((person) => (
            <li key={person.id}>
              <PersonButton type="button" disabled={person.needsPin} onClick={() => choose(person)}>
                <Initials>{accountInitials(person.name)}</Initials>
                <Who>
                  <span>{person.name}</span>
                  <small>{ROLE_LABELS[person.role] + (person.isHolder ? ' · account holder' : person.needsPin ? ' · needs a PIN' : '')}</small>
                </Who>
              </PersonButton>
            </li>
          ))}
        </List>
      </Modal>
      <Modal
        open={step.kind === 'holder-has-no-pin'}
        onClose={close}
        title="Switch account"
        width={420}
        footer={
          <Button type="button" $variant="secondary" onClick={() => setStep({ kind: 'list' })}>
            Back
          </Button>
        }
      >
        {step.kind === 'holder-has-no-pin' && <p>{holderWithoutPinText(step.person.name)}</p>}
      </Modal>
      <Modal open={step.kind === 'pin'} onClose={close} title="Switch account" width={420}>
        {step.kind === 'pin' && (
          <PinStep person={step.person} onBack={() => setStep({ kind: 'list' })} onDone={close} />
        )}
      </Modal>
      <SetPinModal
        open={step.kind === 'set-pin'}
        onClose={() => setStep((now) => (now.kind === 'set-pin' ? { kind: 'closed' } : now))}
        intro={setPinIntro(holder?.name)}
        onSaved={() => {
          const person = waiting.current;
          waiting.current = null;
          if (person) setStep({ kind: 'pin', person });
        }}
      />
    </>
  );

  return { open: () => setStep({ kind: 'list' }), dialogs };
}

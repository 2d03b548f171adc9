// The wallet PIN dialogs: creating the PIN and changing it.

import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { fieldErrors } from '../cloud/errors';
import { walletApi } from '../cloud/endpoints';
import { Button } from '../ui/buttons';
import { Input } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { useToast } from '../ui/toast';
import { failureText, FormRow, FormStack } from './shared';
import { isWeakWalletPin, WALLET_PIN_LENGTH, WEAK_PIN_TEXT } from './wallet-model';

export const PIN_LENGTH_TEXT = `Use ${WALLET_PIN_LENGTH} digits.`;
export const PIN_PLAIN_HINT = `${WALLET_PIN_LENGTH} digits, not a run, a repeat or a common pattern.`;
export const PINS_DIFFER = 'The two PINs are different.';

const pinDigits = (typed: string): string => typed.replace(/\D/g, '').slice(0, WALLET_PIN_LENGTH);
const isSix = (pin: string): boolean => new RegExp(`^\\d{${WALLET_PIN_LENGTH}}$`).test(pin);

/** What shows under a new PIN: the server's word first, then the rules once a submit was tried. */
export function newPinHint(pin: string, tried: boolean, server?: string): { text: string; error: boolean } {
  if (server) return { text: server, error: true };
  if (tried && !isSix(pin)) return { text: PIN_LENGTH_TEXT, error: true };
  if (tried && isWeakWalletPin(pin)) return { text: WEAK_PIN_TEXT, error: true };
  return { text: PIN_PLAIN_HINT, error: false };
}

function PinInput({ value, onChange, autoFocus }: { value: string; onChange: (v: string) => void; autoFocus?: boolean }) {
  return (
    <Input
      type="password"
      inputMode="numeric"
      autoComplete="off"
      autoFocus={autoFocus}
      value={value}
      onChange={(e) => onChange(pinDigits(e.target.value))}
    />
  );
}

export function CreatePinDialog({ open, onClose, onDone }: { open: boolean; onClose: () => void; onDone: () => void }) {
  const toast = useToast();
  const [pin, setPin] = useState('');
  const [again, setAgain] = useState('');
  const [tried, setTried] = useState(false);
  const [server, setServer] = useState<string | undefined>();
  const reset = () => {
    setPin('');
    setAgain('');
    setTried(false);
    setServer(undefined);
  };
  const close = () => {
    reset();
    onClose();
  };
  const save = useMutation({
    mutationFn: () => walletApi.createPin(pin),
    onSuccess: () => {
      toast.success('Your PIN is set. You can withdraw now.');
      reset();
      onDone();
      onClose();
    },
    onError: (error) => {
      const field = fieldErrors(error).pin;
      if (field) setServer(field);
      else toast.error(failureText(error, 'Could not set the PIN. Check your connection and try again.'));
    },
  });
  const submit = () => {
    setTried(true);
    if (!isSix(pin) || isWeakWalletPin(pin) || pin !== again || save.isPending) return;
    save.mutate();
  };
  const hint = newPinHint(pin, tried, server);
  return (
    <Modal
      open={open}
      onClose={save.isPending ? () => undefined : close}
      title="Create PIN"
      width={440}
      description="You type it each time you withdraw, so only people who know it can send money out."
      dirty={pin !== '' || again !== ''}
      footer={
        <Button type="button" disabled={save.isPending} onClick={submit}>
          {save.isPending ? 'Saving...' : 'Create PIN'}
        </Button>
      }
    >
      <FormStack>
        <FormRow label="PIN" hint={hint.error ? undefined : hint.text} error={hint.error ? hint.text : undefined}>
          <PinInput value={pin} autoFocus onChange={(v) => { setPin(v); setServer(undefined); }} />
        </FormRow>
        <FormRow label="Type it again" error={tried && again !== pin ? PINS_DIFFER : undefined}>
          <PinInput value={again} onChange={setAgain} />
        </FormRow>
      </FormStack>
    </Modal>
  );
}

export function ChangePinDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const toast = useToast();
  const [old, setOld] = useState('');
  const [pin, setPin] = useState('');
  const [again, setAgain] = useState('');
  const [tried, setTried] = useState(false);
  const [server, setServer] = useState<Record<string, string>>({});
  const reset = () => {
    setOld('');
    setPin('');
    setAgain('');
    setTried(false);
    setServer({});
  };
  const close = () => {
    reset();
    onClose();
  };
  const save = useMutation({
    mutationFn: () => walletApi.changePin(old, pin),
    onSuccess: () => {
      toast.success('Your PIN is changed.');
      reset();
      onClose();
    },
    onError: (error) => {
      const fields = fieldErrors(error);
      if (fields.old_pin || fields.new_pin) setServer(fields);
      else toast.error(failureText(error, 'Could not change the PIN. Check your connection and try again.'));
    },
  });
  const same = isSix(pin) && pin === old;
  const submit = () => {
    setTried(true);
    if (!isSix(old) || !isSix(pin) || isWeakWalletPin(pin) || same || pin !== again || save.isPending) return;
    save.mutate();
  };
  const oldError = server.old_pin ?? (tried && !isSix(old) ? PIN_LENGTH_TEXT : undefined);
  const hint = same && tried && !server.new_pin
    ? { text: 'Choose a PIN different from the one you use now.', error: true }
    : newPinHint(pin, tried, server.new_pin);
  return (
    <Modal
      open={open}
      onClose={save.isPending ? () => undefined : close}
      title="Change PIN"
      width={440}
      dirty={old !== '' || pin !== '' || again !== ''}
      footer={
        <Button type="button" disabled={save.isPending} onClick={submit}>
          {save.isPending ? 'Saving...' : 'Change PIN'}
        </Button>
      }
    >
      <FormStack>
        <FormRow label="Current PIN" error={oldError}>
          <PinInput value={old} autoFocus onChange={(v) => { setOld(v); setServer({}); }} />
        </FormRow>
        <FormRow label="New PIN" hint={hint.error ? undefined : hint.text} error={hint.error ? hint.text : undefined}>
          <PinInput value={pin} onChange={(v) => { setPin(v); setServer({}); }} />
        </FormRow>
        <FormRow label="Type it again" error={tried && again !== pin ? PINS_DIFFER : undefined}>
          <PinInput value={again} onChange={setAgain} />
        </FormRow>
      </FormStack>
    </Modal>
  );
}

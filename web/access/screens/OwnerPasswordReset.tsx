// The owner's way back in when the password is forgotten: the recovery code
// proves ownership and sets a new password.

import { useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { useDesktop } from '../../store/desktop-context';
import {
  StartButton,
  StartField,
  StartFooter,
  StartForm,
  StartLabel,
  StartLede,
  StartTextButton,
  StartTitle,
} from '../../ui/start';
import { isWrongRecoveryCode } from './roles';
import {
  RecoveryCodeInput,
  SignInField,
  StartDone,
  StartNotices,
  StartPasswordInput,
  StrengthLine,
} from './start-fields';

export const PASSWORDS_DIFFER = 'The two passwords do not match.';
export const CODE_NOT_RIGHT = 'That recovery code is not right. Check it and try again.';

export interface OwnerPasswordResetProps {
  onSignIn: () => void;
  onRestore: () => void;
}

export function OwnerPasswordReset({ onSignIn, onRestore }: OwnerPasswordResetProps) {
  const { resetOwnerWithRecoveryCode } = useDesktop();
  const [code, setCode] = useState('');
  const [next, setNext] = useState('');
  const [repeat, setRepeat] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);

  if (done) {
    return (
      <StartDone
        title="Owner password changed"
        lede="Sign in with the new password."
        action="Sign in now"
        onAction={onSignIn}
      />
    );
  }

  const ready = code.trim() !== '' && next !== '' && !busy;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    if (next !== repeat) {
      setError(PASSWORDS_DIFFER);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await resetOwnerWithRecoveryCode(code.trim(), next);
      setDone(true);
    } catch (failure) {
      setError(isWrongRecoveryCode(failure) ? CODE_NOT_RIGHT : messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <StartTitle>Forgot the owner password</StartTitle>
      <StartLede>Type the recovery code you saved when you set up the store. It proves you are the owner.</StartLede>
      <StartForm onSubmit={(e) => void submit(e)} style={{ marginTop: '2rem' }} noValidate>
        <StartField>
          <StartLabel htmlFor="forgot-code">Recovery code</StartLabel>
          <RecoveryCodeInput id="forgot-code" value={code} autoFocus onChange={(e) => setCode(e.target.value)} />
        </StartField>
        <StartField>
          <StartLabel htmlFor="forgot-new">New password</StartLabel>
          <StartPasswordInput
            id="forgot-new"
            value={next}
            autoComplete="new-password"
            aria-describedby="forgot-new-strength"
            onChange={(e) => setNext(e.target.value)}
          />
          <StrengthLine id="forgot-new-strength" password={next} />
        </StartField>
        <SignInField
          id="forgot-repeat"
          label="Repeat the new password"
          password
          value={repeat}
          autoComplete="new-password"
          onChange={(e) => setRepeat(e.target.value)}
        />
        <StartNotices error={error} />
        <StartButton type="submit" $kind="primary" $size="l" disabled={!ready}>
          {busy ? 'Checking…' : 'Set new password'}
        </StartButton>
      </StartForm>
      <StartFooter>
        <span>Lost the code too?</span>
        <StartTextButton onClick={onRestore}>Restore a backup</StartTextButton>
      </StartFooter>
    </>
  );
}

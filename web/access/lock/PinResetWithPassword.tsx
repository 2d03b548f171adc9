// "Set a new PIN" for the account holder: the cloud password last used on
// this computer is checked against its hash here, so no connection is needed.

import { useState, type FormEvent } from 'react';
import { messageOf } from '../../frame/contracts';
import {
  PasswordInput,
  showToast,
  StartButton,
  StartError,
  StartField,
  StartForm,
  StartInput,
  StartLabel,
  StartLede,
  StartTitle,
} from '../../ui';
import { pinProblem, PIN_MIN_LENGTH } from '../credentials';
import type { AttemptLimiter } from './lock-rules';
import { digitsOnly } from './PinResetByManager';

export interface PinResetWithPasswordProps {
  verifyPassword(password: string): Promise<boolean>;
  setPin(pin: string): Promise<void>;
  unlockNow(): void;
  limiter: AttemptLimiter;
}

export function PinResetWithPassword({ verifyPassword, setPin, unlockNow, limiter }: PinResetWithPasswordProps) {
  const [password, setPassword] = useState('');
  const [newPin, setNewPin] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (limiter.waitMs() > 0) return setError(`Too many wrong tries. Wait ${Math.ceil(limiter.waitMs() / 1000)} s.`);
    const problem = pinProblem(newPin);
    if (problem) return setError(problem);
    if (newPin !== repeat) return setError('The two PINs do not match.');
    setBusy(true);
    setError(null);
    try {
      if (!(await verifyPassword(password))) {
        limiter.recordFailure();
        setPassword('');
        setError("That isn't the password you last signed in with on this computer.");
        return;
      }
      limiter.recordSuccess();
      await setPin(newPin);
      unlockNow();
      showToast('Your new PIN is set.', 'success');
    } catch (failure) {
      setError(messageOf(failure) || 'Could not set the PIN.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <StartTitle>Set a new PIN</StartTitle>
      <StartLede>
        Type your Kavra password, the one you last signed in with here. It is checked on this computer, so no internet is
        needed.
      </StartLede>
      <StartForm onSubmit={submit} style={{ marginTop: '1.5rem' }}>
        <StartField>
          <StartLabel htmlFor="own-password">Kavra password</StartLabel>
          <PasswordInput
            as={StartInput}
            id="own-password"
            autoFocus
            autoComplete="current-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </StartField>
        <StartField>
          <StartLabel htmlFor="own-new-pin">New PIN (4 to 8 digits)</StartLabel>
          <StartInput
            id="own-new-pin"
            type="password"
            inputMode="numeric"
            autoComplete="off"
            value={newPin}
            onChange={(e) => setNewPin(digitsOnly(e.target.value))}
          />
        </StartField>
        <StartField>
          <StartLabel htmlFor="own-repeat-pin">Repeat it</StartLabel>
          <StartInput
            id="own-repeat-pin"
            type="password"
            inputMode="numeric"
            autoComplete="off"
            value={repeat}
            onChange={(e) => setRepeat(digitsOnly(e.target.value))}
          />
        </StartField>
        {error ? <StartError role="alert">{error}</StartError> : null}
        <StartButton type="submit" $kind="primary" disabled={busy || password === '' || newPin.length < PIN_MIN_LENGTH}>
          {busy ? 'Saving…' : 'Set the new PIN'}
        </StartButton>
      </StartForm>
    </>
  );
}

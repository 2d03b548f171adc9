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
import { PIN_MIN_LENGTH } from '../credentials';
import { tooManyTriesText, type AttemptLimiter } from './lock-rules';
import { NewPinFields, newPinProblem } from './pin-fields';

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
    if (limiter.waitMs() > 0) return setError(tooManyTriesText(limiter.waitMs()));
    const problem = newPinProblem(newPin, repeat);
    if (problem) return setError(problem);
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
        <NewPinFields idPrefix="own" pin={newPin} repeat={repeat} onPin={setNewPin} onRepeat={setRepeat} />
        {error ? <StartError role="alert">{error}</StartError> : null}
        <StartButton type="submit" $kind="primary" disabled={busy || password === '' || newPin.length < PIN_MIN_LENGTH}>
          {busy ? 'Saving…' : 'Set the new PIN'}
        </StartButton>
      </StartForm>
    </>
  );
}

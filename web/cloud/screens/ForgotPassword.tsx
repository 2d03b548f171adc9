// "Forgot your password?": the cloud e-mails a link to set a new one.

import { useState, type FormEvent } from 'react';
import { SignInField, StartNotices } from '../../access/screens/start-fields';
import { StartButton, StartForm, StartLede, StartNotice, StartScreen, StartStack, StartTitle } from '../../ui/start';
import { authApi } from '../endpoints';
import { apiErrorText } from '../errors';

export interface ForgotPasswordProps {
  email: string;
  online: boolean;
  /** Back to the sign-in, with the address to fill in when there is one. */
  onBack(email?: string): void;
}

export const FORGOT_OFFLINE_TEXT = 'You are offline. Setting a new password needs an internet connection.';

export function ForgotPassword({ email: initial, online, onBack }: ForgotPasswordProps) {
  const [email, setEmail] = useState(initial);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);

  const send = async (address: string) => {
    if (busy || address === '') return;
    setBusy(true);
    setError(null);
    setInfo(null);
    const again = sentTo !== null;
    try {
      await authApi.requestPasswordReset(address);
      setSentTo(address);
      if (again) setInfo('We sent the link again.');
    } catch (failure) {
      setError(apiErrorText(failure, 'Could not send the link. Check your connection and try again.'));
    } finally {
      setBusy(false);
    }
  };

  if (sentTo !== null) {
    // Back from the sent view shows the form again.
    const backToForm = () => {
      setSentTo(null);
      setInfo(null);
      setError(null);
    };
    return (
      <StartScreen view="forgot-sent" onBack={backToForm}>
        <StartStack>
          <div>
            <StartTitle>Check your email</StartTitle>
            <StartLede>
              {`We sent an email to ${sentTo}. Open the link in it to set a new password, then sign in here with the new one.`}
            </StartLede>
          </div>
          <StartNotices info={info} error={error} />
          <StartButton type="button" $kind="primary" $size="l" onClick={() => onBack(sentTo)}>
            Back to sign in
          </StartButton>
          <StartButton type="button" disabled={busy} onClick={() => void send(sentTo)}>
            {busy ? 'Sending...' : 'Send the link again'}
          </StartButton>
        </StartStack>
      </StartScreen>
    );
  }

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void send(email.trim());
  };

  return (
    <StartScreen view="forgot" onBack={() => onBack(email.trim())}>
      <StartStack>
        <div>
          <StartTitle>Forgot your password?</StartTitle>
          <StartLede>Type the email you sign in with. We email you a link to set a new password.</StartLede>
        </div>
        {!online ? (
          <StartNotice $tone="warn" role="status">
            {FORGOT_OFFLINE_TEXT}
          </StartNotice>
        ) : null}
        <StartNotices info={info} error={error} />
        <StartForm onSubmit={submit} noValidate>
          <SignInField
            id="forgot-email"
            label="Email"
            type="email"
            autoComplete="email"
            value={email}
            disabled={busy}
            autoFocus
            onChange={(e) => setEmail(e.target.value)}
          />
          <StartButton type="submit" $kind="primary" $size="l" disabled={busy || email.trim() === ''}>
            {busy ? 'Sending...' : 'Email me a link'}
          </StartButton>
        </StartForm>
      </StartStack>
    </StartScreen>
  );
}

// Turning two-step sign-in on and off. Turning it off needs a code the cloud
// e-mails, so nobody at an unlocked computer can quietly weaken the account.

import { useState } from 'react';
import { Button } from '../../ui/buttons';
import { FieldError } from '../../ui/fields';
import { Modal } from '../../ui/Modal';
import { SettingsRow } from '../../ui/settings';
import { Switch } from '../../ui/Switch';
import { showToast } from '../../ui/toast';
import { twoFactorApi } from '../endpoints';
import { apiErrorText, errorStatus } from '../errors';
import { useAuth } from '../session/AuthProvider';
import { useCountdown } from './hooks';
import { codeReady, EmailedCode } from './security-shared';
import { retrySeconds } from './texts';

export const TWO_STEP_HINT_ON =
  'Each time you sign in, Kavra emails you a code to enter after your password. You also need this to change your password.';
export const TWO_STEP_HINT_OFF =
  'After your password, Kavra emails you a code to enter. It protects your store if someone learns your password.';
export const WRONG_DISABLE_CODE = 'That code is wrong or has expired. A wrong try uses the code up, so ask for a new one.';

type Challenge = Record<string, unknown>;

export function TwoStepSection() {
  const { user, refreshUser } = useAuth();
  const on = user?.has_mfa?.is_active === true;
  const [busy, setBusy] = useState(false);
  const [asking, setAsking] = useState<'on' | 'off' | null>(null);
  const [challenge, setChallenge] = useState<Challenge | null>(null);
  const [code, setCode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [countdown, setCountdown] = useCountdown();

  const refresh = () => refreshUser().catch(() => undefined);

  const close = () => {
    setAsking(null);
    setChallenge(null);
    setCode('');
    setError(null);
    setCountdown(0);
  };

  const turnOn = async () => {
    setBusy(true);
    try {
      await twoFactorApi.enable();
      await refresh();
      close();
      showToast('Two-step sign-in is on', 'success');
    } catch (failure) {
      const text = apiErrorText(failure, 'Could not turn on two-step sign-in.');
      if (/already/i.test(text)) await refresh();
      showToast(text, 'error');
      close();
    } finally {
      setBusy(false);
    }
  };

  const finishOff = async () => {
    await refresh();
    close();
    showToast('Two-step sign-in is off', 'success');
  };

  /** Asks the cloud to e-mail a code for turning it off. */
  const askForCode = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await twoFactorApi.disable();
      if (answer.kind === 'challenge') {
        setChallenge(answer.challenge);
        setCountdown(retrySeconds(answer.challenge.retry_after));
        setCode('');
      } else {
        await finishOff();
      }
    } catch (failure) {
      setError(apiErrorText(failure, 'Could not send a code.'));
    } finally {
      setBusy(false);
    }
  };

  const turnOff = async () => {
    if (busy || !challenge || !codeReady(code)) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await twoFactorApi.disable(code.trim());
      if (answer.kind === 'challenge') setChallenge(answer.challenge);
      else await finishOff();
    } catch (failure) {
      setCode('');
      setError(errorStatus(failure) === 401 ? WRONG_DISABLE_CODE : apiErrorText(failure, 'Could not turn off two-step sign-in.'));
    } finally {
      setBusy(false);
    }
  };

  const toggle = (next: boolean) => {
    if (next) {
      setAsking('on');
    } else {
      setAsking('off');
      void askForCode();
    }
  };

  let offText = 'We need to email you a code to confirm.';
  if (challenge) offText = 'We emailed you a code to confirm it is you. Enter it below.';
  else if (busy) offText = 'Sending you a code...';

  return (
    <>
      <SettingsRow id="two-step" title="Two-step sign-in" hint={on ? TWO_STEP_HINT_ON : TWO_STEP_HINT_OFF}>
        <Switch checked={on} onChange={toggle} disabled={busy || !user} labelledBy="two-step-title" />
      </SettingsRow>
      <Modal
        open={asking === 'on'}
        onClose={close}
        title="Turn on two-step sign-in?"
        width={440}
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={close}>
              Not now
            </Button>
            <Button type="button" $variant="primary" disabled={busy} onClick={() => void turnOn()}>
              {busy ? 'Turning on...' : 'Turn on'}
            </Button>
          </>
        }
      >
        <p>
          {`From the next sign-in, you will need a code sent to ${user?.email ?? ''}. Make sure you can open that inbox on the computer you sell from.`}
        </p>
      </Modal>
      <Modal
        open={asking === 'off'}
        onClose={close}
        title="Turn off two-step sign-in"
        width={440}
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={close}>
              Cancel
            </Button>
            <Button
              type="button"
              $variant="primary"
              $tone="destructive"
              disabled={busy || !challenge || !codeReady(code)}
              onClick={() => void turnOff()}
            >
              {busy ? 'Checking...' : 'Turn off'}
            </Button>
          </>
        }
      >
        <div style={{ display: 'grid', gap: '1rem' }}>
          <p>{offText}</p>
          {challenge ? (
            <EmailedCode
              id="two-step-code"
              label="Verification code"
              code={code}
              onCode={setCode}
              busy={busy}
              countdown={countdown}
              onResend={() => void askForCode()}
            />
          ) : null}
          {error ? <FieldError>{error}</FieldError> : null}
        </div>
      </Modal>
    </>
  );
}

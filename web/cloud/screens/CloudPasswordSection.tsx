// Changing the cloud password: the current and new password, then a code the
// cloud e-mails to confirm it is the account's owner.

import { useState } from 'react';
import { Button } from '../../ui/buttons';
import { FieldError } from '../../ui/fields';
import { Modal } from '../../ui/Modal';
import { SettingsRow } from '../../ui/settings';
import { showToast } from '../../ui/toast';
import { authApi, twoFactorApi } from '../endpoints';
import { apiErrorText, errorStatus } from '../errors';
import { useAuth } from '../session/AuthProvider';
import { useCountdown } from './hooks';
import { codeReady, EmailedCode, ModalField } from './security-shared';
import { cloudPasswordProblem, retrySeconds } from './texts';

export const PASSWORD_HINT_ON = 'Changing it asks for a code we email you, to confirm it is you.';
export const PASSWORD_HINT_OFF =
  'Changing your password needs two-step sign-in, so we can email you a code to confirm it is you. Turn on two-step sign-in first.';
export const WRONG_PASSWORD_CODE = 'That code is wrong or has expired. A wrong try uses the code up, so send a new one.';

interface Draft {
  current: string;
  next: string;
  confirm: string;
}

const EMPTY: Draft = { current: '', next: '', confirm: '' };

/** The first problem of the three passwords, checked before anything is sent. */
export function passwordChangeProblem({ current, next, confirm }: Draft): string | null {
  if (current === '') return 'Enter your current password.';
  const problem = cloudPasswordProblem(next);
  if (problem) return `New password: ${problem}`;
  if (next === current) return 'The new password must be different from the current one.';
  if (next !== confirm) return 'The two new passwords do not match.';
  return null;
}

function failureText(error: unknown): string {
  return apiErrorText(error, '');
}

export function CloudPasswordSection() {
  const { user } = useAuth();
  const twoStepOn = user?.has_mfa?.is_active === true;
  const [open, setOpen] = useState(false);
  const [draft, setDraft] = useState<Draft>(EMPTY);
  const [codeAsked, setCodeAsked] = useState(false);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [countdown, setCountdown] = useCountdown();

  const close = () => {
    setOpen(false);
    setDraft(EMPTY);
    setCodeAsked(false);
    setCode('');
    setCountdown(0);
    setError(null);
  };

  const checked = (): boolean => {
    const problem = passwordChangeProblem(draft);
    setError(problem);
    return problem === null;
  };

  const requestCode = async () => {
    if (busy || !checked()) return;
    setBusy(true);
    try {
      const challenge = await twoFactorApi.requestCode('password_change');
      setCodeAsked(true);
      setCode('');
      setCountdown(retrySeconds(challenge?.retry_after));
    } catch (failure) {
      setError(apiErrorText(failure, 'Could not send a code.'));
    } finally {
      setBusy(false);
    }
  };

  const update = async () => {
    if (busy || !checked()) return;
    setBusy(true);
    try {
      await authApi.changePassword({ old_password: draft.current, new_password: draft.next, token: code.trim() });
      showToast('Password updated', 'success');
      close();
    } catch (failure) {
      const text = failureText(failure);
      if (errorStatus(failure) === 401 && /otp/i.test(text)) setError(WRONG_PASSWORD_CODE);
      else setError(apiErrorText(failure, 'Could not change the password.'));
      if (/otp|2fa session/i.test(text)) setCode('');
    } finally {
      setBusy(false);
    }
  };

  const allFilled = draft.current !== '' && draft.next !== '' && draft.confirm !== '';
  const set = (key: keyof Draft) => (value: string) => setDraft((d) => ({ ...d, [key]: value }));

  return (
    <>
      <SettingsRow id="cloud-password" title="Password" hint={twoStepOn ? PASSWORD_HINT_ON : PASSWORD_HINT_OFF}>
        <Button type="button" $variant="secondary" disabled={!twoStepOn} onClick={() => setOpen(true)}>
          Change password
        </Button>
      </SettingsRow>
      <Modal
        open={open}
        onClose={close}
        title="Change your password"
        width={440}
        footer={
          codeAsked ? (
            <Button type="button" $variant="primary" disabled={busy || !codeReady(code)} onClick={() => void update()}>
              {busy ? 'Updating...' : 'Update password'}
            </Button>
          ) : (
            <Button type="button" $variant="primary" disabled={busy || !allFilled} onClick={() => void requestCode()}>
              {busy ? 'Sending...' : 'Email me a code'}
            </Button>
          )
        }
      >
        <div style={{ display: 'grid', gap: '1rem' }}>
          <ModalField id="cloud-password-current" label="Current password" password value={draft.current} onChange={set('current')} />
          <ModalField
            id="cloud-password-new"
            label="New password"
            password
            placeholder="At least 8 characters, letters and numbers"
            value={draft.next}
            onChange={set('next')}
          />
          <ModalField id="cloud-password-confirm" label="Confirm new password" password value={draft.confirm} onChange={set('confirm')} />
          {codeAsked ? (
            <EmailedCode
              id="cloud-password-code"
              label="Code we emailed you"
              code={code}
              onCode={setCode}
              busy={busy}
              countdown={countdown}
              onResend={() => void requestCode()}
            />
          ) : null}
          {error ? <FieldError>{error}</FieldError> : null}
        </div>
      </Modal>
    </>
  );
}

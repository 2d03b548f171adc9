// After a new account: confirm the e-mail, then create the first business.

import { useRef, useState, type FormEvent } from 'react';
import { StartNotices } from '../../access/screens/start-fields';
import { STORE_FIELD_IDS, StoreDetailsFields, focusFirstInvalid } from '../../access/setup/StoreDetailsFields';
import { storeProfileProblems, type FieldErrors, type StoreProfileDraft } from '../../access/setup/checks';
import {
  StartButton,
  StartFooter,
  StartForm,
  StartInput,
  StartLabel,
  StartLede,
  StartScreen,
  StartStack,
  StartTextButton,
  StartTitle,
} from '../../ui/start';
import { showToast } from '../../ui/toast';
import { saveTokens } from '../client';
import { authApi, businessApi } from '../endpoints';
import { apiErrorText, errorStatus, isRequestError } from '../errors';
import { useAuth } from '../session/AuthProvider';
import { useCountdown } from './hooks';
import { CONFIRM_EMAIL_FIRST, businessCreateErrorText, minutesAndSeconds, tokenFromLink } from './texts';

export const NOT_CONFIRMED_YET = 'We have not seen your confirmation yet. Open the link in the email, then press Continue again.';
export const PASTE_WHOLE_LINK = 'Paste the whole link from the email, or the code in it.';
export const RESEND_WAIT_SECONDS = 300;

function retryAfterHeader(error: unknown): number {
  if (!isRequestError(error)) return 0;
  const headers = (error.response?.headers ?? {}) as Record<string, unknown>;
  const value = Number(headers['retry-after']);
  return Number.isFinite(value) && value > 0 ? Math.ceil(value) : 0;
}

export function OnboardingFlow() {
  const auth = useAuth();
  const user = auth.user;
  const [verified, setVerified] = useState(() => user?.is_active !== false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [pasted, setPasted] = useState('');
  const [countdown, setCountdown] = useCountdown();
  const [form, setForm] = useState<StoreProfileDraft>(() => ({
    name: '',
    email: typeof user?.email === 'string' ? user.email : '',
    phone: '',
    address: '',
  }));
  const [fieldErrors, setFieldErrors] = useState<FieldErrors<keyof StoreProfileDraft>>({});
  const formRef = useRef<HTMLFormElement>(null);

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    setInfo(null);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const toBusinessStep = async () => {
    await auth.refreshUser().catch(() => undefined);
    setVerified(true);
  };

  const checkConfirmed = async () => {
    try {
      const fresh = await authApi.meFresh();
      if (fresh.is_active === false) {
        setError(NOT_CONFIRMED_YET);
        return;
      }
      await toBusinessStep();
    } catch (failure) {
      setError(apiErrorText(failure, 'Could not check your email confirmation.'));
    }
  };

  const confirmPasted = async () => {
    const token = tokenFromLink(pasted);
    if (token === '') {
      setError(PASTE_WHOLE_LINK);
      return;
    }
    try {
      const tokens = await authApi.confirmEmail(token);
      if (tokens && typeof tokens.access_token === 'string') {
        await saveTokens(tokens.access_token, tokens.refresh_token ?? '');
      }
      await toBusinessStep();
      showToast('Email confirmed', 'success');
    } catch (failure) {
      const status = errorStatus(failure);
      if (status === 409) await checkConfirmed();
      else if (status === 400) setError('That link or code is not right. Copy it again from the email.');
      else setError(apiErrorText(failure, 'Could not confirm the email.'));
    }
  };

  const resend = async () => {
    const email = typeof user?.email === 'string' ? user.email : '';
    if (email === '') return;
    try {
      await authApi.resendConfirmation(email);
      setInfo('We sent the email again. Check your inbox and spam folder.');
      setCountdown(RESEND_WAIT_SECONDS);
    } catch (failure) {
      const status = errorStatus(failure);
      if (status === 429) {
        const wait = retryAfterHeader(failure);
        if (wait > 0) setCountdown(wait);
        setError(apiErrorText(failure));
      } else if (status === 409) {
        await checkConfirmed();
      } else {
        setError(apiErrorText(failure, 'Could not send the email.'));
      }
    }
  };

  const createBusiness = async (e: FormEvent) => {
    e.preventDefault();
    const check = storeProfileProblems(form, { online: true });
    setFieldErrors(check.errors);
    if (!check.profile) {
      focusFirstInvalid(formRef.current, check.errors, STORE_FIELD_IDS);
      return;
    }
    const profile = check.profile;
    await run(async () => {
      try {
        await businessApi.create({
          name: profile.name,
          email: (form.email ?? '').trim(),
          phone_no: profile.phone,
          address: profile.address,
          country: 'NG',
        });
        await auth.completeBusinessSetup();
      } catch (failure) {
        const text = businessCreateErrorText(failure);
        setError(text);
        if (text === CONFIRM_EMAIL_FIRST) setVerified(false);
      }
    });
  };

  const notices = <StartNotices info={info} error={error} />;
  const wrongAccount = (
    <StartFooter>
      <span>Wrong account?</span>
      <StartTextButton onClick={() => void auth.logout()}>Sign out</StartTextButton>
    </StartFooter>
  );

  if (verified) {
    return (
      <StartScreen view="onboarding-business" step="Step 2 of 2" busy={busy}>
        <StartStack>
          <div>
            <StartTitle>Your store</StartTitle>
            <StartLede>This appears on receipts and reports. You can change it later.</StartLede>
          </div>
          {notices}
          <StartForm ref={formRef} onSubmit={(e) => void createBusiness(e)} noValidate>
            <StoreDetailsFields value={form} onChange={setForm} errors={fieldErrors} busy={busy} online />
            <StartButton type="submit" $kind="primary" $size="l" disabled={busy}>
              {busy ? 'Creating…' : 'Create my store'}
            </StartButton>
          </StartForm>
          {wrongAccount}
        </StartStack>
      </StartScreen>
    );
  }

  return (
    <StartScreen view="onboarding-verify" step="Step 1 of 2" busy={busy}>
      <StartStack>
        <div>
          <StartTitle>Confirm your email</StartTitle>
          <StartLede>{`We sent a link to ${user?.email ?? ''}. Open it, then come back here and press Continue.`}</StartLede>
        </div>
        {notices}
        <StartButton type="button" $kind="primary" $size="l" disabled={busy} onClick={() => void run(checkConfirmed)}>
          {busy ? 'Checking…' : 'I have confirmed, continue'}
        </StartButton>
        <StartForm
          onSubmit={(e) => {
            e.preventDefault();
            void run(confirmPasted);
          }}
          noValidate
        >
          <StartLabel htmlFor="onboarding-link">Or paste the link or code from the email</StartLabel>
          <StartInput
            id="onboarding-link"
            value={pasted}
            autoComplete="off"
            spellCheck={false}
            disabled={busy}
            onChange={(e) => setPasted(e.target.value)}
          />
          <StartButton type="submit" disabled={busy || pasted.trim() === ''}>
            Confirm
          </StartButton>
        </StartForm>
        <StartButton type="button" disabled={busy || countdown > 0} onClick={() => void run(resend)}>
          {countdown > 0 ? `Send the email again in ${minutesAndSeconds(countdown)}` : 'Send the email again'}
        </StartButton>
        {wrongAccount}
      </StartStack>
    </StartScreen>
  );
}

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
import { CONFIRM_EMAIL_TITLE, confirmEmailText, resendLabel, useEmailConfirmation } from './email-confirmation';
import { CONFIRM_EMAIL_FIRST, businessCreateErrorText } from './texts';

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
  const [form, setForm] = useState<StoreProfileDraft>(() => ({
    name: '',
    email: typeof user?.email === 'string' ? user.email : '',
    phone: '',
    address: '',
  }));
  const [fieldErrors, setFieldErrors] = useState<FieldErrors<keyof StoreProfileDraft>>({});
  const formRef = useRef<HTMLFormElement>(null);

  const confirmation = useEmailConfirmation({
    email: typeof user?.email === 'string' ? user.email : '',
    isConfirmed: async () => (await authApi.meFresh()).is_active !== false,
    confirm: async (token) => {
      const tokens = await authApi.confirmEmail(token);
      if (tokens && typeof tokens.access_token === 'string') {
        await saveTokens(tokens.access_token, tokens.refresh_token ?? '');
      }
    },
    resend: async (email) => {
      await authApi.resendConfirmation(email);
    },
    onConfirmed: async (how) => {
      await auth.refreshUser().catch(() => undefined);
      setError(null);
      setVerified(true);
      if (how === 'pasted') showToast('Email confirmed', 'success');
    },
    statusOf: errorStatus,
    retryAfterOf: retryAfterHeader,
    textOf: (failure, fallback) => apiErrorText(failure, fallback),
  });

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await work();
    } finally {
      setBusy(false);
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
        if (text === CONFIRM_EMAIL_FIRST) {
          confirmation.setError(text);
          setVerified(false);
        } else setError(text);
      }
    });
  };

  const notices = <StartNotices info={null} error={error} />;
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

  const checking = confirmation.busy;
  return (
    <StartScreen view="onboarding-verify" step="Step 1 of 2" busy={checking}>
      <StartStack>
        <div>
          <StartTitle>{CONFIRM_EMAIL_TITLE}</StartTitle>
          <StartLede>{confirmEmailText(user?.email ?? '')}</StartLede>
        </div>
        <StartNotices info={confirmation.info} error={confirmation.error} />
        <StartButton type="button" $kind="primary" $size="l" disabled={checking} onClick={() => void confirmation.checkConfirmed()}>
          {checking ? 'Checking…' : 'I have confirmed, continue'}
        </StartButton>
        <StartForm
          onSubmit={(e) => {
            e.preventDefault();
            void confirmation.confirmPasted();
          }}
          noValidate
        >
          <StartLabel htmlFor="onboarding-link">Or paste the link or code from the email</StartLabel>
          <StartInput
            id="onboarding-link"
            value={confirmation.pasted}
            autoComplete="off"
            spellCheck={false}
            disabled={checking}
            onChange={(e) => confirmation.setPasted(e.target.value)}
          />
          <StartButton type="submit" disabled={checking || confirmation.pasted.trim() === ''}>
            Confirm
          </StartButton>
        </StartForm>
        <StartButton type="button" disabled={checking || confirmation.countdown > 0} onClick={() => void confirmation.resend()}>
          {resendLabel(confirmation.countdown)}
        </StartButton>
        {wrongAccount}
      </StartStack>
    </StartScreen>
  );
}

// The cloud sign-in: sign in, create an account, the e-mailed two-step code,
// and the way to a forgotten password.

import { useState, type FormEvent } from 'react';
import { SignInField, StartNotices } from '../../access/screens/start-fields';
import type { LoginOutcome } from '../../frame/contracts/auth';
import { useDesktop } from '../../store/desktop-context';
import {
  StartButton,
  StartFooter,
  StartForm,
  StartLede,
  StartNotice,
  StartScreen,
  StartStack,
  StartTextButton,
  StartTitle,
} from '../../ui/start';
import { showToast } from '../../ui/toast';
import { authApi } from '../endpoints';
import { TWO_FACTOR_TEXT } from '../account-requests';
import { apiErrorText } from '../errors';
import { useAuth } from '../session/AuthProvider';
import { ForgotPassword } from './ForgotPassword';
import { useCloudOnline, useCountdown } from './hooks';
import { sendNewCodeText } from './security-shared';
import { cloudPasswordProblem, codeErrorText, retrySeconds, signUpErrorText } from './texts';

type View = 'signin' | 'register' | 'forgot';
type Challenge = NonNullable<LoginOutcome['twoFactor']>;

export const NEEDS_ONLINE_SIGN_IN_TEXT =
  'This computer is signed in but has no saved copy of your store yet. Connect to the internet and sign in once.';
export const ACCOUNT_READY_TEXT = 'Your account is ready. Sign in to continue.';
export const CODE_SENT_TEXT = 'We emailed you a code. It is good for 5 minutes.';

const withoutSpaces = (text: string) => text.replace(/\s+/g, '');

export function SignInScreen() {
  const auth = useAuth();
  const desktop = useDesktop();
  const online = useCloudOnline();
  const [view, setViewState] = useState<View>('signin');
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [referral, setReferral] = useState('');
  const [challenge, setChallenge] = useState<Challenge | null>(null);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [countdown, setCountdown] = useCountdown();

  const twoStep = challenge !== null;
  const registering = view === 'register';
  const canSubmit = twoStep
    ? code.trim().length >= 4
    : registering
      ? name.trim() !== '' && email !== '' && password !== ''
      : email !== '' && password !== '';

  const setView = (next: View) => {
    setViewState(next);
    setError(null);
    setInfo(null);
    setChallenge(null);
    setCode('');
  };

  const takeChallenge = (next: Challenge) => {
    setChallenge(next);
    setCountdown(retrySeconds(next.retry_after));
    setInfo(next.sent === true ? CODE_SENT_TEXT : typeof next.message === 'string' ? next.message : null);
  };

  const signIn = async (withCode: boolean) => {
    const outcome = await auth.login(email.trim(), password, withCode ? code.trim() : undefined);
    if (outcome.twoFactor) {
      takeChallenge(outcome.twoFactor);
      return;
    }
    showToast('Login successful', 'success');
  };

  const register = async () => {
    const problem = cloudPasswordProblem(password);
    if (problem) {
      setError(problem);
      return;
    }
    try {
      await authApi.signUp({
        name: name.trim(),
        email: email.trim(),
        password,
        ...(referral.trim() ? { referral_code: referral.trim() } : {}),
      });
    } catch (failure) {
      setError(signUpErrorText(failure));
      return;
    }
    try {
      const outcome = await auth.login(email.trim(), password);
      if (outcome.twoFactor) {
        setViewState('signin');
        takeChallenge(outcome.twoFactor);
      } else {
        showToast('Login successful', 'success');
      }
    } catch {
      setViewState('signin');
      setInfo(ACCOUNT_READY_TEXT);
    }
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || !canSubmit) return;
    setError(null);
    setBusy(true);
    try {
      if (view === 'register') {
        await register();
      } else {
        const hadChallenge = challenge !== null;
        try {
          await signIn(hadChallenge);
        } catch (failure) {
          setError(codeErrorText(failure, hadChallenge));
          if (hadChallenge) setCode('');
        }
      }
    } finally {
      setBusy(false);
    }
  };

  const sendNewCode = async () => {
    if (busy || countdown > 0) return;
    setBusy(true);
    setError(null);
    setCode('');
    try {
      await signIn(false);
    } catch (failure) {
      setError(apiErrorText(failure, 'Could not send a new code.'));
    } finally {
      setBusy(false);
    }
  };

  const leaveChallenge = () => {
    setChallenge(null);
    setCode('');
    setError(null);
    setInfo(null);
    setPassword('');
  };

  if (view === 'forgot') {
    return (
      <ForgotPassword
        email={email.trim()}
        online={online}
        onBack={(address) => {
          setView('signin');
          if (address !== undefined) setEmail(address);
          setPassword('');
        }}
      />
    );
  }

  let title = 'Welcome back';
  let lede = 'Sign in to open your store and start selling.';
  if (twoStep) {
    title = 'Enter your code';
    lede = TWO_FACTOR_TEXT;
  } else if (registering) {
    title = 'Create your account';
    lede = 'Set up Kavra for your store. It takes a few minutes.';
  }

  let submitLabel = busy ? 'Signing in...' : 'Sign in';
  if (twoStep) submitLabel = busy ? 'Checking...' : 'Verify and sign in';
  else if (registering) submitLabel = busy ? 'Creating account...' : 'Create account';

  const offlineNotice = auth.needsOnlineSignIn
    ? NEEDS_ONLINE_SIGN_IN_TEXT
    : !online
      ? `You are offline. ${registering ? 'Creating an account' : 'Signing in'} needs an internet connection.`
      : null;

  return (
    <StartScreen
      view={twoStep ? 'two-step' : view}
      busy={busy}
      onBack={desktop.mode === 'start' ? desktop.backToStart : undefined}
    >
      <StartStack>
        <div>
          <StartTitle>{title}</StartTitle>
          <StartLede>{lede}</StartLede>
        </div>
        {offlineNotice ? (
          <StartNotice $tone="warn" role="status">
            {offlineNotice}
          </StartNotice>
        ) : null}
        <StartNotices info={info} error={error} />
        <StartForm onSubmit={(e) => void submit(e)} noValidate>
          {twoStep ? (
            <SignInField
              id="signin-code"
              label="Verification code"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder="6-digit code"
              value={code}
              disabled={busy}
              autoFocus
              onChange={(e) => setCode(withoutSpaces(e.target.value))}
            />
          ) : (
            <>
              {registering ? (
                <SignInField
                  id="signin-name"
                  label="Your name"
                  autoComplete="name"
                  value={name}
                  disabled={busy}
                  onChange={(e) => setName(e.target.value)}
                />
              ) : null}
              <SignInField
                id="signin-email"
                label="Email"
                type="email"
                autoComplete="email"
                value={email}
                disabled={busy}
                onChange={(e) => setEmail(e.target.value)}
              />
              <SignInField
                id="signin-password"
                label="Password"
                password
                autoComplete={registering ? 'new-password' : 'current-password'}
                placeholder={registering ? 'At least 8 characters, letters and numbers' : 'Enter your password'}
                value={password}
                disabled={busy}
                onChange={(e) => setPassword(e.target.value)}
              />
              {registering ? (
                <SignInField
                  id="signin-referral"
                  label="Referral or coupon code (optional)"
                  autoComplete="off"
                  value={referral}
                  disabled={busy}
                  onChange={(e) => setReferral(e.target.value)}
                />
              ) : (
                <StartTextButton onClick={() => setView('forgot')}>Forgot password?</StartTextButton>
              )}
            </>
          )}
          <StartButton type="submit" $kind="primary" $size="l" disabled={busy || !canSubmit}>
            {submitLabel}
          </StartButton>
        </StartForm>
        {twoStep ? (
          <StartFooter>
            <StartTextButton disabled={busy || countdown > 0} onClick={() => void sendNewCode()}>
              {sendNewCodeText(countdown)}
            </StartTextButton>
            <StartTextButton onClick={leaveChallenge}>Use a different account</StartTextButton>
          </StartFooter>
        ) : registering ? (
          <StartFooter>
            <span>Already have an account?</span>
            <StartTextButton onClick={() => setView('signin')}>Sign in</StartTextButton>
          </StartFooter>
        ) : (
          <StartFooter>
            <span>New to Kavra?</span>
            <StartTextButton onClick={() => setView('register')}>Create an account</StartTextButton>
          </StartFooter>
        )}
      </StartStack>
    </StartScreen>
  );
}

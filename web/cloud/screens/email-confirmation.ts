// Confirming a new account's e-mail: "I have confirmed", the pasted link or
// code, and sending the e-mail again with its wait. The onboarding runs it
// over the page's session; the link wizard over the tokens of its own sign-in.

import { useState } from 'react';
import { useCountdown } from './hooks';
import { minutesAndSeconds, tokenFromLink } from './texts';

export const CONFIRM_EMAIL_TITLE = 'Confirm your email';
export const NOT_CONFIRMED_YET = 'We have not seen your confirmation yet. Open the link in the email, then press Continue again.';
export const PASTE_WHOLE_LINK = 'Paste the whole link from the email, or the code in it.';
export const WRONG_CONFIRM_LINK = 'That link or code is not right. Copy it again from the email.';
export const EMAIL_SENT_AGAIN = 'We sent the email again. Check your inbox and spam folder.';
export const RESEND_WAIT_SECONDS = 300;

/** "We sent a link to <e-mail>. Open it, then come back here and press Continue." */
export const confirmEmailText = (email: string) => `We sent a link to ${email}. Open it, then come back here and press Continue.`;

/** The resend button: "Send the email again", or its wait while counting. */
export const resendLabel = (countdown: number) =>
  countdown > 0 ? `Send the email again in ${minutesAndSeconds(countdown)}` : 'Send the email again';

/** What confirming needs from the account it runs for, and how its failures read. */
export interface ConfirmationCalls {
  email: string;
  /** Reads the account afresh: true once its e-mail is confirmed. */
  isConfirmed(): Promise<boolean>;
  /** Confirms with the token of the mailed link. */
  confirm(token: string): Promise<void>;
  resend(email: string): Promise<void>;
  /** Called once the e-mail is confirmed, by any of the three ways. */
  onConfirmed(how: 'checked' | 'pasted'): Promise<void>;
  statusOf(error: unknown): number | undefined;
  /** Seconds the server asked to wait (Retry-After), 0 when it did not say. */
  retryAfterOf(error: unknown): number;
  /** The failure in words, else the fallback. */
  textOf(error: unknown, fallback?: string): string;
}

export interface EmailConfirmation {
  busy: boolean;
  error: string | null;
  info: string | null;
  pasted: string;
  setPasted(value: string): void;
  /** Seconds before the e-mail may be sent again. */
  countdown: number;
  checkConfirmed(): Promise<void>;
  confirmPasted(): Promise<void>;
  resend(): Promise<void>;
  /** Sets a message from outside (a refusal that led here). */
  setError(text: string | null): void;
}

export function useEmailConfirmation(calls: ConfirmationCalls): EmailConfirmation {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [pasted, setPasted] = useState('');
  const [countdown, setCountdown] = useCountdown();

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

  const check = async () => {
    try {
      if (!(await calls.isConfirmed())) {
        setError(NOT_CONFIRMED_YET);
        return;
      }
    } catch (failure) {
      setError(calls.textOf(failure, 'Could not check your email confirmation.'));
      return;
    }
    await calls.onConfirmed('checked');
  };

  const confirmPasted = async () => {
    const token = tokenFromLink(pasted);
    if (token === '') {
      setError(PASTE_WHOLE_LINK);
      return;
    }
    try {
      await calls.confirm(token);
    } catch (failure) {
      const status = calls.statusOf(failure);
      if (status === 409) await check();
      else if (status === 400) setError(WRONG_CONFIRM_LINK);
      else setError(calls.textOf(failure, 'Could not confirm the email.'));
      return;
    }
    setPasted('');
    await calls.onConfirmed('pasted');
  };

  const resend = async () => {
    if (calls.email === '') return;
    try {
      await calls.resend(calls.email);
      setInfo(EMAIL_SENT_AGAIN);
      setCountdown(RESEND_WAIT_SECONDS);
    } catch (failure) {
      const status = calls.statusOf(failure);
      if (status === 429) {
        const wait = calls.retryAfterOf(failure);
        if (wait > 0) setCountdown(wait);
        setError(calls.textOf(failure));
      } else if (status === 409) {
        await check();
      } else {
        setError(calls.textOf(failure, 'Could not send the email.'));
      }
    }
  };

  return {
    busy,
    error,
    info,
    pasted,
    setPasted,
    countdown,
    checkConfirmed: () => run(check),
    confirmPasted: () => run(confirmPasted),
    resend: () => run(resend),
    setError,
  };
}

// The rules and error wording of the account screens.

import { apiErrorText, errorStatus, isRequestError } from '../errors';

export function cloudPasswordProblem(password: string): string | undefined {
  if (password.length < 8) return 'Use at least 8 characters.';
  if (!/[A-Za-z]/.test(password) || !/[0-9]/.test(password)) return 'Use letters and numbers.';
  return undefined;
}

export function signUpErrorText(error: unknown): string {
  switch (errorStatus(error)) {
    case 409:
      return 'An account with this email already exists. Sign in instead.';
    case 503:
      return 'New sign-ups are paused right now. Please try again later.';
    case 429:
      return 'Too many tries. Wait a moment and try again.';
    default:
      return apiErrorText(error, 'Could not create the account.');
  }
}

export const WRONG_SIGN_IN_CODE = 'That code is wrong or has expired. Each wrong try uses the code up, so ask for a new one.';

export function codeErrorText(error: unknown, hasChallenge: boolean): string {
  const status = errorStatus(error);
  if (status === 401 && hasChallenge) return WRONG_SIGN_IN_CODE;
  if (status === 503) return 'We could not send the code. Try again in a moment.';
  // A failure of our own (no connection, offline store) keeps its wording.
  if (!isRequestError(error) && error instanceof Error && error.message) return error.message;
  return apiErrorText(error, 'Login failed. Please check your credentials.');
}

export const CONFIRM_EMAIL_FIRST = 'Confirm your email first, then try again.';

function detailText(error: unknown): string {
  if (!isRequestError(error)) return '';
  const data: unknown = error.response?.data;
  const detail = data && typeof data === 'object' ? (data as { detail?: unknown }).detail : undefined;
  return typeof detail === 'string' ? detail : '';
}

export function businessCreateErrorText(error: unknown): string {
  const status = errorStatus(error);
  if (status === 401 && /verify your email/i.test(detailText(error))) return CONFIRM_EMAIL_FIRST;
  if (status === 409) return 'A business with this email already exists. Use a different business email.';
  return apiErrorText(error, 'Could not create the business.');
}

/**
 * The confirmation token in what was pasted: the token parameter of a link
 * (decoded), else a bare code without spaces, else nothing.
 */
export function tokenFromLink(text: string): string {
  const trimmed = text.trim();
  const match = /[?&]token=([^&\s#]*)/.exec(trimmed);
  if (match) {
    try {
      return decodeURIComponent(match[1]);
    } catch {
      return match[1];
    }
  }
  return /\s/.test(trimmed) ? '' : trimmed;
}

/** "4:59": whole minutes and two-digit seconds. */
export function minutesAndSeconds(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** Seconds to wait before asking for another code: retry_after rounded up, 0 when missing. */
export function retrySeconds(retryAfter: unknown): number {
  const value = Number(retryAfter);
  return Number.isFinite(value) && value > 0 ? Math.ceil(value) : 0;
}

// Request errors of the cloud client and the texts the screens show for them.
// A request error is axios' error object: a message, a code saying what kind
// of failure it was, and the response when the server answered. Telling them
// apart needs no HTTP library, so the start-up code can ask without loading it
// (the errors themselves are made in errors.ts, beside the client).

import type { AxiosError } from 'axios';

export type RequestError = AxiosError;

export const DEFAULT_ERROR_TEXT = 'Something went wrong.';
export const TOO_MANY_REQUESTS_TEXT = 'Too many requests. Wait a moment and try again.';

// By its flag, which every request error carries, and not by its class: the
// screens and the start-up code ask this without loading the HTTP library.
export function isRequestError(error: unknown): error is RequestError {
  return typeof error === 'object' && error !== null && 'isAxiosError' in error
    && (error as { isAxiosError?: unknown }).isAxiosError === true;
}

/** The status of the server's answer, or undefined when none came. */
export function errorStatus(error: unknown): number | undefined {
  if (!isRequestError(error)) return undefined;
  const status = error.response?.status;
  return typeof status === 'number' ? status : undefined;
}

/**
 * How long a 429 asks us to wait, in ms: Retry-After read as a number of
 * seconds above 0 (fractions allowed). An HTTP date, 0, a negative value, text
 * or any other status gives undefined, the way the sync reads it.
 */
export function retryAfterMs(error: unknown): number | undefined {
  if (errorStatus(error) !== 429 || !isRequestError(error)) return undefined;
  const headers = error.response?.headers as Record<string, unknown> | undefined;
  const raw = headers?.['retry-after'] ?? headers?.['Retry-After'];
  if (typeof raw !== 'string' || !/^\s*\d+(\.\d+)?\s*$/.test(raw)) return undefined;
  const seconds = Number(raw);
  return Number.isFinite(seconds) && seconds > 0 ? Math.ceil(seconds * 1000) : undefined;
}

/** True for a request error that got no answer at all: the network failed or it timed out. */
export function isUnanswered(error: unknown): boolean {
  return isRequestError(error) && errorStatus(error) === undefined && error.code !== 'ERR_BAD_REQUEST' && error.code !== 'ERR_CANCELED';
}

/** True for a request error without an answer or with a status of 500 or more. */
export function isNetworkClassError(error: unknown): boolean {
  if (!isRequestError(error)) return false;
  const status = errorStatus(error);
  return status === undefined || status >= 500;
}

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json => typeof value === 'object' && value !== null;
const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

function answerBody(error: RequestError): Json | null {
  const data: unknown = error.response?.data;
  return isObject(data) ? data : null;
}

/** The field a validation item is about: its field, else the last element of its loc. */
function itemField(item: Json): string | undefined {
  if (typeof item.field === 'string') return item.field;
  if (Array.isArray(item.loc) && item.loc.length > 0) {
    const last: unknown = item.loc[item.loc.length - 1];
    if (typeof last === 'string') return last;
  }
  return undefined;
}

function itemMessage(item: Json): string | undefined {
  if (nonEmptyText(item.message)) return item.message;
  if (nonEmptyText(item.msg)) return item.msg;
  return undefined;
}

function firstDetailText(detail: unknown[]): string | undefined {
  const first: unknown = detail[0];
  if (!isObject(first)) return undefined;
  const message = itemMessage(first);
  if (message === undefined) return undefined;
  const field = itemField(first);
  if (field && !message.toLowerCase().includes(field.toLowerCase())) return `${field}: ${message}`;
  return message;
}

/** The text to show the user for a failed cloud call. */
export function apiErrorText(error: unknown, fallback: string = DEFAULT_ERROR_TEXT): string {
  if (!isRequestError(error)) return fallback;
  if (errorStatus(error) === 429) return TOO_MANY_REQUESTS_TEXT;
  const body = answerBody(error);
  if (body) {
    if (nonEmptyText(body.detail)) return body.detail;
    if (Array.isArray(body.detail)) {
      const text = firstDetailText(body.detail);
      if (text !== undefined) return text;
    }
    if (nonEmptyText(body.error)) return body.error;
    if (nonEmptyText(body.message)) return body.message;
  }
  return error.message || fallback;
}

/** Field name → message of a 422 answer; the first message of a field wins. */
export function fieldErrors(error: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!isRequestError(error) || errorStatus(error) !== 422) return out;
  const detail = answerBody(error)?.detail;
  if (!Array.isArray(detail)) return out;
  for (const item of detail) {
    if (!isObject(item)) continue;
    const field = itemField(item);
    const message = itemMessage(item);
    if (field !== undefined && message !== undefined && !(field in out)) out[field] = message;
  }
  return out;
}

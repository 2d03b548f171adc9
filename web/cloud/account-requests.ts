// Account calls made beside the page's session: linking an offline store signs
// in, lists or creates businesses, or creates an account, while the store
// stays offline and the page's own session is untouched. These requests skip
// the shared client, its interceptors, its token refresh and the stored tokens.

import { clientId, getApiBaseUrl, stripTrailingSlashes } from './config';
import { shellFetch, DEFAULT_TIMEOUT_MS, type FetchLike } from './transport';

export interface CloudConfig {
  baseUrl: string;
  clientId: string;
  fetch: FetchLike;
  /** 30000 ms when not set. */
  timeoutMs?: number;
}

export const UNREACHABLE_TEXT = 'Could not reach Kavra. Check the internet connection and try again.';
/** Where the two-step code goes, in the words of every sign-in: the cloud e-mails it. */
export const TWO_FACTOR_TEXT = 'This account uses two-step sign-in. Check your email for the code.';

export class CloudError extends Error {
  constructor(
    message: string,
    /** The HTTP status; 0 when no answer came. */
    readonly status: number,
    /** The server's own message, when one was found. */
    readonly detail?: string,
    /** Seconds the server asked to wait before trying again (its Retry-After), 0 when it did not say. */
    readonly retryAfterSeconds: number = 0,
  ) {
    super(message);
    this.name = 'CloudError';
  }

  get network(): boolean {
    return this.status === 0;
  }
}

export class TwoFactorRequired extends Error {
  constructor() {
    super(TWO_FACTOR_TEXT);
    this.name = 'TwoFactorRequired';
  }
}

export function cloudConfig(): CloudConfig {
  return { baseUrl: getApiBaseUrl(), clientId: clientId(), fetch: shellFetch };
}

export interface CloudRequestOptions {
  body?: unknown;
  token?: string;
  businessId?: string;
}

const isText = (value: unknown): value is string => typeof value === 'string';

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error && error.message) return error.message;
  return String(error);
}

/** The server's own message in a failed answer, if it has one. */
function serverMessage(body: unknown): string | undefined {
  if (isText(body)) return body.slice(0, 300);
  if (typeof body !== 'object' || body === null) return undefined;
  const record = body as Record<string, unknown>;
  if (isText(record.detail)) return record.detail;
  if (isText(record.message)) return record.message;
  if (Array.isArray(record.detail)) {
    const first: unknown = record.detail[0];
    const msg = typeof first === 'object' && first !== null ? (first as Record<string, unknown>).msg : undefined;
    if (isText(msg)) return msg;
  }
  return undefined;
}

async function readBody(answer: Response): Promise<unknown> {
  let text = '';
  try {
    text = await answer.text();
  } catch {
    text = '';
  }
  if (text === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

/** One request to the cloud; resolves with the answer's body or fails with CloudError. */
export async function cloudRequest<T = unknown>(
  config: CloudConfig,
  method: string,
  path: string,
  { body, token, businessId }: CloudRequestOptions = {},
): Promise<T> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (config.clientId) headers['Client-ID'] = config.clientId;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (token) headers.Authorization = `Bearer ${token}`;
  if (businessId) headers['X-Business-ID'] = businessId;

  const base = stripTrailingSlashes(config.baseUrl);
  if (base === '') throw new CloudError(UNREACHABLE_TEXT, 0, 'No Kavra server address is set.');
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), config.timeoutMs ?? DEFAULT_TIMEOUT_MS);
  let answer: Response;
  try {
    answer = await config.fetch(base + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: controller.signal,
    });
  } catch (error) {
    throw new CloudError(UNREACHABLE_TEXT, 0, failureText(error));
  } finally {
    clearTimeout(timer);
  }

  const parsed = await readBody(answer);
  if (answer.status < 200 || answer.status > 299) {
    const found = serverMessage(parsed);
    const wait = Number(answer.headers?.get('retry-after'));
    const retryAfter = Number.isFinite(wait) && wait > 0 ? Math.ceil(wait) : 0;
    throw new CloudError(found ?? `The server answered ${answer.status}.`, answer.status, found, retryAfter);
  }
  return parsed as T;
}

export interface CloudTokens {
  access_token: string;
  refresh_token: string;
}

/** Signs in; an answer without an access token means the account wants its two-step code. */
export async function cloudLogin(
  config: CloudConfig,
  email: string,
  password: string,
  code?: string,
): Promise<CloudTokens> {
  const body: Record<string, string> = { email, password };
  if (code) body.two_factor_code = code;
  const answer = await cloudRequest<Record<string, unknown> | null>(config, 'POST', '/auth/login', { body });
  const access = answer && typeof answer === 'object' ? answer.access_token : undefined;
  if (!isText(access) || access === '') throw new TwoFactorRequired();
  return { access_token: access, refresh_token: isText(answer?.refresh_token) ? answer.refresh_token : '' };
}

export interface SignUpBody {
  name: string;
  email: string;
  password: string;
  referral_code?: string;
}

export function cloudSignUp(config: CloudConfig, body: SignUpBody): Promise<unknown> {
  return cloudRequest(config, 'POST', '/auth/signup', { body });
}

export interface CloudBusinessList<B = Record<string, unknown>> {
  total_businesses: number;
  business: B[];
}

export function cloudBusinesses<B = Record<string, unknown>>(
  config: CloudConfig,
  token: string,
): Promise<CloudBusinessList<B>> {
  return cloudRequest(config, 'GET', '/users/businesses', { token });
}

export function cloudCreateBusiness<B = Record<string, unknown>>(
  config: CloudConfig,
  token: string,
  body: Record<string, unknown>,
): Promise<B> {
  return cloudRequest(config, 'POST', '/business/', { token, body: { ...body, country: 'NG' } });
}

/** Confirms a new account's e-mail with the token of the mailed link; the answer is a fresh pair of tokens. */
export function cloudConfirmEmail(config: CloudConfig, token: string): Promise<Partial<CloudTokens> | null> {
  return cloudRequest(config, 'GET', `/auth/confirm?token=${encodeURIComponent(token)}`);
}

/** Sends the confirmation e-mail again. */
export function cloudResendConfirmation(config: CloudConfig, email: string): Promise<unknown> {
  return cloudRequest(config, 'POST', '/auth/resend-email', { body: { email } });
}

/** The signed-in account as the cloud has it now. */
export function cloudMe(config: CloudConfig, token: string): Promise<{ is_active?: boolean; email?: string } | null> {
  return cloudRequest(config, 'GET', '/users/me', { token });
}

/** True when the cloud refused to create a business because the account's e-mail is not confirmed yet. */
export function isUnconfirmedEmail(error: unknown): boolean {
  return error instanceof CloudError && error.status === 401 && /verify your email/i.test(error.detail ?? '');
}

/** The text to show for a sign-in that failed through these calls. */
export function signInErrorText(error: unknown): string {
  if (error instanceof TwoFactorRequired) return error.message;
  if (error instanceof CloudError) {
    if (error.network) return 'Signing in needs an internet connection. Check the connection and try again.';
    if (error.status === 400 || error.status === 401 || error.status === 403) {
      return error.detail || 'The email or password is not right.';
    }
    if (error.status === 429) return 'Too many tries. Wait a minute and try again.';
    return error.message;
  }
  if (error instanceof Error && error.message) return error.message;
  return String(error);
}

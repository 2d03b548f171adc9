// The one HTTP client of the cloud, `api`. It adds the session and business
// headers, refuses what cannot be sent (an offline store, a computer that is
// offline, custom orders without a business), renews an expired access token
// once for every request that needs it, and sends through the shell's HTTP
// service (see transport.ts).

import axios, { AxiosHeaders, type AxiosInstance, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import {
  clientId,
  cloudSettings,
  getApiBaseUrl,
  isOfflineOnlyMode,
  OFFLINE_ONLY_TEXT,
  onApiBaseUrlChange,
} from './config';
import { connectivity } from './connectivity';
import { badRequestError, errorStatus, isRequestError, networkError } from './errors';
import { DEFAULT_TIMEOUT_MS, shellFetch, shellFetchAdapter } from './transport';

export const NO_CONNECTION_TEXT = 'Network Error: no internet connection';
export const NO_BUSINESS_FOR_CUSTOM_ORDERS = 'Choose a business before using custom orders.';
export const NO_SERVER_ADDRESS_TEXT = 'Network Error: no Kavra server address is set';
export const PROBE_TIMEOUT_MS = 6_000;

export const api: AxiosInstance = axios.create({
  baseURL: getApiBaseUrl(),
  timeout: DEFAULT_TIMEOUT_MS,
  adapter: shellFetchAdapter,
  headers: { 'Content-Type': 'application/json' },
  // The transport encodes bodies and reads answers itself (JSON only when the
  // server says so); axios' own guessing would turn a text answer "42" into a number.
  transformRequest: [(data: unknown) => data],
  transformResponse: [(data: unknown) => data],
});

onApiBaseUrlChange((base) => {
  api.defaults.baseURL = base;
});

// ---- session tokens --------------------------------------------------------

export function saveTokens(access: string, refresh: string): Promise<void> {
  return cloudSettings().save({ accessToken: access, refreshToken: refresh });
}

export function clearTokens(): Promise<void> {
  return cloudSettings().save({ accessToken: undefined, refreshToken: undefined });
}

export function currentAccessToken(): string | null {
  return cloudSettings().get().accessToken || null;
}

const isText = (value: unknown): value is string => typeof value === 'string' && value !== '';

type SessionEndListener = () => void;
const sessionEndListeners = new Set<SessionEndListener>();

/**
 * Calls `listener` each time the cloud refuses to renew the session (its
 * tokens are then cleared): the session provider signs the user out to the
 * sign-in. Returns the function that removes it.
 */
export function onSessionRefused(listener: SessionEndListener): () => void {
  sessionEndListeners.add(listener);
  return () => {
    sessionEndListeners.delete(listener);
  };
}

function tellSessionRefused(): void {
  for (const listener of [...sessionEndListeners]) {
    try {
      listener();
    } catch {
      // One listener's failure must not keep the others from hearing it.
    }
  }
}

async function readJson(answer: Response): Promise<Record<string, unknown> | null> {
  try {
    const parsed: unknown = JSON.parse(await answer.text());
    return typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * Renews the session with the stored refresh token; resolves to the new access
 * token, or null. A refusal (400, 401, 403) ends the session; no answer at all
 * keeps it, so the account goes on working from the cache while offline.
 */
export async function refreshSession(timeoutMs: number = DEFAULT_TIMEOUT_MS): Promise<string | null> {
  // Every request that meets a 401 waits on this one: it must end, head and
  // body, within the cloud request time-out like any other request.
  const abort = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      abort.abort();
      reject(new Error(`timeout of ${timeoutMs}ms exceeded`));
    }, timeoutMs);
  });
  try {
    return await renewSession(abort.signal, (step) => Promise.race([step, timedOut]));
  } finally {
    clearTimeout(timer);
  }
}

async function renewSession(
  signal: AbortSignal,
  inTime: <V>(step: Promise<V>) => Promise<V>,
): Promise<string | null> {
  const settings = cloudSettings();
  const refreshToken = settings.get().refreshToken;
  const base = getApiBaseUrl();
  if (!refreshToken || base === '') return null;
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  const client = clientId();
  if (client) headers['Client-ID'] = client;
  let answer: Response;
  try {
    answer = await inTime(
      shellFetch(`${base}/auth/refresh`, {
        method: 'POST',
        headers,
        body: JSON.stringify({ refresh_token: refreshToken }),
        signal,
      }),
    );
  } catch {
    connectivity.reportFailure();
    return null;
  }
  connectivity.reportSuccess();
  // A sign-out or a new sign-in while the refresh ran wins over its outcome.
  const sessionUnchanged = () => settings.get().refreshToken === refreshToken;
  if (answer.status === 400 || answer.status === 401 || answer.status === 403) {
    if (sessionUnchanged()) {
      await clearTokens();
      tellSessionRefused();
    }
    return null;
  }
  if (!answer.ok) return null;
  // A body that never ends is no answer: the session is kept.
  const body = await inTime(readJson(answer)).catch(() => null);
  if (!body || !isText(body.access_token) || !sessionUnchanged()) return null;
  // A server that does not rotate the refresh token leaves the one we have valid.
  await saveTokens(body.access_token, isText(body.refresh_token) ? body.refresh_token : refreshToken);
  return body.access_token;
}

let refreshing: Promise<string | null> | null = null;

/** One refresh at a time: every request that meets a 401 meanwhile waits for the same one. */
function sharedRefresh(): Promise<string | null> {
  if (!refreshing) {
    refreshing = refreshSession()
      .catch(() => null)
      .finally(() => {
        refreshing = null;
      });
  }
  return refreshing;
}

// ---- interceptors ----------------------------------------------------------

function routeOf(config: InternalAxiosRequestConfig): string {
  const url = config.url ?? '';
  return url.startsWith('/') ? url : `/${url}`;
}

function beforeRequest(config: InternalAxiosRequestConfig): InternalAxiosRequestConfig {
  if (isOfflineOnlyMode()) throw networkError(OFFLINE_ONLY_TEXT, config);
  if (connectivity.isDefinitelyOffline()) throw networkError(NO_CONNECTION_TEXT, config);
  const settings = cloudSettings().get();
  if (!settings.businessId && routeOf(config).startsWith('/custom-orders')) {
    throw badRequestError(NO_BUSINESS_FOR_CUSTOM_ORDERS, config);
  }
  if (getApiBaseUrl() === '') throw networkError(NO_SERVER_ADDRESS_TEXT, config);
  const headers = AxiosHeaders.from(config.headers);
  if (settings.accessToken) headers.set('Authorization', `Bearer ${settings.accessToken}`);
  if (settings.xApiKey !== undefined) headers.set('x-api-key', settings.xApiKey);
  if (settings.businessId) headers.set('X-Business-ID', settings.businessId);
  headers.set('Client-ID', clientId());
  config.headers = headers;
  return config;
}

interface RetriableConfig extends InternalAxiosRequestConfig {
  _retriedAfterRefresh?: boolean;
}

async function afterFailure(error: unknown): Promise<AxiosResponse> {
  if (!isRequestError(error) || errorStatus(error) !== 401) throw error;
  const config = error.config as RetriableConfig | undefined;
  if (!config || config._retriedAfterRefresh) throw error;
  config._retriedAfterRefresh = true;
  const token = await sharedRefresh();
  if (!token) throw error;
  const headers = AxiosHeaders.from(config.headers);
  headers.set('Authorization', `Bearer ${token}`);
  config.headers = headers;
  return api.request(config);
}

api.interceptors.request.use(beforeRequest);
api.interceptors.response.use(undefined, afterFailure);

// ---- answers ---------------------------------------------------------------

function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
  }
  return btoa(binary);
}

/** An image answer as an address an <img> can show. */
export async function binaryToDataUrl(pending: Promise<AxiosResponse>): Promise<string> {
  const response = await pending;
  const data: unknown = response.data;
  if (typeof data === 'string') {
    return data.startsWith('data:') || data.startsWith('http') ? data : `data:image/png;base64,${data}`;
  }
  let bytes: Uint8Array;
  if (data instanceof ArrayBuffer) bytes = new Uint8Array(data);
  else if (ArrayBuffer.isView(data)) bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  else if (data instanceof Blob) bytes = new Uint8Array(await data.arrayBuffer());
  else bytes = new Uint8Array(0);
  const headers = response.headers as Record<string, unknown>;
  const given = headers['content-type'];
  const type = typeof given === 'string' && given !== '' ? given : 'image/png';
  return `data:${type};base64,${bytesToBase64(bytes)}`;
}

// ---- reachability probe ----------------------------------------------------

/** Any HTTP answer from the API base counts as reachable; a failure or the time-out does not. */
export async function probeCloud(): Promise<boolean> {
  const base = getApiBaseUrl();
  if (base === '') return false;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  try {
    const answer = await shellFetch(base, { method: 'GET', signal: controller.signal });
    answer.body?.cancel().catch(() => undefined);
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

connectivity.setProbe(probeCloud);

// How cloud requests leave the page. Inside the desktop shell they go through
// the shell's HTTP service, so the web view's cross-origin rules do not apply;
// outside it (a plain browser) the web view's own fetch is used. Tests put a
// fake fetch in place with setFetchImplementation; nothing else changes.

import { AxiosHeaders, CanceledError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { inDesktopShell } from '../frame/native';
import { loadShellService } from '../frame/shellServices';
import { cloudSettings, getApiBaseUrl, stripTrailingSlashes } from './config';
import { connectivity } from './connectivity';
import { badResponseError, networkError, timeoutError } from './errors';
import { normalizeTimestamps } from './timestamps';

export type FetchLike = (address: string, init?: RequestInit) => Promise<Response>;

export const DEFAULT_TIMEOUT_MS = 30_000;

let fetchOverride: FetchLike | null = null;

/** Replaces the way requests are sent (a fake in tests); null restores the shell's or the web view's. */
export function setFetchImplementation(fetchImpl: FetchLike | null): void {
  fetchOverride = fetchImpl;
}

/** True when the address is the API base itself or lies under it. */
export function isApiAddress(address: string, base: string = getApiBaseUrl()): boolean {
  if (base === '') return false;
  return address === base || address.startsWith(`${base}/`) || address.startsWith(`${base}?`);
}

/**
 * Adds X-Device-ID to a request for the API base when the request has none and
 * this computer has a device id: the one of the business the request names
 * (else the chosen business), else the store's own.
 */
export function withDeviceHeader(address: string, options: RequestInit = {}): RequestInit {
  if (!isApiAddress(address)) return options;
  const headers = new Headers(options.headers);
  if (headers.has('X-Device-ID')) return options;
  const settings = cloudSettings().get();
  const businessId = headers.get('X-Business-ID') || settings.businessId;
  const deviceId = (businessId ? settings.deviceIds?.[businessId] : undefined) ?? settings.install?.deviceId;
  if (!deviceId) return options;
  headers.set('X-Device-ID', deviceId);
  return { ...options, headers };
}

/** Sends one request the way every cloud call of the page is sent. */
export async function shellFetch(address: string, options: RequestInit = {}): Promise<Response> {
  const init = withDeviceHeader(address, options);
  if (fetchOverride) return fetchOverride(address, init);
  if (inDesktopShell) {
    const http = await loadShellService<typeof import('../frame/shell/http')>('http');
    return http.fetch(address, init);
  }
  return fetch(address, init);
}

function isFormData(body: unknown): body is FormData {
  return typeof FormData !== 'undefined' && body instanceof FormData;
}

function flattenHeaders(config: InternalAxiosRequestConfig): Record<string, string> {
  const raw = AxiosHeaders.from(config.headers).toJSON() as Record<string, unknown>;
  const out: Record<string, string> = {};
  for (const [name, value] of Object.entries(raw)) {
    if (value === undefined || value === null || value === false || value === '') continue;
    out[name] = Array.isArray(value) ? value.join(', ') : String(value);
  }
  if (isFormData(config.data)) {
    // The transport writes the multipart boundary into its own Content-Type.
    for (const name of Object.keys(out)) if (name.toLowerCase() === 'content-type') delete out[name];
  }
  return out;
}

const isBlank = (value: unknown): boolean => value === undefined || value === null || value === '';

function paramText(value: unknown): string {
  return value instanceof Date ? value.toISOString() : String(value);
}

/** The query text of the parameters that carry a value ("" when none); 0 and false are values. */
export function queryText(params: unknown): string {
  if (!params || typeof params !== 'object') return '';
  const parts: string[] = [];
  const add = (key: string, value: unknown) => {
    if (!isBlank(value)) parts.push(`${encodeURIComponent(key)}=${encodeURIComponent(paramText(value))}`);
  };
  for (const [key, value] of Object.entries(params as Record<string, unknown>)) {
    if (Array.isArray(value)) for (const item of value) add(key, item);
    else add(key, value);
  }
  return parts.join('&');
}

/** The base without trailing slashes, the path (with its leading "/"), then the query. */
export function requestAddress(base: string, path: string | undefined, params?: unknown): string {
  const route = path ?? '';
  let address = stripTrailingSlashes(base) + (route.startsWith('/') ? route : `/${route}`);
  const query = queryText(params);
  if (query) address += (address.includes('?') ? '&' : '?') + query;
  return address;
}

function requestBody(data: unknown): BodyInit | undefined {
  if (data === undefined || data === null) return undefined;
  if (typeof data === 'string' || isFormData(data)) return data;
  if (data instanceof Blob || data instanceof ArrayBuffer || ArrayBuffer.isView(data)) return data as BodyInit;
  if (data instanceof URLSearchParams) return data;
  return JSON.stringify(data);
}

function responseHeaders(response: Response): Record<string, string> {
  const out: Record<string, string> = {};
  response.headers.forEach((value, name) => {
    out[name] = value;
  });
  return out;
}

async function readBody(response: Response, config: InternalAxiosRequestConfig): Promise<unknown> {
  if (config.responseType === 'arraybuffer') return response.arrayBuffer();
  if (config.responseType === 'blob') return response.blob();
  const text = await response.text();
  const type = response.headers.get('content-type') ?? '';
  if (!type.includes('application/json') || text === '') return text;
  return normalizeTimestamps(JSON.parse(text) as unknown);
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return '';
}

/** Aborts on the time-out or when the caller cancels; tells which of the two it was. */
function requestAbort(config: InternalAxiosRequestConfig, ms: number) {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, ms);
  const callerSignal = config.signal as AbortSignal | undefined;
  const onCancel = () => controller.abort();
  if (callerSignal?.aborted) controller.abort();
  else callerSignal?.addEventListener?.('abort', onCancel, { once: true });
  return {
    signal: controller.signal,
    timedOut: () => timedOut,
    cancelled: () => Boolean(callerSignal?.aborted) && !timedOut,
    done: () => {
      clearTimeout(timer);
      callerSignal?.removeEventListener?.('abort', onCancel);
    },
  };
}

/** The transport of the cloud client: axios' request sent with shellFetch. */
export async function shellFetchAdapter(config: InternalAxiosRequestConfig): Promise<AxiosResponse> {
  const ms = config.timeout && config.timeout > 0 ? config.timeout : DEFAULT_TIMEOUT_MS;
  const abort = requestAbort(config, ms);
  const address = requestAddress(config.baseURL ?? getApiBaseUrl(), config.url, config.params);
  let answer: Response;
  try {
    answer = await shellFetch(address, {
      method: (config.method ?? 'get').toUpperCase(),
      headers: flattenHeaders(config),
      body: requestBody(config.data),
      signal: abort.signal,
    });
  } catch (error) {
    abort.done();
    // A request the caller gave up on says nothing about the network.
    if (abort.cancelled()) throw new CanceledError(undefined, undefined, config);
    connectivity.reportFailure();
    if (abort.timedOut()) throw timeoutError(ms, config);
    const message = failureText(error);
    throw networkError(message ? `Network Error: ${message}` : 'Network Error', config);
  }
  abort.done();
  connectivity.reportSuccess();

  const response: AxiosResponse = {
    data: undefined,
    status: answer.status,
    statusText: answer.statusText,
    headers: responseHeaders(answer),
    config,
  };
  const ok = answer.status >= 200 && answer.status <= 299;
  try {
    response.data = await readBody(answer, config);
  } catch (error) {
    // The server did answer, so the monitor keeps its success.
    if (!ok) throw badResponseError(response, config);
    throw Object.assign(badResponseError(response, config), {
      message: `The answer could not be read: ${failureText(error) || 'unknown error'}`,
    });
  }
  if (!ok) throw badResponseError(response, config);
  return response;
}

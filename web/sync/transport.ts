// The bottom layer of cloud sync: one request with an abort timer and a typed
// failure, the device-token transport the sync client talks through, and the
// retry delay the client and the scheduler share.

import type { ChangesReply, PushBody, PushReply, SnapshotPageReply, SnapshotStartReply } from './wire';

export type SyncFetch = (url: string, init?: RequestInit) => Promise<Response>;

export type TransportErrorKind = 'network' | 'auth' | 'rate_limited' | 'server' | 'client';

export const DEFAULT_SYNC_TIMEOUT_MS = 30_000;
export const SYNC_DATA_TIMEOUT_MS = 60_000;
export const SYNC_PREFIX = '/sync/v2';

/** Every failure of a sync, device or link call; callers retry by `retryable` and `retryAfterMs`. */
export class TransportError extends Error {
  readonly kind: TransportErrorKind;
  readonly status?: number;
  readonly retryAfterMs?: number;

  constructor(kind: TransportErrorKind, message: string, status?: number, retryAfterMs?: number) {
    super(message);
    this.name = 'TransportError';
    this.kind = kind;
    if (status !== undefined) this.status = status;
    if (retryAfterMs !== undefined) this.retryAfterMs = retryAfterMs;
  }

  get retryable(): boolean {
    return this.kind === 'network' || this.kind === 'server' || this.kind === 'rate_limited';
  }
}

export function isTransportError(error: unknown): error is TransportError {
  return error instanceof TransportError;
}

function kindOf(status: number): TransportErrorKind {
  if (status === 401 || status === 403) return 'auth';
  if (status === 429) return 'rate_limited';
  if (status >= 500) return 'server';
  return 'client';
}

// Seconds only (fractions allowed); an HTTP date, a sign, hex or 0 is no usable wait.
const SECONDS = /^\s*(\d+(\.\d+)?|\.\d+)\s*$/;

export function retryAfterMs(header: string | null): number | undefined {
  if (header === null || !SECONDS.test(header)) return undefined;
  const seconds = Number(header);
  return Number.isFinite(seconds) && seconds > 0 ? seconds * 1000 : undefined;
}

/** "HTTP <status>", or the body's `detail` (JSON text when it is not a text). */
function failureMessage(status: number, text: string): string {
  let message = `HTTP ${status}`;
  try {
    const body: unknown = JSON.parse(text);
    if (typeof body === 'object' && body !== null && !Array.isArray(body) && 'detail' in body) {
      const detail = (body as { detail: unknown }).detail;
      message = typeof detail === 'string' ? detail : JSON.stringify(detail);
    }
  } catch {
    // An unreadable error body leaves the status line.
  }
  return message;
}

function sendFailureText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message || 'Network request failed';
}

export interface SyncRequestOptions {
  /** The caller never reads the reply, so any successful answer will do, an empty one included. */
  replyUnused?: boolean;
}

/**
 * Sends one request and gives its reply parsed as JSON. One timer bounds the
 * whole exchange, the response head and its body alike: a body that stalls
 * after its head, or a connection reset half-way through it, ends the call as
 * a network failure the caller retries. The timer also wins over a fetch that
 * ignores the abort signal, so a hung request always ends.
 */
export async function syncRequest<T = unknown>(
  fetchFn: SyncFetch,
  url: string,
  init: RequestInit = {},
  timeoutMs: number = DEFAULT_SYNC_TIMEOUT_MS,
  { replyUnused = false }: SyncRequestOptions = {},
): Promise<T> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort();
      reject(new Error(`The request timed out after ${timeoutMs} ms`));
    }, timeoutMs);
  });
  // Whatever of the exchange is still running when the timer fires loses the race.
  const inTime = <V,>(step: Promise<V>) => Promise.race([step, timedOut]);
  try {
    let response: Response;
    let text: string;
    try {
      response = await inTime(fetchFn(url, { ...init, signal: controller.signal }));
    } catch (error) {
      throw new TransportError('network', sendFailureText(error));
    }
    const ok = response.status >= 200 && response.status <= 299;
    if (ok && replyUnused) return undefined as T;
    try {
      text = await inTime(response.text());
    } catch (error) {
      if (ok) throw new TransportError('network', sendFailureText(error));
      text = '';
    }
    if (ok) {
      try {
        return JSON.parse(text) as T;
      } catch {
        throw new Error(`The server's reply to ${init.method ?? 'GET'} ${new URL(url).pathname} is not JSON.`);
      }
    }
    const kind = kindOf(response.status);
    const wait = kind === 'rate_limited' ? retryAfterMs(response.headers.get('Retry-After')) : undefined;
    throw new TransportError(kind, failureMessage(response.status, text), response.status, wait);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The text a failure is remembered and shown by. The server's words of a
 * refused sign-in ("Not authenticated") say nothing the screens can act on:
 * its status goes in front, and the screens word it by that status.
 */
export function failureText(error: { kind?: string; message: string; status?: number }): string {
  if (error.kind !== 'auth' || error.status === undefined) return error.message;
  if (new RegExp(`\\b${error.status}\\b`).test(error.message)) return error.message;
  return error.message ? `HTTP ${error.status}: ${error.message}` : `HTTP ${error.status}`;
}

export interface BackoffOptions {
  baseMs?: number;
  maxMs?: number;
  random?: () => number;
}

/** Full jitter: anywhere from 0 up to base x 2^failures, capped at 15 minutes. */
export function jitterBackoff(failures: number, options: BackoffOptions = {}): number {
  const { baseMs = 1000, maxMs = 900_000, random = Math.random } = options;
  const ceiling = Math.min(maxMs, baseMs * 2 ** Math.max(0, failures));
  return Math.floor(random() * ceiling);
}

/** Adds the parameters that carry a value, form-encoded. */
export function withQuery(path: string, params: Record<string, string | number | undefined | null>): string {
  const query = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) if (value !== undefined && value !== null) query.set(key, String(value));
  const text = query.toString();
  return text ? `${path}?${text}` : path;
}

export interface SyncTransportOptions {
  baseUrl: string;
  clientId: string;
  /** The device token; asked for before every call. */
  getToken: () => Promise<string>;
  fetch: SyncFetch;
  timeoutMs?: number;
}

export interface ChangesQuery {
  cursor: number | null;
  limit?: number;
  deviceId: string;
}

export interface SnapshotPageQuery {
  collection: string;
  after?: string | null;
  limit?: number | null;
  historySince?: string | null;
}

/** The sync data calls, made as the device with its token. */
export class SyncTransport {
  readonly baseUrl: string;
  private readonly timeoutMs: number;

  constructor(private readonly options: SyncTransportOptions) {
    this.baseUrl = options.baseUrl.replace(/\/+$/, '');
    this.timeoutMs = options.timeoutMs ?? DEFAULT_SYNC_TIMEOUT_MS;
  }

  async call<T = unknown>(method: string, path: string, body?: unknown): Promise<T> {
    const token = await this.options.getToken();
    const headers: Record<string, string> = {
      Authorization: `Bearer ${token}`,
      'client-id': this.options.clientId,
      Accept: 'application/json',
    };
    const init: RequestInit = { method, headers };
    if (body !== undefined) {
      headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    return syncRequest<T>(this.options.fetch, this.baseUrl + path, init, this.timeoutMs);
  }

  pushCommands(body: PushBody): Promise<PushReply> {
    return this.call('POST', `${SYNC_PREFIX}/commands`, body);
  }

  getChanges(query: ChangesQuery): Promise<ChangesReply> {
    const path = withQuery(`${SYNC_PREFIX}/changes`, {
      cursor: String(query.cursor ?? 0),
      device_id: query.deviceId,
      limit: query.limit,
    });
    return this.call('GET', path);
  }

  snapshotStart(deviceId: string, options: { historyDays?: number | null } = {}): Promise<SnapshotStartReply> {
    const path = withQuery(`${SYNC_PREFIX}/snapshot/start`, { device_id: deviceId, history_days: options.historyDays });
    return this.call('GET', path);
  }

  snapshotPage(query: SnapshotPageQuery): Promise<SnapshotPageReply> {
    const present = <V>(value: V | null | undefined) => (value === '' || value === 0 || value === null ? undefined : value);
    const path = withQuery(`${SYNC_PREFIX}/snapshot`, {
      collection: query.collection,
      history_since: present(query.historySince),
      after: present(query.after),
      limit: present(query.limit),
    });
    return this.call('GET', path);
  }
}

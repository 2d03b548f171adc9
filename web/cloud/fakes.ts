// Stand-ins for tests: an in-memory settings service and a fake transport
// that records every request and answers from a handler.

import type { AppSettings } from '../store/settings';
import { resetApiBaseUrl, setOfflineOnlyMode, type CloudSettings } from './config';
import { connectivity } from './connectivity';
import { setFetchImplementation, type FetchLike } from './transport';

export const TEST_BASE = 'https://api.example.test/api/v1';

export interface MemorySettings extends CloudSettings {
  saves: Array<Partial<AppSettings>>;
}

export function memorySettings(initial: AppSettings = {}): MemorySettings {
  let record: AppSettings = { ...initial };
  const saves: Array<Partial<AppSettings>> = [];
  return {
    saves,
    load: async () => record,
    get: () => record,
    save: async (patch) => {
      saves.push(patch);
      const next: Record<string, unknown> = { ...record, ...patch };
      for (const key of Object.keys(next)) if (next[key] === undefined) delete next[key];
      record = next as AppSettings;
    },
  };
}

export interface SentRequest {
  address: string;
  method: string;
  headers: Headers;
  body: unknown;
  signal: AbortSignal | null;
}

export type Handler = (request: SentRequest) => Response | Promise<Response>;

export function fakeTransport(handler: Handler = () => json({})) {
  const sent: SentRequest[] = [];
  let current = handler;
  const fetch: FetchLike = async (address, init = {}) => {
    const raw = init.body;
    const request: SentRequest = {
      address,
      method: init.method ?? 'GET',
      headers: new Headers(init.headers),
      body: typeof raw === 'string' ? (JSON.parse(raw) as unknown) : raw,
      signal: init.signal ?? null,
    };
    sent.push(request);
    return current(request);
  };
  return {
    fetch,
    sent,
    answer(next: Handler) {
      current = next;
    },
  };
}

/** Points the cloud client at a fake transport: the test address, online, not in offline-only mode. */
export function pointCloudAtFake(transport: { fetch: FetchLike }): void {
  setFetchImplementation(transport.fetch);
  resetApiBaseUrl(TEST_BASE);
  setOfflineOnlyMode(false);
  connectivity.reportSuccess();
}

export function json(data: unknown, status = 200, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(data), {
    status,
    headers: { 'content-type': 'application/json', ...headers },
  });
}

/** A request that never answers; it fails the way the transport does when aborted. */
export function hanging(request: SentRequest): Promise<Response> {
  return new Promise((_resolve, reject) => {
    request.signal?.addEventListener('abort', () =>
      reject(new DOMException('The operation was aborted.', 'AbortError')),
    );
  });
}

/** What a request that must fail was rejected with; a request that succeeds fails the test. */
export async function failureOf(pending: Promise<unknown>): Promise<unknown> {
  try {
    await pending;
  } catch (error) {
    return error;
  }
  throw new Error('expected the request to fail');
}

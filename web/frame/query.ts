// The page's one query cache. Every key is hashed together with a scope of
// user, business and a generation, so cached data never crosses users,
// businesses or store sessions: entries of an old scope are simply never read
// again.

import { QueryClient, type QueryKey } from '@tanstack/react-query';
import { isOfflineUnavailable, isStoreNotReady } from './errors';

const scope = { userId: '', businessId: '', generation: 0 };

export function queryScopeKey(): string {
  return `${scope.userId}|${scope.businessId}|${scope.generation}`;
}

/** Moves the scope to another user or business; the same ids change nothing. */
export function setQueryScope({ userId, businessId }: { userId?: string | null; businessId?: string | null }): void {
  const user = userId ?? '';
  const business = businessId ?? '';
  if (user === scope.userId && business === scope.businessId) return;
  scope.userId = user;
  scope.businessId = business;
  scope.generation += 1;
}

/** A new store session under the same user and business. */
export function bumpQueryScope(): void {
  scope.generation += 1;
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  Object.prototype.toString.call(value) === '[object Object]';

/** Stable JSON: object keys sorted at every level. */
export function stableJson(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    isPlainObject(v)
      ? Object.keys(v)
          .sort()
          .reduce<Record<string, unknown>>((out, k) => {
            out[k] = v[k];
            return out;
          }, {})
      : v,
  );
}

export function scopedQueryKeyHash(queryKey: QueryKey): string {
  return stableJson([queryScopeKey(), ...queryKey]);
}

/** A cloud request that got no answer, or an answer of 500 or more. */
function isNetworkClassFailure(error: unknown): boolean {
  if (typeof error !== 'object' || error === null) return false;
  const e = error as { isAxiosError?: unknown; response?: { status?: unknown } | null };
  if (e.isAxiosError !== true) return false;
  const status = e.response?.status;
  return typeof status !== 'number' || status >= 500;
}

const STORE_NOT_READY_RETRIES = 40;
const OTHER_RETRIES = 3;

/** A cloud answer 429: the server asked us to slow down. */
function isTooManyRequests(error: unknown): boolean {
  if (typeof error !== 'object' || error === null) return false;
  const e = error as { isAxiosError?: unknown; response?: { status?: unknown } | null };
  return e.isAxiosError === true && e.response?.status === 429;
}

/**
 * failureCount counts the failures before the current one (0 at the first).
 * A 429 is never asked again by itself: the screen says when to try again and
 * its "Try again" waits until then, so a busy server is not asked harder.
 */
export function queryRetry(failureCount: number, error: unknown): boolean {
  if (isStoreNotReady(error)) return failureCount < STORE_NOT_READY_RETRIES;
  if (isOfflineUnavailable(error)) return false;
  if (isNetworkClassFailure(error) || isTooManyRequests(error)) return false;
  return failureCount < OTHER_RETRIES;
}

export function queryRetryDelay(failureCount: number, error: unknown): number {
  if (isStoreNotReady(error)) return 500;
  return Math.min(300 * 2 ** failureCount, 2000);
}

/**
 * Reads that hold a large part of the store (a report's period with the whole
 * catalogue behind it) leave the page this long after their screen stops
 * showing them, instead of the five minutes other reads are kept for.
 */
export const HEAVY_READ_GC_MS = 30_000;
const HEAVY_READS: readonly QueryKey[] = [['reports', 'data']];

export function createQueryClient(): QueryClient {
  const client = new QueryClient({
    defaultOptions: {
      queries: {
        retry: queryRetry,
        retryDelay: queryRetryDelay,
        refetchOnWindowFocus: false,
        staleTime: 5000,
        networkMode: 'always',
        queryKeyHashFn: scopedQueryKeyHash,
      },
      mutations: { retry: false, networkMode: 'always' },
    },
  });
  for (const queryKey of HEAVY_READS) client.setQueryDefaults(queryKey, { gcTime: HEAVY_READ_GC_MS });
  return client;
}

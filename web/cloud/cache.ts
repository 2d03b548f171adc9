// A small read cache in the settings record, so the account reads that the
// app needs to start (the user, the businesses, the chosen business) still
// answer while the cloud cannot be reached.

import { cloudSettings } from './config';
import { connectivity, OfflineUnavailableError } from './connectivity';
import { isNetworkClassError } from './request-errors';

export const CACHED_READ_TIMEOUT_MS = 6_000;
export const FIRST_TIME_OFFLINE_TEXT = 'This needs an internet connection the first time.';

/** A plain key, or one scoped to the chosen business ("-" when none is chosen). */
export function cacheKey(key: string, businessScoped = false): string {
  if (!businessScoped) return key;
  return `${cloudSettings().get().businessId || '-'}:${key}`;
}

function cacheEntry(fullKey: string): unknown {
  const cache = cloudSettings().get().cache;
  return cache && Object.prototype.hasOwnProperty.call(cache, fullKey) ? cache[fullKey] : undefined;
}

export function readCache<T = unknown>(key: string, businessScoped = false): T | undefined {
  return cacheEntry(cacheKey(key, businessScoped)) as T | undefined;
}

function writeEntry(fullKey: string, value: unknown): Promise<void> {
  const settings = cloudSettings();
  const cache = settings.get().cache ?? {};
  if (fullKey in cache && JSON.stringify(cache[fullKey]) === JSON.stringify(value)) return Promise.resolve();
  return settings.save({ cache: { ...cache, [fullKey]: value } });
}

/** Stores the value unless the cached one is the same. */
export function writeCache(key: string, value: unknown, businessScoped = false): Promise<void> {
  return writeEntry(cacheKey(key, businessScoped), value);
}

/**
 * Answers from the cloud when it can, from the cache when it cannot: offline
 * with a cached copy there is no request at all; a request that gets no
 * answer (or a server failure) falls back to the copy.
 */
export async function cachedRead<T>(key: string, businessScoped: boolean, fetch: () => Promise<T>): Promise<T> {
  // Fixed once, so a change of business during the request cannot mix two businesses' copies.
  const fullKey = cacheKey(key, businessScoped);
  const cached = cacheEntry(fullKey) as T | undefined;
  if (!connectivity.isOnline() && cached !== undefined) return cached;
  try {
    const value = await fetch();
    void writeEntry(fullKey, value);
    return value;
  } catch (error) {
    if (!isNetworkClassError(error)) throw error;
    const fallback = (cacheEntry(fullKey) as T | undefined) ?? cached;
    if (fallback !== undefined) return fallback;
    throw new OfflineUnavailableError(FIRST_TIME_OFFLINE_TEXT);
  }
}

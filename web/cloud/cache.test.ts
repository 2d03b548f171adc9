import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AxiosResponse } from 'axios';
import { cachedRead, readCache, writeCache } from './cache';
import { setSettingsService } from './config';
import { connectivity } from './connectivity';
import { badResponseError, networkError } from './errors';
import { memorySettings, type MemorySettings } from './fakes';

let settings: MemorySettings;

beforeEach(() => {
  settings = memorySettings({ businessId: 'B' });
  setSettingsService(settings);
  connectivity.reportSuccess();
});

afterEach(() => {
  setSettingsService(null);
  connectivity.reportSuccess();
});

const answered = (status: number) =>
  badResponseError({ status, statusText: '', data: {}, headers: {}, config: {} } as AxiosResponse);

describe('cachedRead', () => {
  it('stores what it fetched and serves it while the cloud is unreachable, without a request', async () => {
    await expect(cachedRead('me', false, async () => ({ id: 'u1' }))).resolves.toEqual({ id: 'u1' });
    expect(readCache('me')).toEqual({ id: 'u1' });

    connectivity.reportFailure();
    const fetch = vi.fn(async () => ({ id: 'fresh' }));
    await expect(cachedRead('me', false, fetch)).resolves.toEqual({ id: 'u1' });
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ['no answer', networkError('Network Error')],
    ['a server failure', answered(503)],
    ['the offline-only block', networkError('This is not available without a Kavra account.')],
  ])('falls back to the copy on %s', async (_name, failure) => {
    await writeCache('businesses', { total_businesses: 1 });
    await expect(cachedRead('businesses', false, () => Promise.reject(failure))).resolves.toEqual({
      total_businesses: 1,
    });
  });

  it('fails with the first-time text when nothing is cached', async () => {
    await expect(cachedRead('me', false, () => Promise.reject(networkError('Network Error')))).rejects.toMatchObject({
      offlineUnavailable: true,
      message: 'This needs an internet connection the first time.',
    });
  });

  it('passes on an answer below 500 even with a copy', async () => {
    await writeCache('me', { id: 'u1' });
    const failure = answered(404);
    await expect(cachedRead('me', false, () => Promise.reject(failure))).rejects.toBe(failure);
  });

  it("reads only the chosen business's copy", async () => {
    await writeCache('business', { name: 'Shop B' }, true);
    await settings.save({ businessId: 'A' });
    await writeCache('business', { name: 'Shop A' }, true);
    await settings.save({ businessId: 'B' });
    connectivity.reportFailure();
    await expect(cachedRead('business', true, async () => ({}))).resolves.toEqual({ name: 'Shop B' });

    await settings.save({ businessId: 'C' });
    await expect(cachedRead('business', true, () => Promise.reject(networkError('x')))).rejects.toMatchObject({
      message: 'This needs an internet connection the first time.',
    });
    expect(Object.keys(settings.get().cache ?? {}).sort()).toEqual(['A:business', 'B:business']);
  });

  it('uses "-" for the business part when none is chosen', async () => {
    await settings.save({ businessId: undefined });
    await writeCache('business', { name: 'x' }, true);
    expect(settings.get().cache).toEqual({ '-:business': { name: 'x' } });
  });

  it('writes nothing when the copy is unchanged', async () => {
    await writeCache('me', { id: 'u1', name: 'Ada' });
    await writeCache('me', { id: 'u1', name: 'Ada' });
    expect(settings.saves).toHaveLength(1);
  });
});

import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StoreNotReadyError } from './errors';
import { bumpQueryScope, createQueryClient, HEAVY_READ_GC_MS, queryRetry, queryRetryDelay, queryScopeKey, scopedQueryKeyHash, setQueryScope, stableJson } from './query';

const config = { headers: new AxiosHeaders() };
const networkError = () => new AxiosError('Network Error', 'ERR_NETWORK', config);
const statusError = (status: number) =>
  new AxiosError(`Request failed with status code ${status}`, 'ERR_BAD_RESPONSE', config, null, {
    status,
    statusText: '',
    headers: {},
    config,
    data: {},
  });
const offline = Object.assign(new Error('This needs an internet connection.'), { offlineUnavailable: true });

describe('query scope', () => {
  it('moves the generation only when an id changes', () => {
    setQueryScope({ userId: 'u1', businessId: 'b1' });
    const start = queryScopeKey();
    setQueryScope({ userId: 'u1', businessId: 'b1' });
    expect(queryScopeKey()).toBe(start);
    setQueryScope({ userId: 'u1', businessId: 'b2' });
    const [user, business, generation] = queryScopeKey().split('|');
    expect([user, business]).toEqual(['u1', 'b2']);
    expect(Number(generation)).toBe(Number(start.split('|')[2]) + 1);
  });

  it('treats missing ids as empty', () => {
    setQueryScope({ userId: 'x', businessId: 'y' });
    setQueryScope({});
    expect(queryScopeKey()).toMatch(/^\|\|\d+$/);
  });

  it('hashes keys stably and apart across scopes', () => {
    expect(stableJson([{ b: 1, a: { d: 2, c: [{ f: 1, e: 0 }] } }])).toBe('[{"a":{"c":[{"e":0,"f":1}],"d":2},"b":1}]');
    const before = scopedQueryKeyHash(['sales', { page: 1, q: 'x' }]);
    expect(scopedQueryKeyHash(['sales', { q: 'x', page: 1 }])).toBe(before);
    bumpQueryScope();
    expect(scopedQueryKeyHash(['sales', { page: 1, q: 'x' }])).not.toBe(before);
  });

  it('gives the same key two cache entries across a bump', async () => {
    const client = createQueryClient();
    await client.fetchQuery({ queryKey: ['inventory'], queryFn: async () => 'old' });
    bumpQueryScope();
    expect(client.getQueryData(['inventory'])).toBeUndefined();
    await client.fetchQuery({ queryKey: ['inventory'], queryFn: async () => 'new' });
    expect(client.getQueryCache().findAll({ queryKey: ['inventory'] })).toHaveLength(2);
  });
});

describe('queryRetry and queryRetryDelay', () => {
  it.each([
    ['store not ready, 39 failures before', new StoreNotReadyError(), 39, true],
    ['store not ready, 40 failures before', new StoreNotReadyError(), 40, false],
    ['flagged store not ready', { storeNotReady: true }, 10, true],
    ['offline unavailable', offline, 0, false],
    ['network failure', networkError(), 0, false],
    ['server 500', statusError(500), 0, false],
    ['server 503', statusError(503), 0, false],
    ['too many requests, at the first', statusError(429), 0, false],
    ['client 404', statusError(404), 2, true],
    ['client 404 after three', statusError(404), 3, false],
    ['plain error', new Error('bad input'), 0, true],
    ['plain error after three', new Error('bad input'), 3, false],
    ['native text', 'Database is not open', 1, true],
  ])('%s', (_name, error, failures, retry) => {
    expect(queryRetry(failures, error)).toBe(retry);
  });

  it.each([
    [0, 300],
    [1, 600],
    [2, 1200],
    [3, 2000],
    [8, 2000],
  ])('waits %i → %i ms', (failures, delay) => {
    expect(queryRetryDelay(failures, new Error('x'))).toBe(delay);
  });

  it('waits 500 ms between store-not-ready retries', () => {
    expect(queryRetryDelay(7, new StoreNotReadyError())).toBe(500);
  });
});

describe('attempts made by the page cache', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function attempts(error: unknown, advanceMs: number): Promise<number> {
    const client = createQueryClient();
    let count = 0;
    const done = client
      .fetchQuery({
        queryKey: ['attempts', Math.random()],
        queryFn: async () => {
          count += 1;
          throw error;
        },
      })
      .catch(() => undefined);
    await vi.advanceTimersByTimeAsync(advanceMs);
    await done;
    return count;
  }

  it.each([
    ['a store that keeps opening', new StoreNotReadyError(), 25_000, 41],
    ['a plain validation error', new Error('Name is required'), 5_000, 4],
    ['a network failure', networkError(), 5_000, 1],
    ['a server failure', statusError(502), 5_000, 1],
    ['offline', offline, 5_000, 1],
  ])('%s is attempted %i times in all', async (_name, error, advance, expected) => {
    expect(await attempts(error, advance)).toBe(expected);
  });

  it('never retries a mutation', async () => {
    const client = createQueryClient();
    let count = 0;
    const mutation = client.getMutationCache().build(client, {
      mutationFn: async () => {
        count += 1;
        throw new Error('refused');
      },
    });
    await expect(mutation.execute(undefined)).rejects.toThrow('refused');
    expect(count).toBe(1);
  });
});

describe('how long the page cache keeps a read nobody shows', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('lets a report period go soon after its screen is left, and keeps other reads', async () => {
    const client = createQueryClient();
    await client.prefetchQuery({ queryKey: ['reports', 'data', 'this month'], queryFn: async () => ({ catalogue: [] }) });
    await client.prefetchQuery({ queryKey: ['sales', 'list'], queryFn: async () => [] });
    await vi.advanceTimersByTimeAsync(HEAVY_READ_GC_MS);
    expect(client.getQueryData(['reports', 'data', 'this month'])).toBeUndefined();
    expect(client.getQueryData(['sales', 'list'])).toEqual([]);
    client.clear();
  });
});

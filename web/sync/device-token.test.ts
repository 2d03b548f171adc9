import { describe, expect, it } from 'vitest';
import { DeviceTokenSource, deviceTokenWithReregister, isUnknownDevice } from './device-token';
import { TransportError, type SyncFetch } from './transport';

const BASE = 'https://cloud.test/api/v1';

/** A service that hands out numbered tokens with a given lifetime, and records what it was sent. */
function service(lifetime: { expires_in?: unknown } = { expires_in: 3600 }) {
  const calls: { path: string; headers: Record<string, string>; body: Record<string, unknown> }[] = [];
  let issued = 0;
  const fetchFn: SyncFetch = async (url, init = {}) => {
    const path = url.slice(BASE.length);
    const body = JSON.parse(String(init.body)) as Record<string, unknown>;
    calls.push({ path, headers: init.headers as Record<string, string>, body });
    if (path === '/sync/v2/auth/challenge') return Response.json({ challenge: `ch${calls.length}` });
    issued += 1;
    return Response.json({ access_token: `tok${issued}`, ...lifetime });
  };
  return { calls, fetchFn, tokenCalls: () => calls.filter((c) => c.path === '/sync/v2/auth/token').length };
}

const signer = { publicKey: async () => 'PUB', sign: async (message: string) => `sig(${message})` };

function source(fetchFn: SyncFetch, clock: { now: number }) {
  return new DeviceTokenSource({ baseUrl: `${BASE}/`, businessId: 'b1', deviceId: 'd1', key: signer, fetch: fetchFn, now: () => clock.now });
}

describe('DeviceTokenSource', () => {
  it('signs the challenge text and sends only the JSON headers', async () => {
    const { calls, fetchFn } = service();
    expect(await source(fetchFn, { now: 0 }).getToken()).toBe('tok1');
    expect(calls).toEqual([
      { path: '/sync/v2/auth/challenge', headers: { 'Content-Type': 'application/json', Accept: 'application/json' }, body: { business_id: 'b1', device_id: 'd1' } },
      {
        path: '/sync/v2/auth/token',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
        body: { business_id: 'b1', device_id: 'd1', challenge: 'ch1', signature: 'sig(KAVRA-SYNC-V2|b1|d1|ch1)' },
      },
    ]);
  });

  it.each([
    ['61 s left is used', 3600_000 - 61_000, 'tok1', 1],
    ['59 s left is renewed', 3600_000 - 59_000, 'tok2', 2],
    ['exactly 60 s left is renewed', 3600_000 - 60_000, 'tok2', 2],
  ])('a token with %s', async (_name, later, token, signIns) => {
    const clock = { now: 0 };
    const { fetchFn, tokenCalls } = service();
    const tokens = source(fetchFn, clock);
    await tokens.getToken();
    clock.now = later;
    expect(await tokens.getToken()).toBe(token);
    expect(tokenCalls()).toBe(signIns);
  });

  it('callers arriving during a sign-in share it', async () => {
    const { calls, fetchFn } = service();
    const tokens = source(fetchFn, { now: 0 });
    expect(await Promise.all([tokens.getToken(), tokens.getToken(), tokens.getToken()])).toEqual(['tok1', 'tok1', 'tok1']);
    expect(calls).toHaveLength(2);
  });

  it.each([
    ['missing', {}],
    ['not a number', { expires_in: '3600' }],
  ])('a lifetime that is %s gives a token that is never reused', async (_name, lifetime) => {
    const { fetchFn, tokenCalls } = service(lifetime);
    const tokens = source(fetchFn, { now: 0 });
    expect(await tokens.getToken()).toBe('tok1');
    expect(await tokens.getToken()).toBe('tok2');
    expect(tokenCalls()).toBe(2);
  });

  it.each([
    ['no access token', {}],
    ['an empty access token', { access_token: '', expires_in: 60 }],
  ])('a reply with %s is an auth failure "No token returned"', async (_name, reply) => {
    const fetchFn: SyncFetch = async (url) => Response.json(url.endsWith('/challenge') ? { challenge: 'c' } : reply);
    const failure = await source(fetchFn, { now: 0 }).getToken().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TransportError);
    expect(failure).toMatchObject({ kind: 'auth', message: 'No token returned', retryable: false });
  });

  it('invalidate makes the next call sign in, and a sign-in already running does not refill the cache', async () => {
    const { fetchFn, tokenCalls } = service();
    const tokens = source(fetchFn, { now: 0 });
    const running = tokens.getToken();
    tokens.invalidate();
    expect(await running).toBe('tok1');
    expect(await tokens.getToken()).toBe('tok2');
    expect(await tokens.getToken()).toBe('tok2');
    expect(tokenCalls()).toBe(2);
  });
});

describe('deviceTokenWithReregister', () => {
  const unknown = () => new TransportError('client', 'Unknown Device: d1', 404);

  function forgetful(failures: number) {
    let left = failures;
    const log: string[] = [];
    return {
      log,
      getToken: async () => {
        log.push('getToken');
        if (left > 0) {
          left -= 1;
          throw unknown();
        }
        return 'fresh';
      },
      invalidate: () => log.push('invalidate'),
    };
  }

  it('registers again, drops the cached token and signs in once more', async () => {
    const tokens = forgetful(1);
    const getter = deviceTokenWithReregister(tokens, async () => void tokens.log.push('register'), () => true);
    expect(await getter()).toBe('fresh');
    expect(tokens.log).toEqual(['getToken', 'register', 'invalidate', 'getToken']);
  });

  it('concurrent failures share one registration', async () => {
    const tokens = forgetful(2);
    let registrations = 0;
    const getter = deviceTokenWithReregister(tokens, async () => void (registrations += 1), () => true);
    expect(await Promise.all([getter(), getter()])).toEqual(['fresh', 'fresh']);
    expect(registrations).toBe(1);
  });

  it('the second sign-in’s failure is final', async () => {
    const tokens = forgetful(5);
    const getter = deviceTokenWithReregister(tokens, async () => {}, () => true);
    await expect(getter()).rejects.toMatchObject({ status: 404 });
    expect(tokens.log.filter((entry) => entry === 'getToken')).toHaveLength(2);
  });

  it.each([
    ['offline', unknown(), false],
    ['another 404', new TransportError('client', 'HTTP 404', 404), true],
    ['an auth failure', new TransportError('auth', 'Unknown device', 401), true],
  ])('does not register again when %s', async (_name, error, online) => {
    let registrations = 0;
    const getter = deviceTokenWithReregister(
      { getToken: async () => Promise.reject(error), invalidate: () => {} },
      async () => void (registrations += 1),
      () => online,
    );
    await expect(getter()).rejects.toBe(error);
    expect(registrations).toBe(0);
  });

  it('recognises the unknown-device reply in any letter case', () => {
    expect(isUnknownDevice(new TransportError('client', 'UNKNOWN DEVICE', 404))).toBe(true);
    expect(isUnknownDevice(new Error('unknown device'))).toBe(false);
  });
});

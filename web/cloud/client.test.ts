// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api, NO_SERVER_ADDRESS_TEXT, onSessionRefused, probeCloud, refreshSession } from './client';
import { resetApiBaseUrl, setOfflineOnlyMode, setSettingsService } from './config';
import { connectivity } from './connectivity';
import { apiErrorText } from './errors';
import { failureOf, fakeTransport, hanging, json, memorySettings, type MemorySettings, pointCloudAtFake, TEST_BASE } from './fakes';
import { setFetchImplementation, withDeviceHeader } from './transport';
import type { AppSettings } from '../store/settings';

let transport: ReturnType<typeof fakeTransport>;
let settings: MemorySettings;

function useSettings(record: AppSettings) {
  settings = memorySettings(record);
  setSettingsService(settings);
}

beforeEach(() => {
  transport = fakeTransport();
  pointCloudAtFake(transport);
  useSettings({});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  setFetchImplementation(null);
  setSettingsService(null);
});

describe('request headers', () => {
  it('carries the session, key, business, client and device of this computer', async () => {
    useSettings({
      accessToken: 'tok-a',
      xApiKey: 'key-1',
      businessId: 'b1',
      clientId: 'desk-client',
      deviceIds: { b1: 'dev-b1', b2: 'dev-b2' },
      install: { mode: 'linked', deviceId: 'dev-store' },
    });
    await api.get('/sales/');
    const { headers } = transport.sent[0];
    expect(Object.fromEntries(headers.entries())).toEqual({
      accept: 'application/json, text/plain, */*',
      authorization: 'Bearer tok-a',
      'x-api-key': 'key-1',
      'x-business-id': 'b1',
      'client-id': 'desk-client',
      'content-type': 'application/json',
      'x-device-id': 'dev-b1',
    });
  });

  it('sends none of the optional headers when nothing is stored', async () => {
    await api.get('/users/me');
    const names = [...transport.sent[0].headers.keys()].sort();
    expect(names).toEqual(['accept', 'content-type']);
  });

  it('leaves the multipart Content-Type of form data to the transport', async () => {
    const form = new FormData();
    form.set('file', new Blob(['a,b']), 'p.csv');
    await api.post('/inventory/upload', form);
    const sent = transport.sent[0];
    expect(sent.headers.has('content-type')).toBe(false);
    expect(sent.body).toBe(form);
  });

  it.each([
    ['the base itself', TEST_BASE, true],
    ['a path under the base', `${TEST_BASE}/sales/`, true],
    ['a query on the base', `${TEST_BASE}?x=1`, true],
    ['a host that only begins like the base', `${TEST_BASE}.evil.test/sales/`, false],
    ['another host', 'https://other.test/api/v1/sales/', false],
  ])('X-Device-ID for %s: %s', (_name, address, expected) => {
    useSettings({ businessId: 'b1', deviceIds: { b1: 'dev-b1' } });
    const headers = new Headers(withDeviceHeader(address, {}).headers);
    expect(headers.get('X-Device-ID')).toBe(expected ? 'dev-b1' : null);
  });

  it('takes the device of the business the request names, and keeps a device id already given', () => {
    useSettings({ businessId: 'b1', deviceIds: { b1: 'dev-b1', b2: 'dev-b2' } });
    const named = new Headers(withDeviceHeader(`${TEST_BASE}/x`, { headers: { 'X-Business-ID': 'b2' } }).headers);
    expect(named.get('X-Device-ID')).toBe('dev-b2');
    const given = new Headers(withDeviceHeader(`${TEST_BASE}/x`, { headers: { 'X-Device-ID': 'mine' } }).headers);
    expect(given.get('X-Device-ID')).toBe('mine');
  });
});

describe('request address and body', () => {
  it('joins the base and the path and sends only the parameters that carry a value', async () => {
    await api.get('inventory/', { params: { search_term: '', page_number: 0, is_low_stock: false, a: null, b: 'x y' } });
    expect(transport.sent[0].address).toBe(`${TEST_BASE}/inventory/?page_number=0&is_low_stock=false&b=x%20y`);
  });

  it('adds parameters to a path that has a query already', async () => {
    await api.put('/business/operators?x=1', {}, { params: { operator_id: 'o 1' } });
    expect(transport.sent[0].address).toBe(`${TEST_BASE}/business/operators?x=1&operator_id=o%201`);
  });

  it('sends objects as JSON and the method upper-cased', async () => {
    await api.patch('/users/password/', { old_password: 'a', new_password: 'b' });
    expect(transport.sent[0]).toMatchObject({ method: 'PATCH', body: { old_password: 'a', new_password: 'b' } });
  });
});

describe('answers', () => {
  it('reads JSON with zone-less times made UTC, and text as text', async () => {
    transport.answer(() => json({ created_at: '2024-05-01 10:15:00', at: '2024-05-01T10:15:00+01:00', day: '2024-05-01' }));
    const { data, status } = await api.get('/sales/1');
    expect(status).toBe(200);
    expect(data).toEqual({ created_at: '2024-05-01T10:15:00Z', at: '2024-05-01T10:15:00+01:00', day: '2024-05-01' });

    transport.answer(() => new Response('42', { headers: { 'content-type': 'text/plain' } }));
    expect((await api.get('/x')).data).toBe('42');
  });

  it('reads bytes when asked', async () => {
    transport.answer(() => new Response(new Uint8Array([1, 2, 3]), { headers: { 'content-type': 'image/png' } }));
    const { data } = await api.post('/orders/1/barcode', {}, { responseType: 'arraybuffer' });
    expect([...new Uint8Array(data as ArrayBuffer)]).toEqual([1, 2, 3]);
  });

  it('rejects a status outside 2xx with the answer attached, and counts it as reachable', async () => {
    connectivity.reportFailure();
    transport.answer(() => json({ detail: 'Not found' }, 404));
    const error = await failureOf(api.get('/inventory/9'));
    expect(error).toMatchObject({ message: 'Request failed with status code 404', response: { status: 404 } });
    expect(apiErrorText(error)).toBe('Not found');
    expect(connectivity.isOnline()).toBe(true);
  });

  it('a request that gets no answer is a network error and makes the cloud suspected', async () => {
    transport.answer(() => Promise.reject('connection refused'));
    const error = await failureOf(api.get('/sales/'));
    expect(error).toMatchObject({ message: 'Network Error: connection refused', code: 'ERR_NETWORK' });
    expect(connectivity.isOnline()).toBe(false);
  });

  it('times out after 30 s by default, or the time-out asked for', async () => {
    vi.useFakeTimers();
    transport.answer(hanging);
    const slow = failureOf(api.get('/sales/'));
    await vi.advanceTimersByTimeAsync(29_999);
    expect(transport.sent[0].signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await slow).toMatchObject({ message: 'timeout of 30000ms exceeded' });
    expect(connectivity.isOnline()).toBe(false);

    const quick = failureOf(api.get('/users/me', { timeout: 6000 }));
    await vi.advanceTimersByTimeAsync(6000);
    expect(await quick).toMatchObject({ message: 'timeout of 6000ms exceeded' });
  });

  it('a request the caller cancels says nothing about the network', async () => {
    transport.answer(hanging);
    const controller = new AbortController();
    const pending = failureOf(api.get('/sales/', { signal: controller.signal }));
    await vi.waitFor(() => expect(transport.sent).toHaveLength(1));
    controller.abort();
    expect(await pending).toMatchObject({ code: 'ERR_CANCELED' });
    expect(connectivity.isOnline()).toBe(true);
  });
});

describe('refused before sending', () => {
  it.each([
    ['an offline store', () => setOfflineOnlyMode(true), '/sales/', 'This is not available without a Kavra account.'],
    [
      'a web view that is offline',
      () => vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false),
      '/sales/',
      'Network Error: no internet connection',
    ],
    ['custom orders without a business', () => {}, '/custom-orders/', 'Choose a business before using custom orders.'],
    ['no server address', () => resetApiBaseUrl(''), '/sales/', NO_SERVER_ADDRESS_TEXT],
  ])('%s', async (_name, arrange, path, text) => {
    arrange();
    const listener = vi.fn();
    const off = connectivity.subscribe(listener);
    const error = await failureOf(api.get(path));
    off();
    expect(apiErrorText(error)).toBe(text);
    expect(transport.sent).toHaveLength(0);
    expect(listener).not.toHaveBeenCalled();
  });

  it('lets custom orders through once a business is chosen', async () => {
    useSettings({ businessId: 'b1' });
    await api.get('/custom-orders/');
    expect(transport.sent).toHaveLength(1);
  });
});

describe('token refresh', () => {
  const REFRESH = `${TEST_BASE}/auth/refresh`;

  function serverWithSession(refreshAnswer: () => Response | Promise<Response>) {
    transport.answer((request) => {
      if (request.address === REFRESH) return refreshAnswer();
      const ok = request.headers.get('authorization') === 'Bearer new-access';
      return ok ? json({ path: request.address }) : json({ detail: 'expired' }, 401);
    });
  }

  it('renews once for three requests that meet a 401 together and sends each again', async () => {
    useSettings({ accessToken: 'old-access', refreshToken: 'r1', clientId: 'desk' });
    serverWithSession(() => json({ access_token: 'new-access', refresh_token: 'r2' }));
    const answers = await Promise.all([api.get('/a'), api.get('/b'), api.get('/c')]);
    expect(answers.map((a) => a.status)).toEqual([200, 200, 200]);
    const refreshes = transport.sent.filter((r) => r.address === REFRESH);
    expect(refreshes).toHaveLength(1);
    expect(refreshes[0].body).toEqual({ refresh_token: 'r1' });
    expect(refreshes[0].headers.get('client-id')).toBe('desk');
    expect(refreshes[0].headers.has('authorization')).toBe(false);
    expect(settings.get()).toMatchObject({ accessToken: 'new-access', refreshToken: 'r2' });
  });

  it('passes on a second 401 of a request that was already sent again', async () => {
    useSettings({ accessToken: 'old-access', refreshToken: 'r1' });
    transport.answer((request) =>
      request.address === REFRESH ? json({ access_token: 'new-access', refresh_token: 'r2' }) : json({}, 401),
    );
    const error = await failureOf(api.get('/a'));
    expect(error).toMatchObject({ response: { status: 401 } });
    expect(transport.sent.map((r) => r.address)).toEqual([`${TEST_BASE}/a`, REFRESH, `${TEST_BASE}/a`]);
  });

  it.each([
    ['a server failure keeps the session', () => json({}, 500), { accessToken: 'old-access', refreshToken: 'r1' }, 0],
    ['a refusal ends the session and signs out', () => json({}, 401), {}, 1],
    ['a 403 ends the session and signs out', () => json({}, 403), {}, 1],
    ['a 400 ends the session and signs out', () => json({}, 400), {}, 1],
    ['an unreadable body keeps the session', () => new Response('<html>'), { accessToken: 'old-access', refreshToken: 'r1' }, 0],
    ['no answer keeps the session', () => Promise.reject('offline'), { accessToken: 'old-access', refreshToken: 'r1' }, 0],
  ])('%s and passes on the first 401', async (_name, refreshAnswer, left, signOuts) => {
    useSettings({ accessToken: 'old-access', refreshToken: 'r1' });
    serverWithSession(refreshAnswer);
    const signedOut = vi.fn();
    const stop = onSessionRefused(signedOut);
    try {
      const error = await failureOf(api.get('/a'));
      expect(error).toMatchObject({ response: { status: 401, data: { detail: 'expired' } } });
      expect(settings.get()).toEqual(left);
      expect(signedOut).toHaveBeenCalledTimes(signOuts);
    } finally {
      stop();
    }
  });

  it('a refresh that never answers ends at the request time-out: the waiting requests fail, the session stays', async () => {
    vi.useFakeTimers();
    try {
      useSettings({ accessToken: 'old-access', refreshToken: 'r1' });
      serverWithSession(() => new Promise<Response>(() => undefined));
      const waiting = [api.get('/a'), api.get('/b')].map((request) => failureOf(request));
      await vi.advanceTimersByTimeAsync(29_999);
      expect(transport.sent.filter((r) => r.address === REFRESH)).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1);
      for (const error of await Promise.all(waiting)) expect(error).toMatchObject({ response: { status: 401 } });
      expect(settings.get()).toEqual({ accessToken: 'old-access', refreshToken: 'r1' });
      // The stuck refresh is forgotten: the next 401 starts a new one.
      const later = failureOf(api.get('/c'));
      await vi.advanceTimersByTimeAsync(30_000);
      await later;
      expect(transport.sent.filter((r) => r.address === REFRESH)).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it('without a refresh token, a 401 is passed on and nothing is sent', async () => {
    useSettings({ accessToken: 'old-access' });
    serverWithSession(() => json({}));
    await failureOf(api.get('/a'));
    expect(transport.sent).toHaveLength(1);
  });

  it('keeps the refresh token it has when the server does not send a new one', async () => {
    useSettings({ refreshToken: 'r1' });
    transport.answer(() => json({ access_token: 'new-access' }));
    await expect(refreshSession()).resolves.toBe('new-access');
    expect(settings.get()).toEqual({ accessToken: 'new-access', refreshToken: 'r1' });
  });

  it('does not bring back a session that was signed out while the refresh ran', async () => {
    useSettings({ refreshToken: 'r1' });
    let answer: (response: Response) => void = () => {};
    transport.answer(() => new Promise<Response>((resolve) => (answer = resolve)));
    const pending = refreshSession();
    await vi.waitFor(() => expect(transport.sent).toHaveLength(1));
    await settings.save({ accessToken: undefined, refreshToken: undefined });
    answer(json({ access_token: 'new-access', refresh_token: 'r2' }));
    await expect(pending).resolves.toBeNull();
    expect(settings.get()).toEqual({});
  });

  it('a refusal that comes after a new sign-in neither clears that session nor signs it out', async () => {
    useSettings({ refreshToken: 'r1' });
    let answer: (response: Response) => void = () => {};
    transport.answer(() => new Promise<Response>((resolve) => (answer = resolve)));
    const signedOut = vi.fn();
    const stop = onSessionRefused(signedOut);
    try {
      const pending = refreshSession();
      await vi.waitFor(() => expect(transport.sent).toHaveLength(1));
      await settings.save({ accessToken: 'a2', refreshToken: 'r2' });
      answer(json({ detail: 'refused' }, 401));
      await expect(pending).resolves.toBeNull();
      expect(settings.get()).toEqual({ accessToken: 'a2', refreshToken: 'r2' });
      expect(signedOut).not.toHaveBeenCalled();
    } finally {
      stop();
    }
  });
});

describe('probe', () => {
  it.each([
    ['any answer, even an error status', () => json({}, 503), true],
    ['no answer', () => Promise.reject('down'), false],
  ])('%s', async (_name, answer, expected) => {
    transport.answer(answer);
    await expect(probeCloud()).resolves.toBe(expected);
    expect(transport.sent[0].address).toBe(TEST_BASE);
  });

  it('gives up after 6 s', async () => {
    vi.useFakeTimers();
    transport.answer(hanging);
    const pending = probeCloud();
    await vi.advanceTimersByTimeAsync(6000);
    await expect(pending).resolves.toBe(false);
  });
});

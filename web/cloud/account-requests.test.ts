import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  cloudBusinesses,
  cloudCreateBusiness,
  cloudLogin,
  CloudError,
  cloudRequest,
  signInErrorText,
  TwoFactorRequired,
  type CloudConfig,
} from './account-requests';
import { failureOf, fakeTransport, hanging, json, TEST_BASE } from './fakes';

function setup(handler?: Parameters<typeof fakeTransport>[0]) {
  const transport = fakeTransport(handler);
  const config: CloudConfig = { baseUrl: `${TEST_BASE}/`, clientId: 'desk', fetch: transport.fetch };
  return { transport, config };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('cloudRequest', () => {
  it('sends the headers it is given and nothing of the page session', async () => {
    const { transport, config } = setup(() => json({ ok: true }));
    await expect(
      cloudRequest(config, 'POST', '/business/', { body: { name: 'Shop' }, token: 'link-token', businessId: 'b1' }),
    ).resolves.toEqual({ ok: true });
    const sent = transport.sent[0];
    expect(sent.address).toBe(`${TEST_BASE}/business/`);
    expect(Object.fromEntries(sent.headers.entries())).toEqual({
      accept: 'application/json',
      'client-id': 'desk',
      'content-type': 'application/json',
      authorization: 'Bearer link-token',
      'x-business-id': 'b1',
    });
    expect(sent.body).toEqual({ name: 'Shop' });
  });

  it.each([
    ['a JSON answer', () => json({ a: 1 }), { a: 1 }],
    ['a text answer', () => new Response('plain'), 'plain'],
    ['an empty answer', () => new Response(null, { status: 204 }), null],
  ])('resolves with %s', async (_name, answer, body) => {
    const { config } = setup(answer);
    await expect(cloudRequest(config, 'GET', '/x')).resolves.toEqual(body);
  });

  const html = `<html>${'x'.repeat(400)}</html>`;
  it.each([
    ['a text detail', () => json({ detail: 'Wrong password' }, 401), 401, 'Wrong password', 'Wrong password'],
    ['a message', () => json({ message: 'Nope' }, 400), 400, 'Nope', 'Nope'],
    ['a detail list', () => json({ detail: [{ msg: 'field required' }] }, 422), 422, 'field required', 'field required'],
    ['an HTML page', () => new Response(html, { status: 502 }), 502, html.slice(0, 300), html.slice(0, 300)],
    ['an empty body', () => new Response('', { status: 500 }), 500, 'The server answered 500.', undefined],
  ])('fails with CloudError for an answer with %s', async (_name, answer, status, message, detail) => {
    const { config } = setup(answer);
    const error = await failureOf(cloudRequest(config, 'GET', '/x'));
    expect(error).toBeInstanceOf(CloudError);
    expect(error).toMatchObject({ name: 'CloudError', status, message, detail, network: false });
  });

  it('fails with status 0 when no answer comes', async () => {
    const { config } = setup(() => Promise.reject(new TypeError('Failed to fetch')));
    const error = await failureOf(cloudRequest(config, 'GET', '/x'));
    expect(error).toMatchObject({
      status: 0,
      network: true,
      message: 'Could not reach Kavra. Check the internet connection and try again.',
      detail: 'Failed to fetch',
    });
  });

  it('gives up after 30 s', async () => {
    vi.useFakeTimers();
    const { config } = setup(hanging);
    const pending = failureOf(cloudRequest(config, 'GET', '/x'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await pending).toMatchObject({
      status: 0,
      message: 'Could not reach Kavra. Check the internet connection and try again.',
    });
  });

  it('fails without sending when no server address is set', async () => {
    const { transport, config } = setup();
    await expect(cloudRequest({ ...config, baseUrl: '' }, 'GET', '/x')).rejects.toMatchObject({ status: 0 });
    expect(transport.sent).toHaveLength(0);
  });
});

describe('account calls', () => {
  it('signs in and returns both tokens, an absent refresh token as empty text', async () => {
    const { transport, config } = setup(() => json({ access_token: 'a1' }));
    await expect(cloudLogin(config, 'e@x.ng', 'pw', '123456')).resolves.toEqual({ access_token: 'a1', refresh_token: '' });
    expect(transport.sent[0].body).toEqual({ email: 'e@x.ng', password: 'pw', two_factor_code: '123456' });
  });

  it('asks for the two-step code when the answer has no access token', async () => {
    const { config } = setup(() => json({ retry_after: 30, message: 'Code sent' }, 202));
    const error = await failureOf(cloudLogin(config, 'e@x.ng', 'pw'));
    expect(error).toBeInstanceOf(TwoFactorRequired);
    expect(error).toMatchObject({ message: 'This account uses two-step sign-in. Check your email for the code.' });
  });

  it('lists and creates businesses with the given token, new ones in Nigeria', async () => {
    const { transport, config } = setup(() => json({ total_businesses: 0, business: [] }));
    await cloudBusinesses(config, 't1');
    await cloudCreateBusiness(config, 't1', { name: 'Shop' });
    expect(transport.sent.map((r) => `${r.method} ${r.address.slice(TEST_BASE.length)}`)).toEqual([
      'GET /users/businesses',
      'POST /business/',
    ]);
    expect(transport.sent[1].body).toEqual({ name: 'Shop', country: 'NG' });
    expect(transport.sent[1].headers.get('authorization')).toBe('Bearer t1');
  });
});

describe('signInErrorText', () => {
  it.each([
    ['two-step sign-in', new TwoFactorRequired(), 'This account uses two-step sign-in. Check your email for the code.'],
    ['no answer', new CloudError('x', 0, 'Failed'), 'Signing in needs an internet connection. Check the connection and try again.'],
    ['401 with a detail', new CloudError('Bad', 401, 'Wrong password'), 'Wrong password'],
    ['403 without a detail', new CloudError('The server answered 403.', 403), 'The email or password is not right.'],
    ['429', new CloudError('slow', 429, 'slow'), 'Too many tries. Wait a minute and try again.'],
    ['another status', new CloudError('The server answered 500.', 500), 'The server answered 500.'],
    ['another error', new Error('boom'), 'boom'],
    ['a plain value', 'odd', 'odd'],
  ])('%s', (_name, error, text) => {
    expect(signInErrorText(error)).toBe(text);
  });
});

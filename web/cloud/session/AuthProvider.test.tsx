import { act, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isSessionUnlocked, takeSessionUnlocked } from '../../access/lock/lock-rules';
import type { PasswordHasher } from '../../access/local-users';
import { DesktopContext } from '../../frame/contracts/desktop';
import { DEFAULT_RUNTIME, type DesktopRuntime } from '../../store/desktop-context';
import type { AppSettings } from '../../store/settings';
import { setSettingsService } from '../config';
import { connectivity } from '../connectivity';
import { fakeTransport, json, memorySettings, type MemorySettings, pointCloudAtFake, type SentRequest, TEST_BASE } from '../fakes';
import { setFetchImplementation } from '../transport';
import { AuthProvider, useAuth, type AuthValue } from './AuthProvider';

const ADA = { id: 'u1', name: 'Ada', email: 'ada@example.com', is_active: true };
const SHOP_A = { id: 'b1', name: 'Shop A' };
const SHOP_B = { id: 'b2', name: 'Shop B' };
const BOTH = { total_businesses: 2, business: [SHOP_A, SHOP_B] };

type Route = (request: SentRequest) => Response | Promise<Response>;
const unreachable: Route = () => {
  throw new TypeError('Failed to fetch');
};

let transport: ReturnType<typeof fakeTransport>;
let settings: MemorySettings;
let routes: Record<string, Route>;

function answer(routeMap: Record<string, Route>) {
  routes = routeMap;
}

const routeOf = (r: SentRequest) => `${r.method} ${r.address.slice(TEST_BASE.length).split('?')[0]}`;
const sentRoutes = () => transport.sent.map(routeOf);

const hasher: PasswordHasher = {
  hash: vi.fn(async (secret: string) => `hashed:${secret.length}`),
  verify: vi.fn(async () => true),
};

beforeEach(() => {
  routes = {};
  transport = fakeTransport((request) => {
    const route = routes[routeOf(request)];
    return route ? route(request) : json({ detail: 'Not found' }, 404);
  });
  pointCloudAtFake(transport);
  takeSessionUnlocked();
});

afterEach(() => {
  setFetchImplementation(null);
  setSettingsService(null);
  connectivity.reportSuccess();
});

function useRecord(record: AppSettings) {
  settings = memorySettings(record);
  setSettingsService(settings);
}

function runtimeOf(over: Partial<DesktopRuntime> = {}): DesktopRuntime {
  return { ...DEFAULT_RUNTIME, mode: 'linked', confirmLinkedMode: vi.fn(async () => undefined), ...over };
}

function mount(runtime: DesktopRuntime = runtimeOf()) {
  const seen: { current: AuthValue | null } = { current: null };
  function Probe() {
    seen.current = useAuth();
    return null;
  }
  render(
    <DesktopContext.Provider value={runtime}>
      <AuthProvider hasher={hasher}>
        <Probe />
      </AuthProvider>
    </DesktopContext.Provider>,
  );
  const auth = () => {
    if (!seen.current) throw new Error('not rendered');
    return seen.current;
  };
  return { auth, runtime };
}

async function restored(runtime?: DesktopRuntime) {
  const view = mount(runtime);
  await waitFor(() => expect(view.auth().isLoading).toBe(false));
  return view;
}

describe('restoring the session at start', () => {
  it('reads the user and businesses fresh, caches them and takes the stored business', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r', businessId: 'b2' });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json(BOTH) });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: true, sessionOffline: false, needsOnboarding: false, user: ADA, business: SHOP_B });
    expect(settings.get().cache).toEqual({ me: ADA, businesses: BOTH });
  });

  it('falls back to the first business, and to onboarding when there is none', async () => {
    useRecord({ accessToken: 'a', businessId: 'gone' });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json(BOTH) });
    expect((await restored()).auth().business).toEqual(SHOP_A);
    expect(settings.get().businessId).toBe('b1');

    useRecord({ accessToken: 'a' });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json({ total_businesses: 0, business: [] }) });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: true, business: null, needsOnboarding: true });
  });

  it('uses the cached businesses when only their read fails', async () => {
    useRecord({ accessToken: 'a', businessId: 'b2', cache: { businesses: BOTH } });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json({}, 500) });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: true, sessionOffline: false, business: SHOP_B });
  });

  it('is signed out without tokens and sends nothing', async () => {
    useRecord({ cache: { me: ADA } });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: false, needsOnlineSignIn: false, user: null });
    expect(transport.sent).toEqual([]);
  });

  it('works from the copies while the cloud is unreachable, then checks again when it comes back', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r', businessId: 'b2', cache: { me: ADA, businesses: BOTH } });
    answer({ 'GET /users/me': unreachable, 'GET /users/businesses': unreachable });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: true, sessionOffline: true, needsOnboarding: false, user: ADA, business: SHOP_B });

    const renamed = { ...ADA, name: 'Ada Obi' };
    answer({ 'GET /users/me': () => json(renamed), 'GET /users/businesses': () => json(BOTH) });
    act(() => connectivity.reportSuccess());
    await waitFor(() => expect(auth().sessionOffline).toBe(false));
    expect(auth()).toMatchObject({ isAuthenticated: true, user: renamed, business: SHOP_B });
  });

  it('stays offline while the re-check finds no answer, and ends when the tokens were refused', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r', businessId: 'b1', cache: { me: ADA, businesses: BOTH } });
    answer({ 'GET /users/me': unreachable });
    const { auth } = await restored();
    expect(auth().sessionOffline).toBe(true);

    // The server answers again but refuses the session: the refresh clears the tokens.
    answer({ 'GET /users/me': () => json({}, 401), 'POST /auth/refresh': () => json({}, 401) });
    act(() => connectivity.reportSuccess());
    await waitFor(() => expect(auth().isAuthenticated).toBe(false));
    expect(auth()).toMatchObject({ user: null, business: null, sessionOffline: false });
    expect(settings.get().accessToken).toBeUndefined();
  });

  it('needs an online sign-in when tokens are stored but nothing is cached', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r' });
    answer({ 'GET /users/me': unreachable });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: false, needsOnlineSignIn: true });
    expect(settings.get().refreshToken).toBe('r');
  });

  it('counts a 401 whose refresh could not reach the cloud as offline', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r', cache: { me: ADA, businesses: BOTH } });
    answer({ 'GET /users/me': () => json({}, 401), 'POST /auth/refresh': unreachable });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: true, sessionOffline: true, business: SHOP_A });
  });

  it.each([400, 401, 403])('clears the tokens when the server refuses the refresh with %i', async (status) => {
    useRecord({ accessToken: 'a', refreshToken: 'r', cache: { me: ADA, businesses: BOTH } });
    answer({ 'GET /users/me': () => json({}, 401), 'POST /auth/refresh': () => json({}, status) });
    const { auth } = await restored();
    expect(auth()).toMatchObject({ isAuthenticated: false, needsOnlineSignIn: false });
    expect(settings.get().accessToken).toBeUndefined();
    expect(settings.get().refreshToken).toBeUndefined();
  });

  it('ignores a re-check that answers after a sign-out', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r', cache: { me: ADA, businesses: BOTH } });
    answer({ 'GET /users/me': unreachable });
    const { auth } = await restored();
    let release: (r: Response) => void = () => undefined;
    answer({
      'GET /users/me': () => new Promise<Response>((resolve) => (release = resolve)),
      'GET /users/businesses': () => json(BOTH),
      'POST /auth/logout': () => json({}),
    });
    act(() => connectivity.reportSuccess());
    await waitFor(() => expect(sentRoutes().filter((r) => r === 'GET /users/me')).toHaveLength(2));
    await act(() => auth().logout());
    await act(async () => release(json(ADA)));
    expect(auth()).toMatchObject({ isAuthenticated: false, user: null });
  });
});

describe('a session the cloud stops renewing', () => {
  it('signs out to the sign-in once a renewal is refused, keeping the chosen business for the next sign-in', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r', businessId: 'b2' });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json(BOTH) });
    const { auth } = await restored();
    expect(auth().isAuthenticated).toBe(true);
    // Let the provider start listening for the end of the session.
    await act(async () => {
      await import('../client');
    });

    answer({ 'GET /orders/': () => json({ detail: 'expired' }, 401), 'POST /auth/refresh': () => json({ detail: 'refused' }, 401) });
    const { api } = await import('../client');
    await act(async () => {
      await api.get('/orders/').catch(() => undefined);
    });
    await waitFor(() => expect(auth()).toMatchObject({ isAuthenticated: false, user: null, business: null, needsOnlineSignIn: false }));
    const { accessToken, refreshToken, businessId } = settings.get();
    expect({ accessToken, refreshToken, businessId }).toEqual({ accessToken: undefined, refreshToken: undefined, businessId: 'b2' });
  });

  it('stays signed in when the renewal only went unanswered', async () => {
    useRecord({ accessToken: 'a', refreshToken: 'r' });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json(BOTH) });
    const { auth } = await restored();
    await act(async () => {
      await import('../client');
    });
    answer({ 'GET /orders/': () => json({ detail: 'expired' }, 401), 'POST /auth/refresh': unreachable });
    const { api } = await import('../client');
    await act(async () => {
      await api.get('/orders/').catch(() => undefined);
    });
    expect(auth()).toMatchObject({ isAuthenticated: true, user: ADA });
    expect(settings.get()).toMatchObject({ accessToken: 'a', refreshToken: 'r' });
  });
});

describe('signing in', () => {
  it('hands back a two-step challenge without storing anything, then signs in with the code', async () => {
    useRecord({});
    const { auth, runtime } = await restored();
    answer({ 'POST /auth/login': () => json({ retry_after: 42.2, sent: true, message: 'Check your email' }, 202) });
    await expect(auth().login('ada@example.com', 'secret-12')).resolves.toEqual({
      twoFactor: { retry_after: 42.2, sent: true, message: 'Check your email' },
    });
    expect(settings.saves).toEqual([]);
    expect(auth().isAuthenticated).toBe(false);

    answer({
      'POST /auth/login': () => json({ access_token: 'acc', refresh_token: 'ref' }),
      'GET /users/me': () => json(ADA),
      'GET /users/businesses': () => json(BOTH),
    });
    await act(async () => {
      await expect(auth().login('ada@example.com', 'secret-12', '123456')).resolves.toEqual({});
    });
    expect(transport.sent.at(-3)?.body).toEqual({ email: 'ada@example.com', password: 'secret-12', two_factor_code: '123456' });
    expect(auth()).toMatchObject({ isAuthenticated: true, user: ADA, business: SHOP_A });
    expect(settings.get()).toMatchObject({
      accessToken: 'acc',
      refreshToken: 'ref',
      businessId: 'b1',
      unlockPasswordHash: 'hashed:9',
      unlockPasswordUserId: 'u1',
      cache: { me: ADA, businesses: BOTH },
    });
    expect(JSON.stringify(settings.get())).not.toContain('secret-12');
    expect(runtime.confirmLinkedMode).toHaveBeenCalledOnce();
    expect(isSessionUnlocked()).toBe(true);
  });

  it('signs in with no businesses when their read fails', async () => {
    useRecord({});
    const { auth } = await restored();
    answer({
      'POST /auth/login': () => json({ access_token: 'acc', refresh_token: 'ref' }),
      'GET /users/me': () => json(ADA),
      'GET /users/businesses': () => json({}, 500),
    });
    await act(() => auth().login('ada@example.com', 'secret-12'));
    expect(auth()).toMatchObject({ isAuthenticated: true, business: null, needsOnboarding: true });
  });

  it('words a login without an answer, and passes the server refusal on', async () => {
    useRecord({});
    const { auth } = await restored();
    answer({ 'POST /auth/login': unreachable });
    await expect(auth().login('a@b.c', 'pw')).rejects.toThrow(
      'Signing in needs an internet connection. Check the connection and try again.',
    );
    connectivity.reportSuccess();
    answer({ 'POST /auth/login': () => json({ detail: 'Invalid credentials' }, 401) });
    await expect(auth().login('a@b.c', 'pw')).rejects.toMatchObject({ response: { status: 401 } });
    expect(settings.get().accessToken).toBeUndefined();
  });

  it.each<[string, AppSettings, Partial<AppSettings>]>([
    [
      'another account forgets the PIN and kept password of the one before',
      { pinHash: 'p', pinUserId: 'u9', pinPrompted: true, unlockPasswordHash: 'h', unlockPasswordUserId: 'u9' },
      { pinHash: undefined, pinUserId: undefined, pinPrompted: undefined, unlockPasswordUserId: 'u1' },
    ],
    [
      'the same account keeps its PIN',
      { pinHash: 'p', pinUserId: 'u1', pinPrompted: true, unlockPasswordHash: 'h', unlockPasswordUserId: 'u1' },
      { pinHash: 'p', pinUserId: 'u1', pinPrompted: true, unlockPasswordUserId: 'u1' },
    ],
  ])('%s', async (_label, before, after) => {
    useRecord(before);
    const { auth } = await restored();
    answer({
      'POST /auth/login': () => json({ access_token: 'acc', refresh_token: 'ref' }),
      'GET /users/me': () => json(ADA),
      'GET /users/businesses': () => json(BOTH),
    });
    await act(() => auth().login('ada@example.com', 'secret-12'));
    for (const [key, value] of Object.entries(after)) expect(settings.get()[key as keyof AppSettings]).toBe(value);
  });
});

describe('signing out', () => {
  it.each([
    [false, { pinHash: 'p', pinUserId: 'u1', pinPrompted: true }],
    [true, {}],
  ])('with forgotPin %s ends the session and keeps the chosen business', async (forgotPin, pinLeft) => {
    useRecord({
      accessToken: 'a',
      refreshToken: 'r',
      businessId: 'b2',
      cache: { me: ADA },
      pinHash: 'p',
      pinUserId: 'u1',
      pinPrompted: true,
      unlockPasswordHash: 'h',
      unlockPasswordUserId: 'u1',
      lockMinutes: 5,
    });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json(BOTH), 'POST /auth/logout': () => json({}, 500) });
    const { auth } = await restored();
    await act(() => auth().logout({ forgotPin }));
    expect(sentRoutes()).toContain('POST /auth/logout');
    expect(auth()).toMatchObject({ isAuthenticated: false, user: null, business: null });
    expect(settings.get()).toEqual({ businessId: 'b2', lockMinutes: 5, ...pinLeft });
  });
});

describe('sessions made elsewhere and the first business', () => {
  it('adopts the tokens and business of a link, standing in the given business when the list fails', async () => {
    useRecord({});
    const { auth } = await restored();
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': unreachable });
    const linked = { id: 'b7', name: 'Linked shop' };
    await act(() => auth().adoptSession({ access_token: 'acc', refresh_token: 'ref' }, linked));
    expect(auth()).toMatchObject({ isAuthenticated: true, sessionOffline: false, business: linked });
    expect(settings.get()).toMatchObject({ accessToken: 'acc', refreshToken: 'ref', businessId: 'b7' });
  });

  it('chooses the first business once it has been created', async () => {
    useRecord({ accessToken: 'a' });
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json({ total_businesses: 0, business: [] }) });
    const { auth } = await restored();
    expect(auth().needsOnboarding).toBe(true);
    answer({ 'GET /users/me': () => json(ADA), 'GET /users/businesses': () => json({ total_businesses: 1, business: [SHOP_A] }) });
    await act(() => auth().completeBusinessSetup());
    expect(auth()).toMatchObject({ needsOnboarding: false, business: SHOP_A });
    expect(settings.get().businessId).toBe('b1');
  });
});

describe('an offline store', () => {
  it('presents the local session of the runtime and never reaches the cloud', async () => {
    useRecord({ install: { mode: 'offline' }, accessToken: 'stale' });
    const signOut = vi.fn();
    const localUser = { id: 'l1', name: 'Bayo', email: 'bayo@offline' };
    const store = { id: 's1', name: 'Corner shop' };
    const { auth } = await restored(
      runtimeOf({ mode: 'offline', signedIn: true, authUser: localUser, authBusiness: store, signOut }),
    );
    expect(auth()).toMatchObject({
      mode: 'offline',
      isAuthenticated: true,
      user: localUser,
      business: store,
      sessionOffline: false,
      needsOnlineSignIn: false,
      needsOnboarding: false,
    });
    await expect(auth().login('a@b.c', 'pw')).rejects.toThrow('This store works without a Kavra account.');
    await auth().logout();
    expect(signOut).toHaveBeenCalledOnce();
    expect(transport.sent).toEqual([]);
  });

  it('waits for the runtime before it stops loading', async () => {
    useRecord({});
    const { auth } = mount(runtimeOf({ loading: true }));
    await act(async () => undefined);
    expect(auth().isLoading).toBe(true);
  });
});

describe('useAuth', () => {
  it('fails outside its provider', () => {
    function Bare() {
      useAuth();
      return null;
    }
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Bare />)).toThrow('useAuth must be used within AuthProvider');
    vi.mocked(console.error).mockRestore();
  });
});

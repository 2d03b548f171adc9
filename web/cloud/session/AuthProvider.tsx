// The cloud session of the page: who is signed in, which business is chosen,
// and the operations around it. It is published through the frame's
// AuthContext; in an offline store the same value presents the desktop
// runtime's local user and store, so every screen asks one provider.

import { useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { PasswordHasher } from '../../access/local-users';
import {
  AuthContext,
  DEFAULT_AUTH,
  type AuthContextValue,
  type CloudUser,
  type LoginOutcome,
  type SessionTokens,
} from '../../frame/contracts/auth';
import type { SessionBusiness } from '../../frame/contracts/desktop';
import { inDesktopShell, invokeNative, nativeCommands } from '../../frame/native';
import { useDesktop } from '../../store/desktop-context';
import { installMode } from '../../store/runtime';
import { cloudSettings, getApiBaseUrl, loadSettings, setApiBaseUrl, stripTrailingSlashes } from '../config';
import { connectivity as pageConnectivity, type ConnectivityMonitor } from '../connectivity';
import type { CloudBusiness, SessionDeps } from './session-ops';

// The session's cloud calls and the cloud client under them load on first
// use: an offline shop, or a start screen with no session kept, never needs them.
const sessionOps = () => import('./session-ops');
const accountEndpoints = () => import('../endpoints/account');
const cloudClient = () => import('../client');

/** Whether the settings record keeps a cloud session to restore. */
const keepsSession = (record: { accessToken?: string; refreshToken?: string }) => !!(record.accessToken || record.refreshToken);

export const OFFLINE_STORE_LOGIN_TEXT = 'This store works without a Kavra account.';
export const USE_AUTH_OUTSIDE_TEXT = 'useAuth must be used within AuthProvider';

/** The session value with every operation present. */
export type AuthValue = Required<AuthContextValue>;

interface SessionState {
  restoring: boolean;
  user: CloudUser | null;
  business: CloudBusiness | null;
  sessionOffline: boolean;
  needsOnlineSignIn: boolean;
  apiBaseUrl: string;
}

const SIGNED_OUT = { user: null, business: null, sessionOffline: false, needsOnlineSignIn: false };

export interface AuthProviderProps {
  children: ReactNode;
  /** The password hasher for the kept unlock password; the native one inside the shell by default. */
  hasher?: PasswordHasher | null;
  /** The connectivity monitor; the page's own by default. */
  monitor?: ConnectivityMonitor;
}

const shellHasher = (): PasswordHasher | null => (inDesktopShell ? nativeCommands(invokeNative).hasher : null);

export function AuthProvider({ children, hasher, monitor = pageConnectivity }: AuthProviderProps) {
  const runtime = useDesktop();
  const runtimeRef = useRef(runtime);
  runtimeRef.current = runtime;
  const deps = useMemo<SessionDeps>(
    () => ({ settings: cloudSettings(), hasher: hasher === undefined ? shellHasher() : hasher }),
    [hasher],
  );
  const [state, setState] = useState<SessionState>({
    restoring: true,
    ...SIGNED_OUT,
    apiBaseUrl: getApiBaseUrl(),
  });
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const update = useCallback((patch: Partial<SessionState>) => {
    if (mounted.current) setState((old) => ({ ...old, ...patch }));
  }, []);

  // The restore runs once per page, even when the provider mounts twice.
  const restoreStarted = useRef(false);
  useEffect(() => {
    if (restoreStarted.current) return;
    restoreStarted.current = true;
    void (async () => {
      let record;
      try {
        record = await loadSettings();
      } catch {
        update({ restoring: false });
        return;
      }
      const apiBaseUrl = getApiBaseUrl();
      if (installMode(record) === 'offline') {
        update({ restoring: false, apiBaseUrl });
        return;
      }
      if (!keepsSession(deps.settings.get())) {
        update({ restoring: false, apiBaseUrl, ...SIGNED_OUT });
        return;
      }
      const outcome = await sessionOps()
        .then(({ restoreSession }) => restoreSession(deps))
        .catch(() => ({ kind: 'signed-out' }) as const);
      if (outcome.kind === 'signed-in') {
        const { user, business, sessionOffline } = outcome;
        update({ restoring: false, apiBaseUrl, user, business, sessionOffline, needsOnlineSignIn: false });
      } else {
        update({ restoring: false, apiBaseUrl, ...SIGNED_OUT, needsOnlineSignIn: outcome.kind === 'needs-online-sign-in' });
      }
    })();
  }, [deps, update]);

  // An offline session is checked again whenever the cloud comes back. A change
  // of state (or the end of the provider) cancels a check in flight, so a late
  // answer never signs anyone in or out.
  useEffect(() => {
    if (!state.sessionOffline) return;
    let cancelled = false;
    let running = false;
    const check = async () => {
      if (running || cancelled) return;
      running = true;
      try {
        const outcome = await (await sessionOps()).recheckSession(deps);
        if (cancelled) return;
        if (outcome.kind === 'online') {
          setState((old) => {
            const fresh = outcome.businesses?.business.find((b) => b.id === old.business?.id);
            return { ...old, user: outcome.user, business: fresh ?? old.business, sessionOffline: false };
          });
        } else if (outcome.kind === 'ended') {
          update(SIGNED_OUT);
        }
      } finally {
        running = false;
      }
    };
    const stop = monitor.subscribe((online) => {
      if (online) void check();
    });
    if (monitor.isOnline()) void check();
    return () => {
      cancelled = true;
      stop();
    };
  }, [state.sessionOffline, deps, monitor, update]);

  // A renewal the cloud refused has cleared the tokens: the session is over, so
  // the user lands on the sign-in. Nothing of the store is touched, so the
  // changes not yet sent stay on this computer for the next sign-in.
  const cloudSignedIn = state.user !== null;
  useEffect(() => {
    if (!cloudSignedIn) return;
    let stop: (() => void) | null = null;
    let ended = false;
    void cloudClient().then(({ onSessionRefused }) => {
      if (!ended) stop = onSessionRefused(() => update(SIGNED_OUT));
    });
    return () => {
      ended = true;
      stop?.();
    };
  }, [cloudSignedIn, update]);

  const login = useCallback(
    async (email: string, password: string, code?: string): Promise<LoginOutcome> => {
      const step = await (await sessionOps()).loginSession(deps, email, password, code);
      if ('twoFactor' in step) return { twoFactor: step.twoFactor };
      const { user, business } = step as { user: CloudUser; business: CloudBusiness | null };
      update({ user, business, sessionOffline: false, needsOnlineSignIn: false });
      await runtimeRef.current.confirmLinkedMode();
      return {};
    },
    [deps, update],
  );

  const logout = useCallback(
    async (options?: { forgotPin?: boolean }) => {
      await (await sessionOps()).logoutSession(deps, options?.forgotPin === true);
      update(SIGNED_OUT);
    },
    [deps, update],
  );

  const setBusiness = useCallback(
    (business: SessionBusiness) => {
      update({ business: business as CloudBusiness });
      void deps.settings.save({ businessId: business.id });
    },
    [deps, update],
  );

  const setApiUrl = useCallback(
    async (address: string) => {
      await setApiBaseUrl(address);
      update({ apiBaseUrl: stripTrailingSlashes(address.trim()) });
    },
    [update],
  );

  const refreshUser = useCallback(async () => {
    const user = await (await accountEndpoints()).authApi.me();
    update({ user });
  }, [update]);

  const adoptSession = useCallback(
    async (tokens: SessionTokens, business: SessionBusiness) => {
      const adopted = await (await sessionOps()).adoptSessionTokens(deps, tokens, business);
      update({ ...adopted, sessionOffline: false, needsOnlineSignIn: false });
    },
    [deps, update],
  );

  const completeBusinessSetup = useCallback(async () => {
    const { business, user } = await (await sessionOps()).completeBusinessSetupSteps(deps);
    update(user ? { business, user } : { business });
  }, [deps, update]);

  const cloudValue = useMemo<AuthValue>(() => {
    const isAuthenticated = state.user !== null;
    return {
      mode: runtime.mode,
      isAuthenticated,
      isLoading: state.restoring || runtime.loading,
      sessionOffline: state.sessionOffline,
      needsOnlineSignIn: state.needsOnlineSignIn,
      user: state.user,
      business: state.business,
      apiBaseUrl: state.apiBaseUrl,
      login,
      logout,
      setBusiness,
      setApiUrl,
      refreshUser,
      adoptSession,
      needsOnboarding: isAuthenticated && !state.sessionOffline && state.business === null,
      completeBusinessSetup,
    };
  }, [state, runtime.mode, runtime.loading, login, logout, setBusiness, setApiUrl, refreshUser, adoptSession, completeBusinessSetup]);

  const { signedIn, authUser, authBusiness, signOut } = runtime;
  const value = useMemo<AuthValue>(() => {
    if (runtime.mode !== 'offline') return cloudValue;
    return {
      ...cloudValue,
      isAuthenticated: signedIn,
      user: (authUser as CloudUser | null) ?? null,
      business: authBusiness,
      sessionOffline: false,
      needsOnlineSignIn: false,
      logout: async () => {
        await signOut();
      },
      login: async () => {
        throw new Error(OFFLINE_STORE_LOGIN_TEXT);
      },
      refreshUser: async () => undefined,
      needsOnboarding: false,
    };
  }, [cloudValue, runtime.mode, signedIn, authUser, authBusiness, signOut]);

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

type AddedFields =
  | 'mode'
  | 'sessionOffline'
  | 'needsOnlineSignIn'
  | 'apiBaseUrl'
  | 'login'
  | 'setApiUrl'
  | 'refreshUser'
  | 'adoptSession'
  | 'completeBusinessSetup';

/** Fills the fields a hand-made session value (a test's, the frame's default) may lack. */
const MISSING: Pick<AuthValue, AddedFields> = {
  mode: 'linked',
  sessionOffline: false,
  needsOnlineSignIn: false,
  apiBaseUrl: '',
  login: async () => ({}),
  setApiUrl: async () => undefined,
  refreshUser: async () => undefined,
  adoptSession: async () => undefined,
  completeBusinessSetup: async () => undefined,
};

/** The cloud session; fails outside its provider. */
export function useAuth(): AuthValue {
  const value = useContext(AuthContext);
  if (value === DEFAULT_AUTH) throw new Error(USE_AUTH_OUTSIDE_TEXT);
  return useMemo(() => ({ ...MISSING, ...value }) as AuthValue, [value]);
}

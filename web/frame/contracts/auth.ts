// The cloud session as the frame reads it. In an offline store the session
// provider presents the runtime's local user and store instead.

import { createContext, useContext } from 'react';
import type { DesktopMode, SessionBusiness } from './desktop';

export interface CloudUser {
  id: string;
  name: string;
  email?: string;
  /** False until the e-mail address is confirmed. */
  is_active?: boolean;
  has_business?: boolean;
  status?: string;
  created_at?: string;
  /** Absent for an account owner without a role. */
  role?: {
    role_id?: string | number;
    role_name?: string;
    name?: string;
    permissions?: string[];
    [key: string]: unknown;
  } | null;
  /** Two-step sign-in is on. */
  has_mfa?: { is_active?: boolean } | null;
  [key: string]: unknown;
}

/** What a sign-in answers: nothing more to do, or a two-step code is needed. */
export interface LoginOutcome {
  twoFactor?: { retry_after?: number; sent?: boolean; message?: string; [field: string]: unknown };
}

export interface SessionTokens {
  access_token: string;
  refresh_token: string;
}

export interface AuthContextValue {
  isLoading: boolean;
  isAuthenticated: boolean;
  needsOnboarding: boolean;
  user: CloudUser | null;
  business: SessionBusiness | null;
  setBusiness(business: SessionBusiness): void;
  logout(options?: { forgotPin?: boolean }): Promise<void> | void;
  mode?: DesktopMode;
  /** Signed in from the cached records because the cloud could not be reached. */
  sessionOffline?: boolean;
  /** Tokens are stored, nothing is cached and the cloud could not be reached. */
  needsOnlineSignIn?: boolean;
  apiBaseUrl?: string;
  login?(email: string, password: string, code?: string): Promise<LoginOutcome>;
  setApiUrl?(address: string): Promise<void>;
  refreshUser?(): Promise<void>;
  adoptSession?(tokens: SessionTokens, business: SessionBusiness): Promise<void>;
  /** After the first business was created: reads the businesses and the user again. */
  completeBusinessSetup?(): Promise<void>;
}

export const DEFAULT_AUTH: AuthContextValue = Object.freeze({
  isLoading: false,
  isAuthenticated: false,
  needsOnboarding: false,
  user: null,
  business: null,
  setBusiness: () => undefined,
  logout: () => undefined,
}) as AuthContextValue;

export const AuthContext = createContext<AuthContextValue>(DEFAULT_AUTH);
AuthContext.displayName = 'AuthContext';

export function useAuth(): AuthContextValue {
  return useContext(AuthContext);
}

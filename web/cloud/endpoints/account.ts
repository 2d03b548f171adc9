// The account side of the cloud: the session, two-step sign-in, the business
// and its people, roles. All of it lives in the cloud, except an offline
// store's business record, which the store keeps itself.

import type { BusinessRecord, BusinessSource } from '../../frame/contracts/business';
import type { CloudUser } from '../../frame/contracts/auth';
import type { SessionBusiness } from '../../frame/contracts/desktop';
import { CACHED_READ_TIMEOUT_MS, cachedRead } from '../cache';
import { api } from '../client';
import { OfflineUnavailableError } from '../connectivity';
import { errorStatus } from '../errors';
import { withLocalStore } from '../routing';
import { body, seg, type Body, type Challenged } from './helpers';

export type CloudBusiness = SessionBusiness;

export interface TokenPair {
  access_token: string;
  refresh_token: string;
}

export interface TwoFactorChallenge {
  retry_after?: number;
  sent?: boolean;
  message?: string;
  [field: string]: unknown;
}

export type LoginResult = { kind: 'two_factor'; challenge: TwoFactorChallenge } | { kind: 'tokens'; tokens: TokenPair };

export interface BusinessList {
  total_businesses: number;
  business: CloudBusiness[];
}

export interface SignUpRequest {
  name: string;
  email: string;
  password: string;
  referral_code?: string;
}

const ACCOUNT_READ = { timeout: CACHED_READ_TIMEOUT_MS };

const readMe = () => body(api.get<CloudUser>('/users/me', ACCOUNT_READ));
const readBusinesses = () => body(api.get<BusinessList>('/users/businesses', ACCOUNT_READ));
const readBusiness = () => body(api.get<CloudBusiness>('/business/', ACCOUNT_READ));

export const authApi = {
  requestPasswordReset: (email: string) => body(api.post('/auth/request-reset-password', { email })),
  async login(email: string, password: string, code?: string): Promise<LoginResult> {
    const request: Body = { email, password };
    if (code) request.two_factor_code = code;
    const answer = await api.post('/auth/login', request);
    if (answer.status === 202) return { kind: 'two_factor', challenge: answer.data as TwoFactorChallenge };
    return { kind: 'tokens', tokens: answer.data as TokenPair };
  },
  signUp({ name, email, password, referral_code }: SignUpRequest) {
    const request: Body = { name, email, password };
    if (referral_code) request.referral_code = referral_code;
    return body(api.post('/auth/signup', request));
  },
  confirmEmail: (token: string) => body(api.get<TokenPair>('/auth/confirm', { params: { token } })),
  resendConfirmation: (email: string) => body(api.post('/auth/resend-email', { email })),
  /** Signing out here never fails: the session ends on this computer either way. */
  logout: () => body(api.post('/auth/logout')).catch(() => ({})),
  me: () => cachedRead('me', false, readMe),
  meFresh: readMe,
  businesses: () => cachedRead('businesses', false, readBusinesses),
  businessesFresh: readBusinesses,
  changePassword: (request: { old_password: string; new_password: string; token?: string }) =>
    body(api.patch('/users/password/', request)),
};

export const twoFactorApi = {
  enable: () => body(api.post('/users/2fa', undefined, { params: { mfa_type: 'email' } })),
  requestCode: (action: string) =>
    body(api.get<TwoFactorChallenge>('/users/2fa/request', { params: { action } })),
  async disable(code?: string): Promise<Challenged<'done', { message: string }>> {
    const answer = await api.post('/users/2fa/disable', code ? { two_factor_code: code } : {});
    const data = (answer.data ?? {}) as Body;
    if (answer.status === 202) return { kind: 'challenge', challenge: data };
    return { kind: 'done', message: typeof data.message === 'string' ? data.message : '' };
  },
};

/**
 * Tries the business-scoped path first and the older user path only when the
 * cloud says the first does not exist. Any other failure (a refusal, a bad
 * request, a server error, no answer) is the answer: repeating a team change
 * at the user path could delete an account outright or add a person twice.
 */
async function withFallback<T>(first: () => Promise<T>, second: () => Promise<T>): Promise<T> {
  try {
    return await first();
  } catch (error) {
    const status = errorStatus(error);
    if (status !== 404 && status !== 405) throw error;
    return second();
  }
}

export const businessApi = {
  get: (): Promise<CloudBusiness> =>
    withLocalStore<CloudBusiness>(
      async (store) => {
        if (!store.business) throw new OfflineUnavailableError();
        return (await store.business.get()) as unknown as CloudBusiness;
      },
      () => cachedRead('business', true, readBusiness),
    ),
  update: (request: Body) => body(api.put<CloudBusiness>('/business/', request)),
  create: (request: Body) => body(api.post<CloudBusiness>('/business/', request)),
  async locations(): Promise<Body[]> {
    const data = await body(api.get<Body | Body[] | null>('/business/locations'));
    if (Array.isArray(data)) return data;
    return data && typeof data === 'object' ? [data] : [];
  },
  createLocation: (request: Body) => body(api.post('/business/locations', request)),
  updateLocation: (id: string, request: Body) => body(api.patch(`/business/locations/${seg(id)}`, request)),
  deleteLocation: (id: string) => body(api.delete(`/business/locations/${seg(id)}`)),
  paystackVirtualAccount: () => body(api.get('/business/payment-providers/paystack/virtual-account')),
  delete: (id: string) => body(api.delete(`/business/${seg(id)}`)),
  operators: () =>
    withFallback(
      () => body(api.get('/business/operators')),
      () => body(api.get('/users/')),
    ),
  addOperator: (request: Body) =>
    withFallback(
      () => body(api.post('/business/operators', request)),
      () => body(api.post('/users/', request)),
    ),
  updateOperator: (id: string, request: Body) =>
    withFallback(
      () => body(api.put('/business/operators', request, { params: { operator_id: id } })),
      () => body(api.put(`/users/${seg(id)}`, request)),
    ),
  deleteOperator: (id: string) =>
    withFallback(
      () => body(api.delete(`/business/operators/${seg(id)}`)),
      () => body(api.delete(`/users/${seg(id)}`)),
    ),
  activateOperator: (id: string) => body(api.post(`/business/operators/activate/${seg(id)}`)),
  deactivateOperator: (id: string) => body(api.post(`/business/operators/deactivate/${seg(id)}`)),
};

/** The business record the whole page reads: the open store's profile, else the cloud's. */
export const businessSource: BusinessSource = {
  get: async () => (await businessApi.get()) as unknown as BusinessRecord,
};

export interface PermissionInfo {
  identifier: string;
  description: string;
}

export const rolesApi = {
  list: () => body(api.get('/roles/')),
  permissions: () => body(api.get<PermissionInfo[]>('/permissions/')),
  create: (request: Body) => body(api.post('/roles/', request)),
  update: (id: string, request: Body) => body(api.put(`/roles/${seg(id)}`, request)),
  delete: (id: string) => body(api.delete(`/roles/${seg(id)}`)),
};

// The steps of the cloud session, apart from React state: restoring it from
// the stored tokens, re-checking an offline session, signing in (with the
// two-step code), signing out, adopting a session made elsewhere. Each step
// reads and writes the settings record through the cloud client's service.

import type { CloudUser, LoginOutcome, SessionTokens } from '../../frame/contracts/auth';
import type { SessionBusiness } from '../../frame/contracts/desktop';
import type { PasswordHasher } from '../../access/local-users';
import { markSessionUnlocked } from '../../access/lock/lock-rules';
import type { AppSettings } from '../../store/settings';
import { readCache, writeCache } from '../cache';
import { clearTokens, saveTokens } from '../client';
import { cloudSettings, type CloudSettings } from '../config';
import { authApi } from '../endpoints';
import { errorStatus, isNetworkClassError } from '../errors';

/** A business of the account as the cloud describes it. */
export interface CloudBusiness extends SessionBusiness {
  email?: string;
  phone_no?: string;
  address?: string;
  tax_id?: string | null;
  default_currency?: string;
  pricing_currency?: string;
  supported_currencies?: string[];
  collects_vat?: boolean;
  has_storefront?: boolean;
  created_at?: string;
  owner_id?: string | null;
  owner_role_id?: string | number | null;
  [field: string]: unknown;
}

export interface Businesses {
  total_businesses: number;
  business: CloudBusiness[];
}

export const EMPTY_BUSINESSES: Businesses = Object.freeze({ total_businesses: 0, business: [] }) as Businesses;

export const LOGIN_NEEDS_CONNECTION = 'Signing in needs an internet connection. Check the connection and try again.';

export interface SessionDeps {
  settings: CloudSettings;
  /** The native password hasher; null outside the desktop shell, where no hash is kept. */
  hasher: PasswordHasher | null;
}

export function defaultSessionDeps(hasher: PasswordHasher | null): SessionDeps {
  return { settings: cloudSettings(), hasher };
}

function asBusinesses(value: unknown): Businesses | null {
  if (!value || typeof value !== 'object') return null;
  const list = (value as { business?: unknown }).business;
  if (!Array.isArray(list)) return null;
  return value as Businesses;
}

/** The stored business when the list has it, else the first, else none. */
export function chooseBusiness(list: Businesses, storedId: string | undefined): CloudBusiness | null {
  const found = storedId ? list.business.find((b) => b.id === storedId) : undefined;
  return found ?? list.business[0] ?? null;
}

const hasToken = (settings: AppSettings): boolean => Boolean(settings.accessToken || settings.refreshToken);

/**
 * A new cloud sign-in has just proved who is here: the PIN lock does not ask at
 * once, and another account's PIN and kept password hash are forgotten.
 */
export async function clearOtherUserLocks(userId: string, settings: CloudSettings = cloudSettings()): Promise<void> {
  markSessionUnlocked();
  const record = settings.get();
  const patch: Partial<AppSettings> = {};
  if (record.pinUserId && record.pinUserId !== userId) {
    Object.assign(patch, { pinHash: undefined, pinUserId: undefined, pinPrompted: undefined });
  }
  if (record.unlockPasswordUserId && record.unlockPasswordUserId !== userId) {
    Object.assign(patch, { unlockPasswordHash: undefined, unlockPasswordUserId: undefined });
  }
  if (Object.keys(patch).length > 0) await settings.save(patch);
}

/**
 * Keeps a native hash (never the password) of the password just used, so the
 * holder can set a new PIN later without a connection.
 */
export async function saveUnlockPassword(userId: string, password: string, deps: SessionDeps): Promise<void> {
  if (!deps.hasher) return;
  try {
    const hash = await deps.hasher.hash(password);
    await deps.settings.save({ unlockPasswordHash: hash, unlockPasswordUserId: userId });
  } catch {
    await deps.settings.save({ unlockPasswordHash: undefined, unlockPasswordUserId: undefined });
  }
}

async function readUserFresh(): Promise<CloudUser> {
  const user = await authApi.meFresh();
  await writeCache('me', user);
  return user;
}

/** The businesses fresh and cached; null when the read failed. */
async function readBusinessesFresh(): Promise<Businesses | null> {
  try {
    const list = asBusinesses(await authApi.businessesFresh());
    if (list) await writeCache('businesses', list);
    return list;
  } catch {
    return null;
  }
}

async function takeBusiness(list: Businesses, settings: CloudSettings): Promise<CloudBusiness | null> {
  const business = chooseBusiness(list, settings.get().businessId);
  if (business) await settings.save({ businessId: business.id });
  return business;
}

export type RestoreOutcome =
  | { kind: 'signed-out' }
  | { kind: 'needs-online-sign-in' }
  | { kind: 'signed-in'; user: CloudUser; business: CloudBusiness | null; sessionOffline: boolean };

/** The session at start, from the stored tokens. */
export async function restoreSession(deps: SessionDeps): Promise<RestoreOutcome> {
  const { settings } = deps;
  if (!hasToken(settings.get())) return { kind: 'signed-out' };
  try {
    const user = await readUserFresh();
    const list = (await readBusinessesFresh()) ?? asBusinesses(readCache('businesses')) ?? EMPTY_BUSINESSES;
    const business = await takeBusiness(list, settings);
    return { kind: 'signed-in', user, business, sessionOffline: false };
  } catch (error) {
    // No answer, or a refresh that could not reach the cloud: work from the copies.
    const unreachable = isNetworkClassError(error) || (errorStatus(error) === 401 && hasToken(settings.get()));
    if (!unreachable) {
      await clearTokens();
      return { kind: 'signed-out' };
    }
    const user = readCache<CloudUser>('me');
    const list = asBusinesses(readCache('businesses'));
    const business = list ? chooseBusiness(list, settings.get().businessId) : null;
    if (!user || !business) return { kind: 'needs-online-sign-in' };
    await settings.save({ businessId: business.id });
    return { kind: 'signed-in', user, business, sessionOffline: true };
  }
}

export type RecheckOutcome =
  | { kind: 'online'; user: CloudUser; businesses: Businesses | null }
  | { kind: 'unchanged' }
  | { kind: 'ended' };

/** An offline session, checked again once the cloud answers. */
export async function recheckSession(deps: SessionDeps): Promise<RecheckOutcome> {
  try {
    const user = await readUserFresh();
    const businesses = await readBusinessesFresh();
    return { kind: 'online', user, businesses };
  } catch (error) {
    if (isNetworkClassError(error) || hasToken(deps.settings.get())) return { kind: 'unchanged' };
    // The refresh was refused and the tokens are gone.
    return { kind: 'ended' };
  }
}

export type LoginStep = LoginOutcome | { user: CloudUser; business: CloudBusiness | null };

/** Signs in; a two-step challenge is handed back and nothing is stored. */
export async function loginSession(deps: SessionDeps, email: string, password: string, code?: string): Promise<LoginStep> {
  let answer;
  try {
    answer = await authApi.login(email, password, code);
  } catch (error) {
    if (isNetworkClassError(error)) throw new Error(LOGIN_NEEDS_CONNECTION);
    throw error;
  }
  if (answer.kind === 'two_factor') return { twoFactor: answer.challenge };
  await saveTokens(answer.tokens.access_token, answer.tokens.refresh_token);
  const user = await authApi.meFresh();
  await clearOtherUserLocks(user.id, deps.settings);
  await saveUnlockPassword(user.id, password, deps);
  await writeCache('me', user);
  const list = (await readBusinessesFresh()) ?? EMPTY_BUSINESSES;
  const business = await takeBusiness(list, deps.settings);
  return { user, business };
}

/** Ends the session on this computer; the chosen business is kept for the next sign-in. */
export async function logoutSession(deps: SessionDeps, forgotPin = false): Promise<void> {
  await authApi.logout();
  await clearTokens();
  const patch: Partial<AppSettings> = { cache: undefined, unlockPasswordHash: undefined, unlockPasswordUserId: undefined };
  if (forgotPin) Object.assign(patch, { pinHash: undefined, pinUserId: undefined, pinPrompted: undefined });
  await deps.settings.save(patch);
}

/** Takes over tokens and a business obtained by linking this store. */
export async function adoptSessionTokens(
  deps: SessionDeps,
  tokens: SessionTokens,
  given: SessionBusiness,
): Promise<{ user: CloudUser; business: CloudBusiness }> {
  await saveTokens(tokens.access_token, tokens.refresh_token);
  await deps.settings.save({ businessId: given.id });
  const user = await authApi.meFresh();
  await clearOtherUserLocks(user.id, deps.settings);
  await writeCache('me', user);
  let list = await readBusinessesFresh();
  if (!list) {
    list = { total_businesses: 1, business: [given as CloudBusiness] };
    await writeCache('businesses', list);
  }
  const business = list.business.find((b) => b.id === given.id) ?? (given as CloudBusiness);
  return { user, business };
}

/** After the first business was made: it becomes the chosen one. */
export async function completeBusinessSetupSteps(
  deps: SessionDeps,
): Promise<{ business: CloudBusiness | null; user: CloudUser | null }> {
  const list = asBusinesses(await authApi.businessesFresh()) ?? EMPTY_BUSINESSES;
  await writeCache('businesses', list);
  const business = list.business[0] ?? null;
  if (business) await deps.settings.save({ businessId: business.id });
  let user: CloudUser | null = null;
  try {
    user = await readUserFresh();
  } catch {
    // The business is made; an old copy of the user does no harm.
  }
  return { business, user };
}

// What the stand-in holds in memory: accounts, businesses and the tokens it
// issued, with the checks every route makes on who is asking.
import { randomUUID } from 'node:crypto';

import { Business } from './business.mjs';
import { createMail } from './mail.mjs';
import { HttpError, token } from './util.mjs';

/** How long a user's access token lasts unless the stand-in is told otherwise. */
export const USER_TOKEN_TTL_SECONDS = 3600;

export function createState(options = {}) {
  const state = {
    options,
    accounts: [],
    businesses: new Map(),
    userTokens: new Map(),
    refreshTokens: new Map(),
    deviceTokens: new Map(),
    challenges: new Map(),
    snapshots: new Map(),
    mail: createMail(),
  };

  state.addBusiness = (account, { seed, ...record }) => {
    const business = new Business({
      email: account.user.email,
      phone_no: '',
      address: '',
      default_currency: 'NGN',
      created_at: new Date().toISOString(),
      owner_id: account.user.id,
      ...record,
      id: record.id ?? randomUUID(),
    }, seed);
    state.businesses.set(business.record.id, business);
    account.businessIds.push(business.record.id);
    return business;
  };

  state.addAccount = (given) => {
    const account = {
      email: given.email,
      password: given.password,
      user: { id: randomUUID(), name: given.email, email: given.email, is_active: true, status: 'active', ...given.user },
      businessIds: [],
      twoStep: given.twoStep === true,
    };
    account.user.email = given.email;
    state.accounts.push(account);
    for (const record of given.businesses ?? []) state.addBusiness(account, record);
    return account;
  };

  state.findAccount = (email) =>
    typeof email === 'string' ? state.accounts.find((entry) => entry.email.toLowerCase() === email.trim().toLowerCase()) ?? null : null;

  state.userOf = (request) => {
    const header = request.headers.authorization ?? '';
    const grant = state.userTokens.get(header.replace(/^Bearer /, ''));
    if (!header.startsWith('Bearer ') || !grant || grant.revoked) throw new HttpError(401, 'Not authenticated');
    if (grant.expiresAt <= Date.now()) throw new HttpError(401, 'Token has expired');
    return grant.account;
  };

  state.deviceOf = (request) => {
    const header = request.headers.authorization ?? '';
    const grant = state.deviceTokens.get(header.replace(/^Bearer /, ''));
    if (!header.startsWith('Bearer ') || !grant || grant.expiresAt <= Date.now()) throw new HttpError(401, 'Invalid or expired device token');
    return { ...grant, business: state.businesses.get(grant.businessId) };
  };

  /** The business named by X-Business-ID (else the account's first), which the account must hold. */
  state.businessFor = (request, account, required = true) => {
    const id = request.headers['x-business-id'] ?? account.businessIds[0];
    if (!id) {
      if (required) throw new HttpError(404, 'No business');
      return null;
    }
    if (!account.businessIds.includes(id)) throw new HttpError(403, 'You do not have access to this business');
    return state.businesses.get(id);
  };

  /** The business of a call made with a user's token. */
  state.scoped = (request) => state.businessFor(request, state.userOf(request));

  state.ownedBusiness = (request, account) => {
    const business = state.businessFor(request, account);
    if (business.record.owner_id !== account.user.id) throw new HttpError(403, 'Only the owner can link a store');
    return business;
  };

  /**
   * A fresh pair: the access token lasts userTokenTtlSeconds (an hour unless
   * told), the refresh token until it is used or its session signs out.
   */
  state.issueUserTokens = (account) => {
    const access = token();
    const refresh = token();
    const ttl = options.userTokenTtlSeconds ?? USER_TOKEN_TTL_SECONDS;
    state.userTokens.set(access, { account, refresh, expiresAt: Date.now() + ttl * 1000, revoked: false });
    state.refreshTokens.set(refresh, { account, access });
    return { access_token: access, refresh_token: refresh, token_type: 'bearer', expires_in: ttl };
  };

  /** Ends the session an access token belongs to: it and its refresh token stop working. */
  state.revokeSession = (access) => {
    const grant = state.userTokens.get(access);
    if (!grant) return;
    grant.revoked = true;
    state.refreshTokens.delete(grant.refresh);
  };

  /** A refresh: the refresh token serves once, and the access token it was paired with stops working. */
  state.refreshSession = (refresh) => {
    const held = typeof refresh === 'string' ? state.refreshTokens.get(refresh) : undefined;
    if (!held) return null;
    state.refreshTokens.delete(refresh);
    const old = state.userTokens.get(held.access);
    if (old) old.revoked = true;
    return state.issueUserTokens(held.account);
  };

  /** Every access token handed out so far expires now (a test's way to skip an hour). */
  state.expireUserTokens = () => {
    for (const grant of state.userTokens.values()) grant.expiresAt = Math.min(grant.expiresAt, Date.now());
  };

  for (const given of options.accounts ?? []) state.addAccount(given);
  return state;
}

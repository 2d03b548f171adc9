// Signing in, tokens and the signed-in user.
import { HttpError } from '../util.mjs';

export function accountRoutes(state) {
  return {
    'POST /auth/login': ({ body }) => {
      const account = state.accounts.find((entry) => entry.email === body.email && entry.password === body.password);
      if (!account) throw new HttpError(401, 'Incorrect email or password');
      return state.issueUserTokens(account);
    },
    'POST /auth/refresh': ({ body }) => {
      const account = state.refreshTokens.get(body.refresh_token);
      if (!account) throw new HttpError(401, 'Invalid refresh token');
      state.refreshTokens.delete(body.refresh_token);
      return state.issueUserTokens(account);
    },
    'POST /auth/logout': () => ({}),
    'GET /users/me': ({ request }) => {
      const account = state.userOf(request);
      return { ...account.user, has_business: account.businessIds.length > 0 };
    },
    'GET /users/businesses': ({ request }) => {
      const account = state.userOf(request);
      const list = account.businessIds.map((id) => state.businesses.get(id).record);
      return { total_businesses: list.length, business: list };
    },
  };
}

// Accounts: sign-up and the e-mail confirmation, signing in (with the e-mailed
// two-step code when the account has it on), tokens, the password link and the
// password change, and two-step sign-in on and off.
import { HttpError, isText, reply } from '../util.mjs';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const RESEND_WAIT_MS = 60_000;

function passwordProblem(password) {
  if (typeof password !== 'string' || password.length < 8) return 'Use at least 8 characters.';
  if (!/[A-Za-z]/.test(password) || !/\d/.test(password)) return 'Use letters and numbers.';
  return null;
}

function bearer(request) {
  const header = request.headers.authorization ?? '';
  return header.startsWith('Bearer ') ? header.slice('Bearer '.length) : '';
}

export function accountRoutes(state) {
  const { mail } = state;
  const resentAt = new Map();
  const confirmTokens = new Map();

  const me = (account) => ({
    ...account.user,
    has_business: account.businessIds.length > 0,
    has_mfa: { is_active: account.twoStep },
  });

  return {
    'POST /auth/signup': ({ body }) => {
      if (!isText(body.name?.trim?.())) throw new HttpError(422, 'name is required');
      if (!isText(body.email) || !EMAIL.test(body.email.trim())) throw new HttpError(422, 'Enter a valid email address');
      const problem = passwordProblem(body.password);
      if (problem) throw new HttpError(422, problem);
      if (state.findAccount(body.email)) throw new HttpError(409, 'An account with this email already exists');
      const account = state.addAccount({
        email: body.email.trim(),
        password: body.password,
        user: { name: body.name.trim(), is_active: false, status: 'pending' },
      });
      confirmTokens.set(mail.sendLink(account.email, 'confirm'), account);
      resentAt.set(account, Date.now());
      return reply(201, { message: 'Account created. Check your email to confirm it.' });
    },
    'GET /auth/confirm': ({ query }) => {
      const account = confirmTokens.get(query.get('token') ?? '');
      if (!account) throw new HttpError(400, 'Invalid or expired confirmation token');
      if (account.user.is_active) throw new HttpError(409, 'This email is confirmed already');
      Object.assign(account.user, { is_active: true, status: 'active' });
      return state.issueUserTokens(account);
    },
    'POST /auth/resend-email': ({ body }) => {
      const account = state.findAccount(body.email);
      if (!account) throw new HttpError(404, 'No account uses this email');
      if (account.user.is_active) throw new HttpError(409, 'This email is confirmed already');
      const wait = (resentAt.get(account) ?? 0) + RESEND_WAIT_MS - Date.now();
      if (wait > 0) {
        throw new HttpError(429, 'Wait a little before asking for another email', { 'Retry-After': String(Math.ceil(wait / 1000)) });
      }
      resentAt.set(account, Date.now());
      confirmTokens.set(mail.sendLink(account.email, 'confirm'), account);
      return { message: 'We sent the email again.' };
    },
    'POST /auth/request-reset-password': ({ body }) => {
      if (!isText(body.email) || !EMAIL.test(body.email.trim())) throw new HttpError(422, 'Enter a valid email address');
      const account = state.findAccount(body.email);
      // The answer is the same for an unknown address, so it tells nobody which addresses have accounts.
      if (account) mail.sendLink(account.email, 'reset');
      return { message: 'If an account uses this email, a link to set a new password is on its way.' };
    },
    'POST /auth/login': ({ body }) => {
      const account = state.findAccount(body.email);
      if (!account || account.password !== body.password) throw new HttpError(401, 'Incorrect email or password');
      if (account.twoStep) {
        if (body.two_factor_code === undefined) return reply(202, mail.sendCode(account.email, 'login'));
        if (!mail.takeCode(account.email, 'login', body.two_factor_code)) throw new HttpError(401, 'Invalid or expired code');
      }
      return state.issueUserTokens(account);
    },
    'POST /auth/refresh': ({ body }) => {
      const tokens = state.refreshSession(body.refresh_token);
      if (!tokens) throw new HttpError(401, 'Invalid refresh token');
      return tokens;
    },
    'POST /auth/logout': ({ request }) => {
      state.revokeSession(bearer(request));
      return { message: 'Signed out' };
    },
    'GET /users/me': ({ request }) => me(state.userOf(request)),
    'GET /users/businesses': ({ request }) => {
      const account = state.userOf(request);
      const list = account.businessIds.map((id) => state.businesses.get(id).record);
      return { total_businesses: list.length, business: list };
    },
    'PATCH /users/password/': ({ request, body }) => {
      const account = state.userOf(request);
      if (!account.twoStep) throw new HttpError(400, 'Turn on two-step sign-in before changing the password');
      if (body.old_password !== account.password) throw new HttpError(400, 'The current password is not right');
      const problem = passwordProblem(body.new_password);
      if (problem) throw new HttpError(422, problem);
      if (!mail.takeCode(account.email, 'password_change', body.token)) throw new HttpError(401, 'Invalid or expired OTP');
      account.password = body.new_password;
      return { message: 'Password updated' };
    },
    'GET /users/2fa/request': ({ request, query }) => {
      const account = state.userOf(request);
      const action = query.get('action');
      if (!isText(action)) throw new HttpError(422, 'action is required');
      return mail.sendCode(account.email, action);
    },
    'POST /users/2fa': ({ request, query }) => {
      const account = state.userOf(request);
      if (query.get('mfa_type') !== 'email') throw new HttpError(422, 'mfa_type must be email');
      if (account.twoStep) throw new HttpError(400, 'Two-step sign-in is already on');
      account.twoStep = true;
      return { message: 'Two-step sign-in is on' };
    },
    'POST /users/2fa/disable': ({ request, body }) => {
      const account = state.userOf(request);
      if (!account.twoStep) throw new HttpError(400, 'Two-step sign-in is not on');
      if (body.two_factor_code === undefined) return reply(202, mail.sendCode(account.email, 'disable_2fa'));
      if (!mail.takeCode(account.email, 'disable_2fa', body.two_factor_code)) throw new HttpError(401, 'Invalid or expired code');
      account.twoStep = false;
      return { message: 'Two-step sign-in is off' };
    },
  };
}

import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { AxiosResponse } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthContextValue, LoginOutcome } from '../../frame/contracts/auth';
import type { DesktopContextValue } from '../../frame/contracts/desktop';
import { FrameHarness } from '../../frame/contracts/FrameHarness';
import type { StoreSessionValue } from '../../frame/contracts/store-session';
import { DEFAULT_RUNTIME, type DesktopRuntime } from '../../store/desktop-context';
import { ToastProvider } from '../../ui/toast';
import { badResponseError } from '../errors';
import { json } from '../fakes';
import { SignInScreen } from './SignInScreen';
import { connectFakeCloud, disconnectFakeCloud } from './test-cloud';

const refused = (status: number, data: unknown = {}) => badResponseError({ status, data, headers: {} } as AxiosResponse);

let transport: ReturnType<typeof connectFakeCloud>;

beforeEach(() => {
  transport = connectFakeCloud(() => json({}));
});

afterEach(disconnectFakeCloud);

type Login = (email: string, password: string, code?: string) => Promise<LoginOutcome>;

function show({
  login = vi.fn<Login>(async () => ({})),
  auth = {},
  session = {},
  runtime = {},
}: {
  login?: Login;
  auth?: Partial<AuthContextValue>;
  session?: Partial<StoreSessionValue>;
  runtime?: Partial<DesktopRuntime>;
} = {}) {
  const desktop = { ...DEFAULT_RUNTIME, mode: 'linked', ...runtime } as unknown as Partial<DesktopContextValue>;
  render(
    <ToastProvider>
      <FrameHarness values={{ desktop, auth: { login, ...auth }, session }}>
        <SignInScreen />
      </FrameHarness>
    </ToastProvider>,
  );
  return { login };
}

const field = (label: string) => screen.getByLabelText(label, { selector: 'input' });
const button = (name: string) => screen.getByRole('button', { name });

async function fillSignIn(email = '  ada@example.com ', password = 'market24') {
  await userEvent.type(field('Email'), email);
  await userEvent.type(field('Password'), password);
}

describe('signing in', () => {
  it('asks for the code of a two-step account and signs in with it', async () => {
    const login = vi
      .fn<Login>()
      .mockResolvedValueOnce({ twoFactor: { retry_after: 42.2, sent: true } })
      .mockResolvedValueOnce({});
    show({ login });
    expect(button('Sign in')).toBeDisabled();
    await fillSignIn();
    await userEvent.click(button('Sign in'));
    expect(login).toHaveBeenCalledWith('ada@example.com', 'market24', undefined);

    expect(await screen.findByRole('heading', { name: 'Enter your code' })).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('We emailed you a code. It is good for 5 minutes.');
    expect(button('Send a new code in 43s')).toBeDisabled();
    expect(button('Verify and sign in')).toBeDisabled();
    await userEvent.type(field('Verification code'), '12 34 56');
    expect(field('Verification code')).toHaveValue('123456');
    await userEvent.click(button('Verify and sign in'));
    expect(login).toHaveBeenLastCalledWith('ada@example.com', 'market24', '123456');
  });

  it('counts the wait for a new code down and then asks again without a code', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const login = vi.fn<Login>(async () => ({ twoFactor: { retry_after: 2, sent: false, message: 'Code on its way' } }));
    show({ login });
    await fillSignIn();
    fireEvent.click(button('Sign in'));
    expect(await screen.findByText('Code on its way')).toBeInTheDocument();
    expect(button('Send a new code in 2s')).toBeDisabled();
    for (let second = 0; second < 2; second += 1) await act(async () => vi.advanceTimersByTime(1000));
    fireEvent.change(field('Verification code'), { target: { value: '99' } });
    fireEvent.click(button('Send a new code'));
    await waitFor(() => expect(login).toHaveBeenCalledTimes(2));
    expect(login).toHaveBeenLastCalledWith('ada@example.com', 'market24', undefined);
    expect(field('Verification code')).toHaveValue('');
  });

  it('empties a wrong code and explains that a wrong try uses it up', async () => {
    const login = vi
      .fn<Login>()
      .mockResolvedValueOnce({ twoFactor: { sent: true } })
      .mockRejectedValueOnce(refused(401, { detail: 'Invalid OTP' }));
    show({ login });
    await fillSignIn();
    await userEvent.click(button('Sign in'));
    await userEvent.type(await screen.findByLabelText('Verification code'), '1111');
    await userEvent.click(button('Verify and sign in'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'That code is wrong or has expired. Each wrong try uses the code up, so ask for a new one.',
    );
    expect(field('Verification code')).toHaveValue('');

    await userEvent.click(button('Use a different account'));
    expect(screen.getByRole('heading', { name: 'Welcome back' })).toBeInTheDocument();
    expect(field('Password')).toHaveValue('');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each<[string, unknown, string]>([
    ['the server detail of a refused password', refused(401, { detail: 'Incorrect email or password' }), 'Incorrect email or password'],
    [
      'the missing connection',
      new Error('Signing in needs an internet connection. Check the connection and try again.'),
      'Signing in needs an internet connection. Check the connection and try again.',
    ],
  ])('shows %s', async (_label, failure, text) => {
    show({ login: vi.fn<Login>(async () => Promise.reject(failure)) });
    await fillSignIn();
    await userEvent.click(button('Sign in'));
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(field('Password')).toHaveValue('market24');
  });
});

describe('notices', () => {
  it('says a signed-in computer without a saved copy needs one online sign-in', () => {
    show({ auth: { needsOnlineSignIn: true } });
    expect(screen.getByRole('status')).toHaveTextContent(
      'This computer is signed in but has no saved copy of your store yet. Connect to the internet and sign in once.',
    );
  });

  it('says what needs a connection while offline', async () => {
    show({ session: { supported: true, online: false } });
    expect(screen.getByRole('status')).toHaveTextContent('You are offline. Signing in needs an internet connection.');
    await userEvent.click(button('Create an account'));
    expect(screen.getByRole('status')).toHaveTextContent('You are offline. Creating an account needs an internet connection.');
  });

  it.each([
    ['start', 1],
    ['linked', 0],
  ] as const)('in %s mode offers %i way back to the start screen', async (mode, count) => {
    const backToStart = vi.fn();
    show({ runtime: { mode, backToStart } });
    const back = screen.queryAllByRole('button', { name: /^back/i });
    expect(back).toHaveLength(count);
    if (count) await userEvent.click(back[0]);
    expect(backToStart).toHaveBeenCalledTimes(count);
  });
});

describe('creating an account', () => {
  async function fillRegister(password: string) {
    await userEvent.click(button('Create an account'));
    await userEvent.type(field('Your name'), ' Ada Obi ');
    await userEvent.type(field('Email'), 'ada@example.com');
    await userEvent.type(field('Password'), password);
  }

  it('refuses a weak password before anything is sent', async () => {
    show();
    await fillRegister('short');
    await userEvent.click(button('Create account'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Use at least 8 characters.');
    expect(transport.sent).toEqual([]);
  });

  it('signs up, and leaves the sign-in ready when the sign-in after it fails', async () => {
    const login = vi.fn<Login>(async () => Promise.reject(refused(500)));
    show({ login });
    await fillRegister('market24');
    await userEvent.type(field('Referral or coupon code (optional)'), ' SHOP10 ');
    await userEvent.click(button('Create account'));
    expect(await screen.findByRole('heading', { name: 'Welcome back' })).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('Your account is ready. Sign in to continue.');
    expect(transport.sent[0].body).toEqual({ name: 'Ada Obi', email: 'ada@example.com', password: 'market24', referral_code: 'SHOP10' });
    expect(login).toHaveBeenCalledWith('ada@example.com', 'market24');
  });

  it('tells an existing account to sign in instead', async () => {
    transport.answer(() => json({ detail: 'exists' }, 409));
    show();
    await fillRegister('market24');
    await userEvent.click(button('Create account'));
    expect(await screen.findByRole('alert')).toHaveTextContent('An account with this email already exists. Sign in instead.');
  });
});

describe('forgotten password', () => {
  it('sends the link, can send it again, and returns to the sign-in with the address', async () => {
    show();
    await fillSignIn('ada@example.com', 'x');
    await userEvent.click(button('Forgot password?'));
    expect(field('Email')).toHaveValue('ada@example.com');
    await userEvent.click(button('Email me a link'));
    expect(await screen.findByRole('heading', { name: 'Check your email' })).toBeInTheDocument();
    expect(transport.sent[0].body).toEqual({ email: 'ada@example.com' });
    await userEvent.click(button('Send the link again'));
    expect(await screen.findByRole('status')).toHaveTextContent('We sent the link again.');
    await userEvent.click(button('Back to sign in'));
    expect(screen.getByRole('heading', { name: 'Welcome back' })).toBeInTheDocument();
    expect(field('Email')).toHaveValue('ada@example.com');
    expect(field('Password')).toHaveValue('');
  });

  it('shows why the link could not be sent', async () => {
    transport.answer(() => {
      throw new TypeError('Failed to fetch');
    });
    show();
    await userEvent.click(button('Forgot password?'));
    await userEvent.type(field('Email'), 'ada@example.com');
    await userEvent.click(button('Email me a link'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Network Error: Failed to fetch');
  });
});

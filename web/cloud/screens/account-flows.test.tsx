import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthContextValue, CloudUser } from '../../frame/contracts/auth';
import { FrameHarness } from '../../frame/contracts/FrameHarness';
import { ToastProvider } from '../../ui/toast';
import { json, TEST_BASE, type SentRequest } from '../fakes';
import { CloudPasswordSection } from './CloudPasswordSection';
import { OnboardingFlow } from './OnboardingFlow';
import { connectFakeCloud, disconnectFakeCloud } from './test-cloud';
import { TwoStepSection } from './TwoStepSection';

type Route = (request: SentRequest) => Response;
let transport: ReturnType<typeof connectFakeCloud>;
let routes: Record<string, Route>;
const routeOf = (r: SentRequest) => `${r.method} ${r.address.slice(TEST_BASE.length).split('?')[0]}`;

beforeEach(() => {
  routes = {};
  transport = connectFakeCloud((request) => routes[routeOf(request)]?.(request) ?? json({ detail: 'Not found' }, 404));
});

afterEach(disconnectFakeCloud);

const NEW_USER: CloudUser = { id: 'u1', name: 'Ada', email: 'ada@example.com', is_active: false };

function show(ui: React.ReactElement, auth: Partial<AuthContextValue>) {
  render(
    <ToastProvider>
      <FrameHarness values={{ auth }}>{ui}</FrameHarness>
    </ToastProvider>,
  );
}

const button = (name: string) => screen.getByRole('button', { name });

describe('onboarding', () => {
  it('confirms a pasted link and creates the store, going back to the check when the e-mail is unconfirmed', async () => {
    const completeBusinessSetup = vi.fn(async () => undefined);
    show(<OnboardingFlow />, { user: NEW_USER, refreshUser: async () => undefined, completeBusinessSetup });
    expect(screen.getByText('Step 1 of 2')).toBeInTheDocument();

    await userEvent.type(screen.getByLabelText('Or paste the link or code from the email'), 'the code is 1234');
    await userEvent.click(button('Confirm'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Paste the whole link from the email, or the code in it.');

    routes['GET /auth/confirm'] = () => json({ access_token: 'acc', refresh_token: 'ref' });
    const pasted = screen.getByLabelText('Or paste the link or code from the email');
    await userEvent.clear(pasted);
    await userEvent.type(pasted, 'https://kavra.example/confirm?src=mail&token=a%2Bb&x=1');
    await userEvent.click(button('Confirm'));
    expect(await screen.findByText('Step 2 of 2')).toBeInTheDocument();
    expect(transport.sent.at(-1)?.address).toBe(`${TEST_BASE}/auth/confirm?token=a%2Bb`);
    expect(screen.getByLabelText('Store email')).toHaveValue('ada@example.com');

    // Nothing is sent while the form has problems; the first wrong field takes the focus.
    await userEvent.click(button('Create my store'));
    expect(screen.getByLabelText('Store name')).toHaveFocus();
    expect(transport.sent.filter((r) => routeOf(r) === 'POST /business/')).toEqual([]);

    routes['POST /business/'] = () => json({ detail: 'Please verify your email first' }, 401);
    await userEvent.type(screen.getByLabelText('Store name'), 'Mama Put');
    await userEvent.type(screen.getByLabelText('Area or street'), 'Balogun Market, Lagos');
    await userEvent.type(screen.getByLabelText('Phone number'), '08031234567');
    await userEvent.click(button('Create my store'));
    expect(await screen.findByText('Step 1 of 2')).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('Confirm your email first, then try again.');
    const created = transport.sent.find((r) => routeOf(r) === 'POST /business/');
    expect(created?.body).toEqual({
      name: 'Mama Put',
      email: 'ada@example.com',
      phone_no: '08031234567',
      address: 'Balogun Market, Lagos',
      country: 'NG',
    });
    expect(completeBusinessSetup).not.toHaveBeenCalled();
  });

  it('waits five minutes before the confirmation e-mail can be sent again', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    routes['POST /auth/resend-email'] = () => json({});
    show(<OnboardingFlow />, { user: NEW_USER });
    await userEvent.click(button('Send the email again'));
    expect(await screen.findByRole('status')).toHaveTextContent('We sent the email again. Check your inbox and spam folder.');
    await act(async () => vi.advanceTimersByTime(1000));
    await waitFor(() => expect(button('Send the email again in 4:59')).toBeDisabled());
  });

  it('keeps asking while the e-mail is still unconfirmed', async () => {
    routes['GET /users/me'] = () => json(NEW_USER);
    show(<OnboardingFlow />, { user: NEW_USER });
    await userEvent.click(button('I have confirmed, continue'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'We have not seen your confirmation yet. Open the link in the email, then press Continue again.',
    );
  });
});

describe('changing the cloud password', () => {
  const withTwoStep = (on: boolean): CloudUser => ({ ...NEW_USER, is_active: true, has_mfa: { is_active: on } });

  it('needs two-step sign-in first', () => {
    show(<CloudPasswordSection />, { user: withTwoStep(false) });
    expect(button('Change password')).toBeDisabled();
  });

  it('checks the passwords before asking for a code, then words a used-up code and empties it', async () => {
    show(<CloudPasswordSection />, { user: withTwoStep(true) });
    await userEvent.click(button('Change password'));
    await userEvent.type(screen.getByLabelText('Current password'), 'market24');
    await userEvent.type(screen.getByLabelText('New password'), 'market24');
    await userEvent.type(screen.getByLabelText('Confirm new password'), 'market24');
    await userEvent.click(button('Email me a code'));
    expect(await screen.findByRole('alert')).toHaveTextContent('The new password must be different from the current one.');
    expect(transport.sent).toEqual([]);

    routes['GET /users/2fa/request'] = () => json({ retry_after: 30 });
    routes['PATCH /users/password/'] = () => json({ detail: 'Invalid or expired OTP' }, 401);
    await userEvent.clear(screen.getByLabelText('New password'));
    await userEvent.type(screen.getByLabelText('New password'), 'bazaar99');
    await userEvent.clear(screen.getByLabelText('Confirm new password'));
    await userEvent.type(screen.getByLabelText('Confirm new password'), 'bazaar99');
    await userEvent.click(button('Email me a code'));
    expect(await screen.findByRole('button', { name: 'Send a new code in 30s' })).toBeDisabled();
    await userEvent.type(screen.getByLabelText('Code we emailed you'), '12 34');
    await userEvent.click(button('Update password'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'That code is wrong or has expired. A wrong try uses the code up, so send a new one.',
    );
    expect(transport.sent.at(-1)?.body).toEqual({ old_password: 'market24', new_password: 'bazaar99', token: '1234' });
    expect(screen.getByLabelText('Code we emailed you')).toHaveValue('');
  });
});

describe('turning two-step sign-in off', () => {
  it('asks for the e-mailed code, empties a wrong one, and turns off with the right one', async () => {
    const refreshUser = vi.fn(async () => undefined);
    show(<TwoStepSection />, { user: { ...NEW_USER, is_active: true, has_mfa: { is_active: true } }, refreshUser });
    routes['POST /users/2fa/disable'] = () => json({ retry_after: 30 }, 202);
    await userEvent.click(screen.getByRole('switch'));
    expect(await screen.findByRole('button', { name: 'Send a new code in 30s' })).toBeDisabled();
    expect(transport.sent.at(-1)?.body).toEqual({});

    routes['POST /users/2fa/disable'] = () => json({ detail: 'Invalid code' }, 401);
    await userEvent.type(screen.getByLabelText('Verification code'), '12 34');
    await userEvent.click(button('Turn off'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'That code is wrong or has expired. A wrong try uses the code up, so ask for a new one.',
    );
    expect(transport.sent.at(-1)?.body).toEqual({ two_factor_code: '1234' });
    expect(screen.getByLabelText('Verification code')).toHaveValue('');
    expect(refreshUser).not.toHaveBeenCalled();

    routes['POST /users/2fa/disable'] = () => json({ message: 'ok' });
    await userEvent.type(screen.getByLabelText('Verification code'), '5678');
    await userEvent.click(button('Turn off'));
    await waitFor(() => expect(refreshUser).toHaveBeenCalled());
    expect(transport.sent.at(-1)?.body).toEqual({ two_factor_code: '5678' });
    await waitFor(() => expect(screen.queryByLabelText('Verification code')).not.toBeInTheDocument());
  });
});

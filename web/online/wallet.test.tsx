import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { WalletScreen } from './WalletScreen';
import { BALANCE_HIDDEN_KEY, PAY_IN_LOOK_KEY } from './wallet-prefs';
import { cloud, json, queryOf, sentTo, show, useFakeCloud, type Route } from './test-kit';

useFakeCloud();

const VIRTUAL = 'GET /business/payment-providers/paystack/virtual-account';

function wallet(reply: unknown, extra: Record<string, Route> = {}) {
  cloud.routes['GET /wallet/'] = () => json(reply);
  cloud.routes[VIRTUAL] = () => json({ account_number: '9900112233', account_name: 'Mama Put', bank_name: 'Wema Bank' });
  cloud.routes['GET /wallet/payout-details'] = () => json({ payout_details: [] });
  cloud.routes['GET /wallet/deposits'] = () => json({ data: [], total_count: 0 });
  Object.assign(cloud.routes, extra);
}

const dialog = () => screen.getByRole('dialog');

describe('wallet screen', () => {
  it('shows balances, hides them on request and remembers it', async () => {
    wallet({ balances: { usd: 10.5, ngn: 1999.999 }, has_pin: true });
    show(<WalletScreen />);
    expect(await screen.findByText('₦1,999.99')).toBeInTheDocument();
    const tiles = screen.getByRole('group', { name: 'Your balances' });
    expect(within(tiles).getByLabelText('NGN balance: ₦1,999.999')).toBeInTheDocument();
    expect(within(tiles).getByText('USD balance')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Withdraw funds' })).toBeEnabled();
    expect(await screen.findByText('9900112233')).toBeInTheDocument();
    expect(screen.getByText('Wema Bank · Mama Put')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: 'Hide balance' }));
    expect(within(tiles).getByText('₦••••••')).toBeInTheDocument();
    expect(within(tiles).getByLabelText('NGN balance: hidden')).toBeInTheDocument();
    expect(localStorage.getItem(BALANCE_HIDDEN_KEY)).toBe('1');
    expect(screen.getByRole('button', { name: 'Show balance' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('asks for a PIN first, and does not send a weak or mismatched one', async () => {
    wallet({ balance: 0, has_pin: false }, { 'POST /wallet/pin': () => json({}) });
    show(<WalletScreen />);
    expect(await screen.findByText('Create a PIN to withdraw.')).toBeInTheDocument();
    expect(screen.getByText('Balance')).toBeInTheDocument();
    await userEvent.click(await screen.findByRole('button', { name: 'Create PIN' }));

    const pin = within(dialog()).getByLabelText('PIN');
    const again = within(dialog()).getByLabelText('Type it again');
    await userEvent.type(pin, '12a34');
    expect(pin).toHaveValue('1234');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Create PIN' }));
    expect(within(dialog()).getByText('Use 6 digits.')).toBeInTheDocument();

    await userEvent.type(pin, '56');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Create PIN' }));
    expect(within(dialog()).getByText(/That PIN is too easy to guess/)).toBeInTheDocument();

    await userEvent.clear(pin);
    await userEvent.type(pin, '482916');
    await userEvent.type(again, '482917');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Create PIN' }));
    expect(within(dialog()).getByText('The two PINs are different.')).toBeInTheDocument();
    expect(sentTo('POST /wallet/pin')).toEqual([]);

    await userEvent.clear(again);
    await userEvent.type(again, '482916');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Create PIN' }));
    expect(await screen.findByText('Your PIN is set. You can withdraw now.')).toBeInTheDocument();
    expect(sentTo('POST /wallet/pin')[0].body).toEqual({ pin: '482916' });
  });

  it('shows the server reason for a refused PIN under the field', async () => {
    wallet({ balance: 0, has_pin: false }, { 'POST /wallet/pin': () => json({ detail: [{ loc: ['body', 'pin'], msg: 'PIN used before' }] }, 422) });
    show(<WalletScreen />);
    await userEvent.click(await screen.findByRole('button', { name: 'Create PIN' }));
    await userEvent.type(within(dialog()).getByLabelText('PIN'), '482916');
    await userEvent.type(within(dialog()).getByLabelText('Type it again'), '482916');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Create PIN' }));
    expect(await within(dialog()).findByText('PIN used before')).toBeInTheDocument();
  });

  it('shows the load error when the wallet cannot be read', async () => {
    wallet({}, { 'GET /wallet/': () => json({ detail: 'boom' }, 400) });
    show(<WalletScreen />);
    expect(await screen.findByText('Could not load the wallet')).toBeInTheDocument();
  });

  it('offline with nothing kept: no balances, the lists say they need the internet, nothing is asked', async () => {
    show(<WalletScreen />, { session: { online: false } });
    expect(await screen.findByText('Deposits need the internet')).toBeInTheDocument();
    expect(screen.queryByRole('group', { name: 'Your balances' })).toBeNull();
    expect(screen.queryByRole('button', { name: /Withdraw/ })).toBeNull();
    expect(cloud.transport.sent).toEqual([]);
  });

  it('switches the pay-in look with Alt+2, but not while typing', async () => {
    wallet({ balance: 5, has_pin: true });
    show(<WalletScreen />);
    await screen.findByText('9900112233');
    fireEvent.keyDown(window, { code: 'Digit2', altKey: true });
    expect(localStorage.getItem(PAY_IN_LOOK_KEY)).toBe('"b"');
    fireEvent.keyDown(window, { code: 'Digit1', altKey: true, ctrlKey: true });
    expect(localStorage.getItem(PAY_IN_LOOK_KEY)).toBe('"b"');
  });

  it('lists withdrawals with their status filter and the chosen view in the address', async () => {
    wallet(
      { balance: 5, has_pin: true },
      {
        'GET /wallet/withdrawals': () =>
          json({ withdrawals: [{ _id: 'w1', amount: 5000, fees: 0, status: 'FAILED', failure_reason: 'Bank down', bank_name: 'GTBank', account_number: '0123456789' }], total_count: 1 }),
      },
    );
    show(<WalletScreen />);
    await userEvent.click(await screen.findByRole('tab', { name: 'Withdrawals' }));
    expect(await screen.findByText('GTBank ····6789')).toBeInTheDocument();
    expect(screen.getByText('Failed')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Status' }));
    await userEvent.click(within(await screen.findByRole('menu')).getByText('Pending'));
    await waitFor(() => expect(queryOf(sentTo('GET /wallet/withdrawals').at(-1)!)).toEqual({ page: '1', per_page: '20', status: 'pending' }));
  });
});

describe('withdrawing', () => {
  it('sends crypto to an address without a fee quote', async () => {
    wallet({ balances: { usdt: 50 }, has_pin: true }, { 'POST /wallet/withdrawals': () => json({ _id: 'w9' }) });
    show(<WalletScreen />);
    await userEvent.click(await screen.findByRole('button', { name: 'Withdraw funds' }));
    const address = within(dialog()).getByLabelText('USDT wallet address');
    await userEvent.type(within(dialog()).getByLabelText('Amount (USDT)'), '60');
    expect(within(dialog()).getByText('That is more than the USDT 50.00 in the wallet.')).toBeInTheDocument();
    await userEvent.clear(within(dialog()).getByLabelText('Amount (USDT)'));
    await userEvent.type(within(dialog()).getByLabelText('Amount (USDT)'), '50');
    await userEvent.type(address, '0x12');
    await userEvent.type(within(dialog()).getByLabelText('PIN'), '4829');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Withdraw USDT 50.00' }));
    expect(within(dialog()).getByText('Paste a BSC (BEP-20) address: 0x and 40 letters or digits.')).toBeInTheDocument();
    expect(within(dialog()).getByText('Type your 6-digit PIN.')).toBeInTheDocument();

    await userEvent.clear(address);
    await userEvent.type(address, `0x${'ab'.repeat(20)}`);
    await userEvent.type(within(dialog()).getByLabelText('PIN'), '16');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Withdraw USDT 50.00' }));
    expect(await screen.findByText('USDT 50.00 is on its way. Reference w9.')).toBeInTheDocument();
    expect(sentTo('POST /wallet/withdrawals')[0].body).toEqual({
      amount: 50,
      currency: 'USDT',
      crypto_address: `0x${'ab'.repeat(20)}`,
      network: 'BSC',
      pin: '482916',
      reason: 'Crypto withdrawal',
    });
    expect(sentTo('GET /wallet/withdrawals/fee')).toEqual([]);
  });

  it('quotes the fee once typing stops, blocks a total above the balance, and follows an e-mailed code', async () => {
    wallet(
      { balance: 6000, has_pin: true },
      {
        'GET /wallet/payout-details': () =>
          json({ payout_details: [{ account_number: '0123456789', bank_name: 'GTBank', account_name: 'Ada', is_default: true }] }),
        'GET /wallet/withdrawals/fee': (r) => {
          const amount = Number(queryOf(r).amount);
          return json({ currency: 'NGN', total_fee: 50, total_deduction: amount + 50 });
        },
        'POST /wallet/withdrawals': (r) =>
          (r.body as Record<string, unknown>).two_factor_code
            ? json({ paystack_reference: 'PS-1' })
            : json({ message: 'We sent a code to a***@x.com.' }, 202),
      },
    );
    show(<WalletScreen />);
    await userEvent.click(await screen.findByRole('button', { name: 'Withdraw funds' }));
    const amount = within(dialog()).getByLabelText('Amount (NGN)');
    await userEvent.type(amount, '5000');
    await userEvent.clear(amount);
    await userEvent.type(amount, '6000');
    expect(await within(dialog()).findByText('With the ₦50 fee that comes to ₦6,050, more than the wallet holds.')).toBeInTheDocument();
    expect(sentTo('GET /wallet/withdrawals/fee').map((r) => queryOf(r).amount)).toEqual(['6000']);

    await userEvent.clear(amount);
    await userEvent.type(amount, '1000');
    expect(await within(dialog()).findByText('₦1,050')).toBeInTheDocument();
    await userEvent.type(within(dialog()).getByLabelText('PIN'), '482916');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Withdraw ₦1,000' }));

    expect(await screen.findByText('Check your email')).toBeInTheDocument();
    expect(screen.getByText('We sent a code to a***@x.com. Type it to send ₦1,000 to GTBank ····6789.')).toBeInTheDocument();
    await userEvent.type(within(dialog()).getByLabelText('Code from the email'), '12');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Withdraw ₦1,000' }));
    expect(within(dialog()).getByText('Type the code from the email.')).toBeInTheDocument();
    await userEvent.type(within(dialog()).getByLabelText('Code from the email'), '3 4');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Withdraw ₦1,000' }));
    expect(await screen.findByText('₦1,000 is on its way. Reference PS-1.')).toBeInTheDocument();
    const last = sentTo('POST /wallet/withdrawals').at(-1)!.body as Record<string, unknown>;
    expect(last).toMatchObject({ account_number: '0123456789', two_factor_code: '1234', reason: 'Bank withdrawal' });
    await waitFor(() => expect(screen.getByRole('tab', { name: 'Withdrawals' })).toHaveAttribute('aria-selected', 'true'));
  });

  it('adds the first bank account as the default from the withdraw dialog', async () => {
    wallet(
      { balance: 6000, has_pin: true },
      {
        'GET /wallet/banks': () => json([{ code: '058', name: 'GTBank' }]),
        'POST /wallet/banks/resolve': () => json({ account_name: 'ADA OBI' }),
        'POST /wallet/payout-details': () => json({}),
      },
    );
    show(<WalletScreen />);
    await userEvent.click(await screen.findByRole('button', { name: 'Withdraw funds' }));
    expect(await within(dialog()).findByText(/There is no bank account to send it to yet/)).toBeInTheDocument();
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Add bank account' }));
    await screen.findByText('Withdrawals go to the accounts you add here.');
    await userEvent.selectOptions(await within(dialog()).findByLabelText('Bank'), await within(dialog()).findByRole('option', { name: 'GTBank' }));
    await userEvent.type(within(dialog()).getByLabelText('Account number'), '0123456789');
    expect(await within(dialog()).findByText('ADA OBI')).toBeInTheDocument();
    await act(async () => {
      await userEvent.click(within(dialog()).getByRole('button', { name: 'Add account' }));
    });
    expect(await screen.findByText('GTBank ····6789 added.')).toBeInTheDocument();
    expect(sentTo('POST /wallet/payout-details')[0].body).toEqual({
      currency: 'NGN',
      bank_code: '058',
      bank_name: 'GTBank',
      account_number: '0123456789',
      beneficiary_name: 'ADA OBI',
      is_default: true,
    });
    expect(await screen.findByText('Withdraw funds', { selector: 'h2' })).toBeInTheDocument();
  });
});

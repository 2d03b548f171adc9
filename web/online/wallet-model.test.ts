import { describe, expect, it } from 'vitest';
import {
  accountsForCurrency,
  depositAccountText,
  exceedsBalance,
  formatWalletMoney,
  formatWalletMoneyExact,
  hiddenBalanceText,
  isCryptoAddress,
  isWeakWalletPin,
  listTotal,
  maskAccount,
  parseDepositAccount,
  parseDeposits,
  parsePayoutAccounts,
  parseWalletAmount,
  parseWalletSummary,
  parseWalletTaxes,
  parseWithdrawals,
  truncateToCents,
  walletStatusWord,
} from './wallet-model';

describe('wallet PIN rules', () => {
  it.each([
    ['111111', true, 'one digit six times'],
    ['123456', true, 'rising run'],
    ['789012', true, 'rising run wrapping 9 to 0'],
    ['654321', true, 'falling run'],
    ['210987', true, 'falling run wrapping 0 to 9'],
    ['121212', true, 'ab repeated'],
    ['384384', true, 'abc repeated'],
    ['112233', true, 'rising pairs'],
    ['889900', true, 'rising pairs wrapping 9 to 0'],
    ['332211', true, 'falling pairs'],
    ['135790', true, 'common pattern'],
    ['500000', true, 'a digit and five zeros'],
    ['050000', false, 'a leading zero is not caught'],
    ['135792', false, 'steps 2, 2, 2, 2, 3'],
    ['113355', false, 'pairs two apart'],
    ['482916', false, 'no pattern'],
    ['12345', false, 'five digits are the length rule'],
    ['12a456', false, 'not digits'],
  ])('%s weak=%s (%s)', (pin, weak) => {
    expect(isWeakWalletPin(pin)).toBe(weak);
  });
});

describe('amounts against the balance', () => {
  it.each([
    ['the balance shown, from a balance with float noise', 1000.1, 1000.3 - 0.2, false],
    ['a kobo more than the balance shown', 1000.11, 1000.3 - 0.2, true],
    ['the balance as shown, cut to cents', 1999.99, 1999.999, false],
    ['the uncut balance, more than is shown', 2000, 1999.999, true],
    ['a fee quote of exactly the balance', 0.1 + 0.2, 0.3, false],
  ])('%s', (_, amount, balance, exceeds) => {
    expect(exceedsBalance(amount, balance)).toBe(exceeds);
  });
});

describe('typed amounts and money', () => {
  it.each([
    ['5000', 5000],
    ['₦ 12,500.50', 12500.5],
    ['0.5', 0.5],
    ['5000.505', null],
    ['0', null],
    ['-50', null],
    ['1e3', null],
    ['', null],
    ['.50', null],
  ])('%s reads %s', (typed, amount) => {
    expect(parseWalletAmount(typed)).toBe(amount);
  });

  it.each([
    [1234.567, 1234.56],
    [-0.019, -0.01],
    [0.1 + 0.2, 0.3],
    [Number.NaN, 0],
    [8205.31, 8205.31],
    [249999.99, 249999.99],
    [1e-7, 0],
  ])('cuts %s to %s', (amount, cut) => {
    expect(truncateToCents(amount)).toBe(cut);
  });

  it('shows, compares and sends every two-decimal amount as the cloud holds it', () => {
    // Every kopek from ₦8,192 (where a float product starts to lose one) to ₦8,300,
    // and a few amounts shops see.
    const amounts = ['19.99', '8205.31', '249999.99', '999999.99', '4.35', '1.15', '0.29'];
    for (let kobo = 819_200; kobo <= 830_000; kobo += 1) amounts.push((kobo / 100).toFixed(2));
    const asText = (kobo: bigint) => `${kobo / 100n}.${String(kobo % 100n).padStart(2, '0')}`;
    for (const text of amounts) {
      const [whole, fraction] = text.split('.');
      const kobo = BigInt(whole) * 100n + BigInt(fraction);
      const balance = Number(text);
      const shown = `₦${Number(whole).toLocaleString('en-US')}${fraction === '00' ? '' : `.${fraction}`}`;
      expect(formatWalletMoney(balance), text).toBe(shown);
      const typed = parseWalletAmount(text);
      expect(typed, text).toBe(balance);
      expect(exceedsBalance(typed ?? 0, balance), text).toBe(false);
      expect(exceedsBalance(parseWalletAmount(asText(kobo + 1n)) ?? 0, balance), text).toBe(true);
    }
  });

  it('refuses typed amounts beyond what a kobo count holds exactly', () => {
    expect(parseWalletAmount('9'.repeat(20))).toBeNull();
    expect(parseWalletAmount('90071992547409.91')).toBe(90071992547409.91);
    expect(parseWalletAmount('90071992547409.92')).toBeNull();
  });

  it.each([
    [1999.999, 'NGN', '₦1,999.99'],
    [2000, 'NGN', '₦2,000'],
    [2, 'usdt', 'USDT 2.00'],
    [-15.5, 'NGN', '−₦15.50'],
    [0.5, 'BTC', '₿0.50'],
  ])('%s %s shows %s', (amount, currency, text) => {
    expect(formatWalletMoney(amount, currency)).toBe(text);
  });

  it('shows the exact amount uncut in the tooltip', () => {
    expect(formatWalletMoneyExact(1999.999)).toBe('₦1,999.999');
    expect(formatWalletMoneyExact(2000)).toBe('₦2,000');
    expect(formatWalletMoneyExact(2.5)).toBe('₦2.50');
  });

  it('hides a balance behind its symbol', () => {
    expect(hiddenBalanceText('NGN')).toBe('₦••••••');
    expect(hiddenBalanceText('usd')).toBe('USD ••••••');
  });
});

describe('readers of wallet replies', () => {
  it('puts naira first and falls back to a single balance', () => {
    expect(parseWalletSummary({ balances: { usd: 10, ngn: 5 }, has_pin: true })).toEqual({
      balances: [
        { currency: 'NGN', amount: 5 },
        { currency: 'USD', amount: 10 },
      ],
      hasPin: true,
    });
    expect(parseWalletSummary({ balance: 700, has_pin: 'yes' })).toEqual({ balances: [{ currency: 'NGN', amount: 700 }], hasPin: false });
    expect(parseWalletSummary(null)).toEqual({ balances: [], hasPin: false });
  });

  it('reads a deposit account only when it is configured and has a number', () => {
    const reply = { account_number: '0123456789', account_name: 'Mama Put', bank_name: 'Wema Bank' };
    expect(parseDepositAccount({ ...reply, configured: false })).toBeNull();
    expect(parseDepositAccount({ ...reply, account_number: '' })).toBeNull();
    const account = parseDepositAccount(reply);
    expect(account && depositAccountText(account)).toBe('Account name: Mama Put\nBank: Wema Bank\nAccount number: 0123456789');
    expect(depositAccountText({ number: '1', name: '', bank: '' })).toBe('Account number: 1');
  });

  it('reads lists from any of their keys, with totals', () => {
    const deposits = parseDeposits({ deposits: [{ reference: 'R1', amount: '2500', sender_name: 'Ada' }, { amount: 'x' }] });
    expect(deposits).toEqual([
      { id: 'R1', date: '', from: 'Ada', amount: 2500, currency: 'NGN', reference: 'R1' },
      { id: 'deposit-1', date: '', from: '', amount: 0, currency: 'NGN', reference: '' },
    ]);
    expect(listTotal({ data: [{}, {}], total_count: 40 }, ['data'])).toBe(40);
    expect(listTotal({ data: [{}, {}] }, ['data'])).toBe(2);
    expect(parseWalletTaxes({ taxes: [{ order_id: 'O9', sale_amount: 1000, tax: 75, timestamp: 't' }, {}] }).map((t) => t.id)).toEqual([
      'O9-0',
      'tax-1',
    ]);
  });

  it('names where a withdrawal went', () => {
    const rows = parseWithdrawals([
      { _id: 'w1', crypto_address: '0x1234567890abcdef1234567890abcdef12345678', status: 'SUCCESS' },
      { id: 'w2', bank_name: 'GTBank', account_number: '0123456789', fees: 50, paystack_reference: 'PS1' },
      { account_name: 'Ada Obi' },
    ]);
    expect(rows.map((r) => r.to)).toEqual(['USDT wallet 0x1234…5678', 'GTBank ····6789', 'Ada Obi']);
    expect(rows[0].status).toBe('success');
    expect(rows[1]).toMatchObject({ fee: 50, reference: 'PS1' });
    expect(rows[2].id).toBe('withdrawal-2');
  });

  it('drops payout accounts without a number and lists the default first for a currency', () => {
    const accounts = parsePayoutAccounts({
      payout_details: [
        { account_number: '1111111111', bank_name: 'A', beneficiary_name: 'X' },
        { account_number: '', bank_name: 'B' },
        { account_number: '2222222222', bank_name: 'C', is_default: true, currency: 'ngn' },
        { account_number: '3333333333', bank_name: 'D', currency: 'USD' },
      ],
    });
    expect(accounts.map((a) => a.number)).toEqual(['1111111111', '2222222222', '3333333333']);
    expect(accounts[0].name).toBe('X');
    expect(accountsForCurrency(accounts, 'NGN').map((a) => a.bank)).toEqual(['C', 'A']);
    expect(maskAccount('0123456789')).toBe('····6789');
    expect(maskAccount('1234')).toBe('1234');
  });

  it.each([
    ['completed', 'Success', 'green'],
    ['failed', 'Failed', 'red'],
    ['on_hold-now', 'On hold now', 'grey'],
    ['', '—', 'grey'],
  ])('status %s reads %s', (status, word, tone) => {
    expect(walletStatusWord(status)).toEqual({ word, tone });
  });

  it('accepts only a 0x address of 40 hex digits', () => {
    expect(isCryptoAddress(' 0xABCDEF7890abcdef1234567890abcdef12345678 ')).toBe(true);
    expect(isCryptoAddress('0x12345')).toBe(false);
    expect(isCryptoAddress('0xGBCDEF7890abcdef1234567890abcdef12345678')).toBe(false);
  });
});

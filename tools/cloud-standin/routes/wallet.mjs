// The business wallet: balances, the account customers pay into, deposits,
// the wallet PIN, payout bank accounts checked with the bank, fee quotes and
// withdrawals, each confirmed with the PIN and then a code sent by e-mail.
import { pageOf } from '../paging.mjs';
import { HttpError, fieldError, isText, koboOfAmount, recordId, reply, toKobo, toNaira } from '../util.mjs';

export const BANKS = [
  { code: '044', name: 'Access Bank' },
  { code: '058', name: 'Guaranty Trust Bank' },
  { code: '011', name: 'First Bank of Nigeria' },
  { code: '033', name: 'United Bank for Africa' },
  { code: '057', name: 'Zenith Bank' },
  { code: '50211', name: 'Kuda Bank' },
];
const CRYPTO = ['USDT', 'USDC', 'BTC', 'ETH'];
const HOLDERS = ['ADEBAYO OLUWASEUN', 'CHIOMA NWOSU', 'IBRAHIM MUSA', 'NGOZI OKAFOR', 'TUNDE BAKARE'];
/** A number the bank does not know, for trying the refusal. */
export const UNKNOWN_ACCOUNT = '0000000000';

const isPin = (value) => typeof value === 'string' && /^\d{6}$/.test(value);
const AMOUNT_RULE = 'amount must be above 0, with at most 2 decimals';

/** The transfer fee the payment provider charges on a bank withdrawal, both in kobo. */
export function withdrawalFeeKobo(amountKobo) {
  if (amountKobo <= 500_000) return 1_000;
  if (amountKobo <= 5_000_000) return 2_500;
  return 5_000;
}

function holderOf(bankCode, accountNumber) {
  const sum = [...(bankCode + accountNumber)].reduce((total, digit) => total + Number(digit), 0);
  return HOLDERS[sum % HOLDERS.length];
}

function resolveAccount(bankCode, accountNumber) {
  if (!BANKS.some((bank) => bank.code === bankCode)) throw new HttpError(422, 'Unknown bank code');
  if (typeof accountNumber !== 'string' || !/^\d{10}$/.test(accountNumber)) throw new HttpError(422, 'The account number must be 10 digits');
  if (accountNumber === UNKNOWN_ACCOUNT) throw new HttpError(422, "The bank doesn't know this number. Check it and the bank.");
  return holderOf(bankCode, accountNumber);
}

/** A withdrawal body checked against the wallet: where it goes, how much, and the PIN. */
function checkWithdrawal(wallet, body) {
  if (!wallet.pin) throw new HttpError(400, 'Create a wallet PIN before withdrawing');
  const currency = typeof body.currency === 'string' ? body.currency.toUpperCase() : '';
  if (!(currency in wallet.balances)) throw new HttpError(422, 'The wallet holds no balance in this currency');
  const amountKobo = koboOfAmount(body.amount);
  if (amountKobo === null) throw new HttpError(422, AMOUNT_RULE);
  if (!isText(body.reason)) throw new HttpError(422, 'reason is required');
  let destination;
  let fee = 0;
  if (CRYPTO.includes(currency)) {
    if (typeof body.crypto_address !== 'string' || !/^0x[0-9a-fA-F]{40}$/.test(body.crypto_address)) throw new HttpError(422, 'crypto_address must be a BSC address');
    if (body.network !== 'BSC') throw new HttpError(422, 'network must be BSC');
    destination = { crypto_address: body.crypto_address };
  } else {
    const account = wallet.payoutAccounts.find((entry) => entry.account_number === body.account_number && entry.currency === currency);
    if (!account) throw new HttpError(404, 'Add this bank account before sending money to it');
    destination = { account_number: account.account_number, account_name: account.account_name, bank_name: account.bank_name };
    fee = withdrawalFeeKobo(amountKobo);
  }
  if (!isPin(body.pin) || body.pin !== wallet.pin) throw new HttpError(400, 'The wallet PIN is not right');
  if (amountKobo + fee > toKobo(wallet.balances[currency])) throw new HttpError(400, 'The wallet does not hold enough for this withdrawal and its fee');
  return { currency, amountKobo, feeKobo: fee, destination };
}

export function walletRoutes(state) {
  const scoped = (request) => {
    const account = state.userOf(request);
    return { account, business: state.businessFor(request, account) };
  };
  const wallet = (request) => scoped(request).business.online.wallet;
  const listOf = (key, rows, query) => {
    const { slice } = pageOf(query);
    return { [key]: slice(rows), total_count: rows.length };
  };
  const newest = (rows) => [...rows].sort((a, b) => (a.created_at < b.created_at ? 1 : -1));
  const payout = (request, number) => {
    const held = wallet(request);
    const found = held.payoutAccounts.find((entry) => entry.account_number === number);
    if (!found) throw new HttpError(404, 'Bank account not found');
    return { held, found };
  };
  return {
    'GET /wallet/': ({ request }) => {
      const held = wallet(request);
      return { balances: held.balances, has_pin: held.pin !== null };
    },
    'GET /business/payment-providers/paystack/virtual-account': ({ request }) => {
      const account = wallet(request).virtualAccount;
      if (!account) throw new HttpError(404, 'No dedicated account yet');
      return account;
    },
    'GET /wallet/deposits': ({ request, query }) => listOf('data', newest(wallet(request).deposits), query),
    'GET /wallet/withdrawals': ({ request, query }) => {
      const status = query.get('status');
      const rows = newest(wallet(request).withdrawals).filter((entry) => status === null || entry.status === status);
      return listOf('withdrawals', rows, query);
    },
    'GET /wallet/taxes': ({ request, query }) => listOf('taxes', wallet(request).taxes, query),
    'GET /wallet/payout-details': ({ request, query }) => listOf('payout_details', wallet(request).payoutAccounts, query),
    'POST /wallet/payout-details': ({ request, body }) => {
      const held = wallet(request);
      const name = resolveAccount(body.bank_code, body.account_number);
      const bank = BANKS.find((entry) => entry.code === body.bank_code);
      if (body.currency !== 'NGN') throw new HttpError(422, 'Bank accounts take NGN');
      if (body.beneficiary_name !== name) throw new HttpError(422, 'beneficiary_name must be the name the bank gives');
      if (typeof body.is_default !== 'boolean') throw new HttpError(422, 'is_default must be true or false');
      if (held.payoutAccounts.some((entry) => entry.account_number === body.account_number)) throw new HttpError(409, 'This account is added already');
      const isDefault = body.is_default || held.payoutAccounts.length === 0;
      if (isDefault) for (const entry of held.payoutAccounts) entry.is_default = false;
      const added = { account_number: body.account_number, account_name: name, bank_code: bank.code, bank_name: bank.name, currency: 'NGN', is_default: isDefault };
      held.payoutAccounts.push(added);
      return reply(201, added);
    },
    'PUT /wallet/payout-details/:number': ({ request, params, body }) => {
      const { held, found } = payout(request, params.number);
      if (body.account_number !== params.number || body.is_default !== true) throw new HttpError(422, 'Send the account number and is_default true');
      for (const entry of held.payoutAccounts) entry.is_default = entry === found;
      return found;
    },
    'DELETE /wallet/payout-details/:number': ({ request, params }) => {
      const { held, found } = payout(request, params.number);
      held.payoutAccounts.splice(held.payoutAccounts.indexOf(found), 1);
      if (found.is_default && held.payoutAccounts[0]) held.payoutAccounts[0].is_default = true;
      return { message: 'Bank account removed' };
    },
    'GET /wallet/banks': ({ request }) => {
      state.userOf(request);
      return BANKS;
    },
    'POST /wallet/banks/resolve': ({ request, body }) => {
      state.userOf(request);
      return { account_number: body.account_number, account_name: resolveAccount(body.bank_code, body.account_number), bank_code: body.bank_code };
    },
    'POST /wallet/pin': ({ request, body }) => {
      const held = wallet(request);
      if (held.pin) throw new HttpError(409, 'The wallet has a PIN already; change it instead');
      if (!isPin(body.pin)) throw fieldError('pin', 'The PIN must be 6 digits');
      held.pin = body.pin;
      return reply(201, { message: 'PIN set' });
    },
    'PUT /wallet/pin': ({ request, body }) => {
      const held = wallet(request);
      if (!held.pin) throw new HttpError(404, 'The wallet has no PIN yet');
      if (body.old_pin !== held.pin) throw fieldError('old_pin', 'The current PIN is not right');
      if (!isPin(body.new_pin)) throw fieldError('new_pin', 'The PIN must be 6 digits');
      if (body.new_pin === body.old_pin) throw fieldError('new_pin', 'The new PIN must differ from the current one');
      held.pin = body.new_pin;
      return { message: 'PIN changed' };
    },
    'GET /wallet/withdrawals/fee': ({ request, query }) => {
      state.userOf(request);
      const amount = Number(query.get('amount'));
      const currency = (query.get('currency') ?? '').toUpperCase();
      const amountKobo = koboOfAmount(amount);
      if (amountKobo === null) throw new HttpError(422, AMOUNT_RULE);
      if (currency === '' || CRYPTO.includes(currency)) throw new HttpError(422, 'Fees are quoted for bank currencies');
      const fee = withdrawalFeeKobo(amountKobo);
      return { currency, amount, total_fee: toNaira(fee), total_deduction: toNaira(amountKobo + fee) };
    },
    'POST /wallet/withdrawals': ({ request, body }) => {
      const { account, business } = scoped(request);
      const held = business.online.wallet;
      const checked = checkWithdrawal(held, body);
      if (body.two_factor_code === undefined) {
        const challenge = state.mail.sendCode(account.email, 'withdrawal');
        return reply(202, { ...challenge, message: `We emailed a code to ${account.email}.` });
      }
      if (!state.mail.takeCode(account.email, 'withdrawal', body.two_factor_code)) throw new HttpError(400, 'Invalid or expired code');
      held.balances[checked.currency] = toNaira(toKobo(held.balances[checked.currency]) - checked.amountKobo - checked.feeKobo);
      const withdrawal = {
        _id: recordId(),
        amount: toNaira(checked.amountKobo),
        fees: toNaira(checked.feeKobo),
        currency: checked.currency,
        status: 'pending',
        reason: body.reason,
        ...checked.destination,
        paystack_reference: `TRF_${recordId().slice(0, 12)}`,
        created_at: new Date().toISOString(),
      };
      held.withdrawals.push(withdrawal);
      return reply(201, withdrawal);
    },
  };
}

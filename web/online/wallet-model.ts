// The business wallet as plain records: readers of the cloud's wallet
// replies, the PIN rules, the crypto address rule, typed amounts and the
// wallet's money format. No I/O here.

import type { DotTone } from '../ui/status';
import { formatMoney } from '../ui/format';

export interface WalletBalance {
  currency: string;
  amount: number;
}

export interface WalletSummary {
  balances: WalletBalance[];
  hasPin: boolean;
}

export interface DepositAccount {
  number: string;
  name: string;
  bank: string;
}

export interface WalletDeposit {
  id: string;
  date: string;
  from: string;
  amount: number;
  currency: string;
  reference: string;
}

export interface WalletWithdrawal {
  id: string;
  date: string;
  to: string;
  amount: number;
  fee: number;
  currency: string;
  status: string;
  failure: string;
  reference: string;
}

export interface WalletTaxEntry {
  id: string;
  date: string;
  order: string;
  sale: number;
  tax: number;
  currency: string;
}

export interface PayoutAccount {
  number: string;
  name: string;
  bank: string;
  bankCode: string;
  currency: string;
  isDefault: boolean;
}

export const WALLET_PIN_LENGTH = 6;
export const COMMON_WALLET_PINS: readonly string[] = ['147258', '258369', '159753', '123321', '135790', '246810'];
export const CRYPTO_CURRENCIES: readonly string[] = ['USDT', 'USDC', 'BTC', 'ETH'];
export const CRYPTO_SYMBOLS: Readonly<Record<string, string>> = { USDT: 'USDT ', USDC: 'USDC ', BTC: '₿', ETH: 'Ξ' };
export const WEAK_PIN_TEXT =
  'That PIN is too easy to guess. Choose six digits that are not a run, a repeat or a common pattern.';
export const AMOUNT_HELP_TEXT = 'Type an amount like 5000 or 5000.50.';

export function isCryptoCurrency(code: string): boolean {
  return CRYPTO_CURRENCIES.includes(code.toUpperCase());
}

// ------------------------------------------------------------ field readers

type Row = Record<string, unknown>;

const str = (value: unknown): string => (value === null || value === undefined ? '' : String(value));
const num = (value: unknown): number => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
};
const isRow = (value: unknown): value is Row => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The list of a reply: a bare list, or the first of the keys that holds one. */
export function listFrom(reply: unknown, keys: readonly string[]): Row[] {
  const pick = (list: unknown[]) => list.filter(isRow);
  if (Array.isArray(reply)) return pick(reply);
  if (!isRow(reply)) return [];
  for (const key of keys) {
    const value = reply[key];
    if (Array.isArray(value)) return pick(value);
  }
  return [];
}

export function listTotal(reply: unknown, keys: readonly string[]): number {
  if (isRow(reply) && reply.total_count !== undefined && reply.total_count !== null) return num(reply.total_count);
  return listFrom(reply, keys).length;
}

export const DEPOSIT_KEYS = ['data', 'deposits', 'entries'] as const;
export const WITHDRAWAL_KEYS = ['withdrawals', 'data', 'entries'] as const;
export const TAX_KEYS = ['taxes', 'data'] as const;
export const PAYOUT_KEYS = ['payout_details', 'data'] as const;

export function parseWalletSummary(reply: unknown): WalletSummary {
  const r = isRow(reply) ? reply : {};
  let balances: WalletBalance[] = isRow(r.balances)
    ? Object.entries(r.balances).map(([code, amount]) => ({ currency: code.toUpperCase(), amount: num(amount) }))
    : [];
  if (balances.length === 0 && r.balance !== undefined && r.balance !== null) {
    balances = [{ currency: 'NGN', amount: num(r.balance) }];
  }
  const naira = balances.filter((b) => b.currency === 'NGN');
  return { balances: [...naira, ...balances.filter((b) => b.currency !== 'NGN')], hasPin: r.has_pin === true };
}

export function parseDepositAccount(reply: unknown): DepositAccount | null {
  if (!isRow(reply) || reply.configured === false || !str(reply.account_number)) return null;
  return { number: str(reply.account_number), name: str(reply.account_name), bank: str(reply.bank_name) };
}

const currencyOf = (row: Row, fallback = 'NGN'): string => (str(row.currency) || fallback).toUpperCase();

export function parseDeposits(reply: unknown): WalletDeposit[] {
  return listFrom(reply, DEPOSIT_KEYS).map((row, i) => ({
    id: str(row._id) || str(row.id) || str(row.reference) || `deposit-${i}`,
    date: str(row.created_at) || str(row.date),
    from: str(row.sender_name),
    amount: num(row.amount),
    currency: currencyOf(row),
    reference: str(row.reference),
  }));
}

export function maskAccount(number: string): string {
  return number.length > 4 ? `····${number.slice(-4)}` : number;
}

export function shortAddress(address: string): string {
  return address.length > 12 ? `${address.slice(0, 6)}…${address.slice(-4)}` : address;
}

function withdrawalTo(row: Row): string {
  const address = str(row.crypto_address);
  if (address) return `${str(row.currency) || 'USDT'} wallet ${shortAddress(address)}`;
  const bank = [str(row.bank_name), maskAccount(str(row.account_number))].filter(Boolean).join(' ');
  return bank || str(row.account_name);
}

export function parseWithdrawals(reply: unknown): WalletWithdrawal[] {
  return listFrom(reply, WITHDRAWAL_KEYS).map((row, i) => ({
    id: str(row._id) || str(row.id) || `withdrawal-${i}`,
    date: str(row.created_at),
    to: withdrawalTo(row),
    amount: num(row.amount),
    fee: num(row.fees),
    currency: currencyOf(row),
    status: str(row.status).toLowerCase(),
    failure: str(row.failure_reason),
    reference: str(row.paystack_reference),
  }));
}

export function parseWalletTaxes(reply: unknown): WalletTaxEntry[] {
  return listFrom(reply, TAX_KEYS).map((row, i) => ({
    id: `${str(row.order_id) || 'tax'}-${i}`,
    date: str(row.timestamp) || str(row.created_at),
    order: str(row.order_id),
    sale: num(row.sale_amount),
    tax: num(row.tax),
    currency: currencyOf(row),
  }));
}

export function parsePayoutAccounts(reply: unknown): PayoutAccount[] {
  return listFrom(reply, PAYOUT_KEYS)
    .map((row) => ({
      number: str(row.account_number),
      name: str(row.account_name) || str(row.beneficiary_name),
      bank: str(row.bank_name),
      bankCode: str(row.bank_code),
      currency: currencyOf(row),
      isDefault: row.is_default === true,
    }))
    .filter((account) => account.number !== '');
}

/** The text copied for customers who pay in by transfer. */
export function depositAccountText(account: DepositAccount): string {
  return [
    account.name ? `Account name: ${account.name}` : null,
    account.bank ? `Bank: ${account.bank}` : null,
    `Account number: ${account.number}`,
  ]
    .filter((line): line is string => line !== null)
    .join('\n');
}

export function accountsForCurrency(accounts: readonly PayoutAccount[], currency: string): PayoutAccount[] {
  const wanted = currency.toUpperCase();
  const matching = accounts.filter((a) => a.currency.toUpperCase() === wanted);
  return [...matching.filter((a) => a.isDefault), ...matching.filter((a) => !a.isDefault)];
}

export function walletStatusWord(status: string): { word: string; tone: DotTone } {
  const s = status.toLowerCase();
  if (s === 'success' || s === 'completed') return { word: 'Success', tone: 'green' };
  if (s === 'pending') return { word: 'Pending', tone: 'yellow' };
  if (s === 'processing') return { word: 'Processing', tone: 'blue' };
  if (s === 'failed') return { word: 'Failed', tone: 'red' };
  if (s === 'reversed') return { word: 'Reversed', tone: 'grey' };
  if (!status) return { word: '—', tone: 'grey' };
  const spaced = status.replace(/[_-]+/g, ' ');
  return { word: spaced.charAt(0).toUpperCase() + spaced.slice(1), tone: 'grey' };
}

export const WITHDRAWAL_STATUS_FILTERS = ['pending', 'processing', 'success', 'failed', 'reversed'].map((value) => ({
  value,
  label: walletStatusWord(value).word,
}));

// ------------------------------------------------------------ PIN rules

const digitsOf = (pin: string): number[] => Array.from(pin, Number);

/** Whether a six-digit PIN is too easy to guess; other texts are left to the length rule. */
export function isWeakWalletPin(pin: string): boolean {
  if (!/^\d{6}$/.test(pin)) return false;
  const d = digitsOf(pin);
  const steps = d.slice(1).map((digit, i) => (digit - d[i] + 10) % 10);
  if ([0, 1, 9].some((step) => steps.every((s) => s === step))) return true;
  if (pin === pin.slice(0, 2).repeat(3) || pin === pin.slice(0, 3).repeat(2)) return true;
  if (d[0] === d[1] && d[2] === d[3] && d[4] === d[5]) {
    const ab = (d[2] - d[0] + 10) % 10;
    const bc = (d[4] - d[2] + 10) % 10;
    if (ab === bc && (ab === 1 || ab === 9)) return true;
  }
  if (COMMON_WALLET_PINS.includes(pin)) return true;
  return /^[1-9]0{5}$/.test(pin);
}

export function isCryptoAddress(text: string): boolean {
  return /^0x[0-9a-fA-F]{40}$/.test(text.trim());
}

// ------------------------------------------------------------ amounts

/** The largest kobo figure a number holds exactly. */
const MAX_KOBO = BigInt(Number.MAX_SAFE_INTEGER);

/** Whole kobo from a naira text of digits with an optional fraction, the fraction cut after two places. */
function koboOfDecimal(whole: string, fraction: string): bigint {
  return BigInt(whole || '0') * 100n + BigInt(fraction.padEnd(2, '0').slice(0, 2));
}

/**
 * An amount typed by the user, or null when the text is not a positive amount
 * with at most 2 decimals, or more than a kobo count can hold exactly.
 */
export function parseWalletAmount(typed: string): number | null {
  const rest = typed.replace(/[,\s₦]/g, '');
  const match = /^(\d+)(?:\.(\d{1,2}))?$/.exec(rest);
  if (!match) return null;
  const kobo = koboOfDecimal(match[1], match[2] ?? '');
  return kobo > 0n && kobo <= MAX_KOBO ? Number(kobo) / 100 : null;
}

/**
 * A wallet amount from the cloud (naira, a JSON number) as whole kobo, cut
 * toward zero after the second decimal. A float is first rounded to a
 * millionth of a naira, which takes away the binary noise (8205.31 is held as
 * 8205.30999…, and 1000.3 - 0.2 as 1000.0999…) without reaching the digits a
 * cut drops on purpose (1999.999 stays ₦1,999.99).
 */
export function walletKobo(amount: number): number {
  if (!Number.isFinite(amount)) return 0;
  const abs = Math.abs(amount);
  const millionths = abs * 1e6;
  const kobo =
    millionths < Number.MAX_SAFE_INTEGER
      ? Math.floor(Math.round(millionths) / 1e4)
      : Math.min(Math.floor(abs * 100), Number.MAX_SAFE_INTEGER);
  if (kobo === 0) return 0;
  return amount < 0 ? -kobo : kobo;
}

/** Cut to 2 decimals toward zero, never rounded up. */
export function truncateToCents(amount: number): number {
  return walletKobo(amount) / 100;
}

/**
 * Whether an amount is more than the balance as the screen shows it (cut to
 * cents). Both are compared as whole kobo, so the very amount shown is never refused.
 */
export function exceedsBalance(amount: number, balance: number): boolean {
  return walletKobo(amount) > walletKobo(balance);
}

function currencyPrefix(code: string): string {
  const crypto = CRYPTO_SYMBOLS[code];
  if (crypto) return crypto;
  const symbol = formatMoney(0, code).replace(/[\d.,\s]/g, '');
  return symbol && symbol !== code ? symbol : `${code} `;
}

function walletMoney(amount: number, currency: string, min: number, max: number): string {
  const code = (currency || 'NGN').toUpperCase();
  const digits = new Intl.NumberFormat('en-US', { minimumFractionDigits: min, maximumFractionDigits: max }).format(Math.abs(amount));
  return `${amount < 0 ? '−' : ''}${currencyPrefix(code)}${digits}`;
}

/** A wallet amount cut to cents: "₦1,999.99" for 1999.999, "₦2,000", "USDT 2.00". */
export function formatWalletMoney(amount: number, currency = 'NGN'): string {
  const cut = truncateToCents(Number.isFinite(amount) ? amount : 0);
  const decimals = Number.isInteger(cut) && !isCryptoCurrency(currency || 'NGN') ? 0 : 2;
  return walletMoney(cut, currency, decimals, decimals);
}

/** The amount exactly as held, for the tooltip of a balance. */
export function formatWalletMoneyExact(amount: number, currency = 'NGN'): string {
  const value = Number.isFinite(amount) ? amount : 0;
  return Number.isInteger(value) ? walletMoney(value, currency, 0, 0) : walletMoney(value, currency, 2, 20);
}

export function hiddenBalanceText(currency: string): string {
  const code = currency.toUpperCase();
  return `${code === 'NGN' ? '₦' : `${code} `}••••••`;
}

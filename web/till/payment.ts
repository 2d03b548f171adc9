// How a sale is paid: the method of each open sale, bank-transfer matching,
// the card slip's fields, and the judgement of whether a sale may be paid and
// completed, with the message that says why not.

import type { TaxConfig } from '../engine/tax';
import { cashChange, overStockLines, stockLimit, totalsOfCart, type CartLine } from './cart';
import { formatNaira, toKobo } from './money';
import type { BankDeposit, OpenSale, PayMethod, TillPayment } from './open-sales';

export const TRANSFER_MATCH_LOOKBACK_MS = 120_000;

export function setPaymentMethod(payment: TillPayment, method: PayMethod, now: Date): TillPayment {
  if (payment.method === method) return payment;
  const next: TillPayment = { method, tendered: payment.tendered, deposit: null, cardRef: '', cardLast4: '' };
  if (method === 'transfer') next.since = now.toISOString();
  return next;
}

export function salePayableKobo(sale: Pick<OpenSale, 'draft'>, taxConfig: TaxConfig | null): number {
  return totalsOfCart(taxConfig, sale.draft).payableKobo;
}

export function isWaitingOnTransfer(sale: OpenSale, matching: boolean): boolean {
  return matching && sale.draft.lines.length > 0 && sale.pay.method === 'transfer' && !sale.pay.deposit;
}

export function heldReferences(sales: readonly OpenSale[], exceptId: string): Set<string> {
  const taken = new Set<string>();
  for (const sale of sales) if (sale.id !== exceptId && sale.pay.deposit) taken.add(sale.pay.deposit.reference);
  return taken;
}

const depositKobo = (deposit: BankDeposit): number => Math.round(deposit.amount * 100);
const timeOf = (text: string | undefined): number => (text ? new Date(text).getTime() : Number.NaN);

/** The oldest unclaimed deposit of exactly the amount due that arrived since the sale turned to transfer (less two minutes). */
export function findMatchingDeposit(
  sale: OpenSale,
  deposits: readonly BankDeposit[],
  takenReferences: ReadonlySet<string>,
  taxConfig: TaxConfig | null,
): BankDeposit | null {
  if (!isWaitingOnTransfer(sale, true) || !sale.pay.since) return null;
  const due = salePayableKobo(sale, taxConfig);
  const from = timeOf(sale.pay.since) - TRANSFER_MATCH_LOOKBACK_MS;
  let best: BankDeposit | null = null;
  for (const deposit of deposits) {
    const at = timeOf(deposit.created_at);
    if (depositKobo(deposit) !== due || !(at >= from) || takenReferences.has(deposit.reference)) continue;
    if (!best || at < timeOf(best.created_at)) best = deposit;
  }
  return best;
}

/** The note under a chosen deposit whose amount differs from the sale's. */
export function depositDifferenceNote(deposit: BankDeposit, dueKobo: number): string | null {
  const diff = depositKobo(deposit) - dueKobo;
  if (diff === 0) return null;
  const side = diff < 0 ? 'less' : 'more';
  return `${formatNaira(Math.abs(diff))} ${side} than the sale. Kavra marks it for you to check.`;
}

// ---------------------------------------------------------------- card

export const normaliseCardRef = (text: string): string => text.replace(/\s+/g, '').toUpperCase();
export const cardLast4Digits = (text: string): string => text.replace(/\D/g, '').slice(0, 4);
export const isValidCardRef = (text: string): boolean => /^[A-Z0-9](?:[A-Z0-9/-]{2,28})[A-Z0-9]$/.test(text);

export function cardProblem(payment: TillPayment, requireCardRef: boolean): string {
  if (payment.method !== 'card') return '';
  const reference = normaliseCardRef(payment.cardRef);
  if (requireCardRef && reference === '') return 'Type the reference number from the card slip.';
  if (reference !== '' && !isValidCardRef(reference)) {
    return 'The reference number looks wrong. It is 4 to 30 letters or digits, as on the slip.';
  }
  const digits = payment.cardLast4.replace(/\D/g, '');
  if (requireCardRef && digits === '') return 'Type the last 4 digits of the card.';
  if (digits !== '' && digits.length !== 4) return 'The last 4 digits of the card need to be 4 digits.';
  return '';
}

export function cardPaymentFields(payment: TillPayment): { reference?: string; last4?: string } {
  if (payment.method !== 'card') return {};
  const fields: { reference?: string; last4?: string } = {};
  const reference = normaliseCardRef(payment.cardRef);
  const last4 = payment.cardLast4.replace(/\D/g, '');
  if (reference) fields.reference = reference;
  if (last4) fields.last4 = last4;
  return fields;
}

// ---------------------------------------------------------------- judgement

export interface PayContext {
  lines: readonly CartLine[];
  payableKobo: number;
  discountKobo: number;
  payment: TillPayment;
  sellBlock: string | null;
  storeReady: boolean;
  canDiscount: boolean;
  matching: boolean;
  online: boolean;
  requireCardRef: boolean;
}

export const TOTAL_ZERO_TEXT = 'The total is zero. Check the prices.';
export const DISCOUNT_NEEDS_STORE_TEXT =
  'Discounts need the store to be open on this computer. Remove the discount to carry on.';
export const DISCOUNT_NOT_ALLOWED_TEXT = 'Only a manager or the owner can give a discount. Remove it, or ask a manager.';
export const TRANSFER_OFFLINE_TEXT = 'Matching a transfer needs internet. Take cash or card.';

export function blockingMessage(c: PayContext): string {
  if (c.lines.length === 0) return '';
  if (c.sellBlock) return c.sellBlock;
  const over = overStockLines(c.lines)[0];
  if (over) return `Only ${stockLimit(over.item)} of ${over.item.name} left in stock. Lower the amount.`;
  if (c.payableKobo <= 0) return TOTAL_ZERO_TEXT;
  if (c.discountKobo > 0 && !c.storeReady) return DISCOUNT_NEEDS_STORE_TEXT;
  if (c.discountKobo > 0 && !c.canDiscount) return DISCOUNT_NOT_ALLOWED_TEXT;
  return '';
}

export function paymentMessage(c: PayContext): string {
  if (c.lines.length === 0 || blockingMessage(c)) return '';
  const pay = c.payment;
  if (pay.method === 'transfer' && c.matching && !c.online) return TRANSFER_OFFLINE_TEXT;
  if (pay.method === 'cash') {
    const cash = cashChange(c.payableKobo / 100, pay.tendered);
    if (!cash.ok) {
      if (pay.tendered !== null && pay.tendered.trim() === '') return 'Type how much cash was received.';
      return `Short by ${formatNaira(toKobo(cash.shortBy))}`;
    }
  }
  if (pay.method === 'transfer' && c.matching && !pay.deposit) return 'Choose the transfer received first.';
  if (pay.method === 'card') return cardProblem(pay, c.requireCardRef);
  return '';
}

export const mayPay = (c: PayContext): boolean => c.lines.length > 0 && c.payableKobo > 0 && !blockingMessage(c);
export const mayComplete = (c: PayContext): boolean => mayPay(c) && !paymentMessage(c);

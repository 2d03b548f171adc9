// What the customer screen shows: one self-contained record that the till
// builds from its own state and sends to the display window, which holds no
// data of its own. Amounts are naira, each worked out in kobo first.

import { boundText, withoutControls } from '../engine/names';
import type { TaxConfig } from '../engine/tax';
import { taxLineLabel } from '../engine/tax';
import { toImageSrc } from '../ui/files';
import { cartTotals, cashChange, lineKey, type Cart, type CartTotals } from '../till/cart';
import { discountLabel, toKobo, toNaira } from '../till/money';
import { formatAddress, type ReceiptBusiness } from './receipt-data';
import type { ReceiptSettings } from './settings';

export const CUSTOMER_DISPLAY_WELCOME = "Welcome. We're glad you're here.";

export type CustomerDisplayStage = 'idle' | 'items' | 'review' | 'cash' | 'transfer' | 'card' | 'done';
export type DisplayPaidWith = 'cash' | 'card' | 'transfer';

export interface CustomerDisplayStore {
  name: string;
  logo: string | null;
  address: string;
  phone: string;
  /** The receipt message, shown under a finished sale. */
  foot: string;
  welcome: string;
  /** The receipt is set to the typewriter face. */
  mono: boolean;
}

export interface CustomerDisplayLine {
  key: string;
  name: string;
  qty: number;
  price: number;
  amount: number;
}

export interface CustomerDisplayBank {
  number: string;
  name?: string | null;
  bank?: string | null;
}

export interface CustomerDisplayTax {
  label: string;
  amount: number;
}

export interface CustomerDisplayState {
  stage: CustomerDisplayStage;
  store: CustomerDisplayStore;
  lines: CustomerDisplayLine[];
  latestKey: string | null;
  subtotal: number;
  discount: number;
  discountLabel: string;
  taxes: CustomerDisplayTax[];
  total: number;
  count: number;
  servedBy: string;
  customer: string | null;
  cashGiven: number | null;
  change: number | null;
  bank: CustomerDisplayBank | null;
  transferIn: boolean;
  paidWith: DisplayPaidWith | null;
  at: string;
  waiting: { total: number; bank: CustomerDisplayBank | null } | null;
}

/** The part of the record that describes a finished sale. */
export type DoneDisplaySummary = Pick<
  CustomerDisplayState,
  'lines' | 'subtotal' | 'discount' | 'discountLabel' | 'taxes' | 'total' | 'count' | 'paidWith' | 'cashGiven' | 'change' | 'customer'
>;

/** The till's state, as the display record is built from it. */
export interface TillDisplayInput {
  tax: TaxConfig | null;
  draft: Cart;
  method: string;
  /** The typed cash text, or null. */
  tendered: string | null;
  /** The cashier has moved on to payment. */
  reviewing: boolean;
  transferIn: boolean;
  latestKey: string | null;
  /** The operator's name. */
  servedBy: string | null;
  bank: CustomerDisplayBank | null;
  store: CustomerDisplayStore;
  at: string;
  done: DoneDisplaySummary | null;
  /** Another open sale waiting for a transfer. */
  waiting: { draft: Cart; transferIn: boolean } | null;
}

/** The store block from the business profile and this computer's receipt settings. */
export function customerDisplayStore(
  business: (ReceiptBusiness & { name?: string | null }) | null,
  settings: Pick<ReceiptSettings, 'message' | 'font'>,
): CustomerDisplayStore {
  return {
    name: shownName(business?.name),
    logo: toImageSrc(business?.profile_photo_url),
    address: boundText(formatAddress(business?.address), ADDRESS_MAX),
    phone: shownName(business?.phone_no),
    foot: settings.message,
    welcome: CUSTOMER_DISPLAY_WELCOME,
    mono: settings.font === 'mono',
  };
}

/** The longest address the display shows, in characters. */
const ADDRESS_MAX = 200;

/**
 * A name as the display shows it: on one line and within the bound, whatever
 * an older record holds. The display draws each at most two lines high too.
 */
export function shownName(name: unknown): string {
  return typeof name === 'string' ? boundText(withoutControls(name).trim()) : '';
}

/** The first word of a name, or null when there is none. */
export function firstWord(name: string | null | undefined): string | null {
  const word = shownName(name ?? '').split(/\s+/)[0] ?? '';
  return word === '' ? null : word;
}

export function idleDisplayState(store: CustomerDisplayStore): CustomerDisplayState {
  return {
    stage: 'idle',
    store,
    lines: [],
    latestKey: null,
    subtotal: 0,
    discount: 0,
    discountLabel: '',
    taxes: [],
    total: 0,
    count: 0,
    servedBy: '',
    customer: null,
    cashGiven: null,
    change: null,
    bank: null,
    transferIn: false,
    paidWith: null,
    at: new Date().toISOString(),
    waiting: null,
  };
}

function totalsOf(cart: Cart, tax: TaxConfig | null): CartTotals {
  return cartTotals(
    tax,
    cart.lines.map((line) => ({ price: line.item.price, quantity: line.quantity, taxGroupId: line.item.tax_group_id ?? null })),
    cart.discount,
  );
}

type Figures = Pick<CustomerDisplayState, 'lines' | 'subtotal' | 'discount' | 'discountLabel' | 'taxes' | 'total' | 'count'>;

function figuresOf(cart: Cart, tax: TaxConfig | null): Figures & { payableKobo: number } {
  const totals = totalsOf(cart, tax);
  const percent = cart.discount?.mode === 'percent' && totals.discountKobo > 0;
  return {
    lines: cart.lines.map((line) => ({
      key: lineKey(line.item),
      name: shownName(line.item.name),
      qty: line.quantity,
      price: line.item.price,
      amount: toNaira(toKobo(line.item.price) * line.quantity),
    })),
    subtotal: toNaira(totals.subtotalKobo),
    discount: toNaira(totals.discountKobo),
    discountLabel: percent ? discountLabel(cart.discount) : '',
    taxes: totals.tax.inclusive
      ? []
      : totals.tax.summary.map((line) => ({ label: taxLineLabel(line), amount: toNaira(line.amount_kobo) })),
    total: toNaira(totals.payableKobo),
    count: cart.lines.reduce((sum, line) => sum + line.quantity, 0),
    payableKobo: totals.payableKobo,
  };
}

const paidWithOf = (method: string): DisplayPaidWith | null =>
  method === 'cash' || method === 'card' || method === 'transfer' ? method : null;

/** The summary of a finished sale; cash without a typed amount counts as the exact total. */
export function doneDisplayState(
  cart: Pick<Cart, 'lines' | 'customer' | 'discount'>,
  method: string,
  tendered: number | null,
  tax: TaxConfig | null,
): DoneDisplaySummary {
  const { payableKobo, ...figures } = figuresOf(cart as Cart, tax);
  const cashGiven = method === 'cash' ? (tendered ?? figures.total) : null;
  return {
    ...figures,
    paidWith: paidWithOf(method),
    cashGiven,
    change: cashGiven === null ? null : toNaira(Math.max(0, toKobo(cashGiven) - payableKobo)),
    customer: firstWord(cart.customer?.name),
  };
}

/** The record the display should show for the till's state. */
export function toCustomerDisplayState(input: TillDisplayInput): CustomerDisplayState {
  const idle = idleDisplayState(input.store);
  const waitingSale = input.waiting && input.waiting.draft.lines.length > 0 ? input.waiting : null;
  const waiting =
    waitingSale && !waitingSale.transferIn
      ? { total: toNaira(figuresOf(waitingSale.draft, input.tax).payableKobo), bank: input.bank }
      : null;

  if (input.draft.lines.length === 0) {
    if (input.done) {
      return { ...idle, ...input.done, stage: 'done', servedBy: shownName(input.servedBy), at: input.at, waiting };
    }
    if (waitingSale) {
      // The customer still to transfer sees the account and the amount.
      return toCustomerDisplayState({
        ...input,
        draft: waitingSale.draft,
        method: 'transfer',
        tendered: null,
        reviewing: false,
        transferIn: waitingSale.transferIn,
        latestKey: null,
        done: null,
        waiting: null,
      });
    }
    // Stamped like any other record, so an unchanged idle till sends nothing new.
    return { ...idle, at: input.at };
  }

  const { payableKobo, ...figures } = figuresOf(input.draft, input.tax);
  let stage: CustomerDisplayStage = input.reviewing ? 'review' : 'items';
  let cashGiven: number | null = null;
  let change: number | null = null;
  if (input.method === 'transfer') stage = 'transfer';
  else if (input.method === 'card') stage = 'card';
  else if (input.tendered !== null && input.tendered.trim() !== '') {
    const cash = cashChange(toNaira(payableKobo), input.tendered);
    const given = toKobo(cash.tendered);
    if (given > 0) {
      stage = 'cash';
      cashGiven = toNaira(given);
      change = given >= payableKobo ? toNaira(given - payableKobo) : null;
    }
  }
  return {
    ...idle,
    ...figures,
    stage,
    latestKey: stage === 'items' ? input.latestKey : null,
    servedBy: firstWord(input.servedBy) ?? '',
    customer: firstWord(input.draft.customer?.name),
    cashGiven,
    change,
    bank: stage === 'transfer' ? input.bank : null,
    transferIn: stage === 'transfer' ? input.transferIn : false,
    at: input.at,
    waiting,
  };
}

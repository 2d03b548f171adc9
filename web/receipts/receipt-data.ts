// One flat record behind every receipt the page shows, prints or saves, made
// from a sale as the screens see it (naira) and the business profile. The
// arithmetic that must agree with the sale to the kobo is done in kobo.

import { boundText, withoutControls } from '../engine/names';
import { refundBase, refundForUnits } from '../store-api/refunds';
import type { SaleView } from '../store-api/types';
import { toImageSrc } from '../ui/files';
import { toKobo, toNaira } from '../till/money';

export type ReceiptReturnState = 'none' | 'partial' | 'full';

export interface ReceiptLine {
  name: string;
  quantity: number;
  unitPrice: number;
  /** The line's own discount (naira). */
  discount: number;
  total: number;
  /** Units taken back. */
  returned: number;
  returnedAmount: number;
}

export interface ReceiptData {
  businessName: string;
  businessAddress?: string;
  businessPhone?: string;
  businessTaxId?: string;
  businessLogo?: string;
  reference: string;
  tillRef?: string;
  /** An instant: ISO text, epoch milliseconds or a Date. */
  date: string | number | Date;
  servedBy?: string;
  customer: { name: string; phone?: string } | null;
  lines: ReceiptLine[];
  subtotal: number;
  discount: number;
  total: number;
  taxes?: Array<{ label: string; amount: number }>;
  taxOnTop?: true;
  method: string;
  cardRef?: string;
  cardLast4?: string;
  tendered?: number;
  change?: number;
  returnState: ReceiptReturnState;
  returnedTotal: number;
  netPaid: number;
}

/** The business record a receipt reads; null when no business is known. */
export interface ReceiptBusiness {
  name?: string | null;
  address?: unknown;
  phone_no?: string | null;
  tax_id?: string | null;
  profile_photo_url?: unknown;
}

export const PAYMENT_METHOD_NAMES: Readonly<Record<string, string>> = Object.freeze({
  cash: 'Cash',
  card: 'Card',
  transfer: 'Transfer',
});

export function paymentMethodName(method: string): string {
  return Object.prototype.hasOwnProperty.call(PAYMENT_METHOD_NAMES, method) ? PAYMENT_METHOD_NAMES[method] : method;
}

/**
 * The sale fields a receipt reads. Records from the cloud or from older
 * versions may lack any of them, so each is optional here.
 */
export type ReceiptSale = Partial<Omit<SaleView, 'items' | 'payment' | 'return_state'>> & {
  items?: Array<Partial<SaleView['items'][number]>> | null;
  payment?: Partial<SaleView['payment']> | null;
  return_state?: string | null;
};

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/**
 * A text on one line (control characters as spaces, direction controls
 * dropped, as the store keeps names) and trimmed, or undefined when it is
 * missing or blank. Older records may hold what the store no longer takes.
 */
function present(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const text = withoutControls(value).trim();
  return text === '' ? undefined : text;
}

/** An address as one line: a text trimmed, or the non-blank parts of a structured one. */
export function formatAddress(address: unknown): string {
  if (typeof address === 'string') return withoutControls(address).trim();
  if (!isRecord(address)) return '';
  return (['street', 'city', 'state', 'country'] as const)
    .map((part) => present(address[part]))
    .filter((part): part is string => part !== undefined)
    .join(', ');
}

function returnStateOf(sale: ReceiptSale): { state: ReceiptReturnState; wholeRefund: boolean } {
  const stated = sale.return_state;
  if (stated === 'none' || stated === 'partial' || stated === 'full') return { state: stated, wholeRefund: false };
  // Older records say only "refunded": everything went back.
  return sale.status === 'refunded' ? { state: 'full', wholeRefund: true } : { state: 'none', wholeRefund: false };
}

function receiptLine(
  item: NonNullable<ReceiptSale['items']>[number],
  state: ReceiptReturnState,
  wholeRefund: boolean,
): ReceiptLine {
  const quantity = num(item.quantity);
  const total = num(item.subtotal);
  const price = num(item.price);
  const unitPrice = price !== 0 ? price : quantity !== 0 ? total / quantity : 0;
  const subtotalKobo = toKobo(total);
  const discount = Math.max(0, toNaira(toKobo(unitPrice) * quantity - subtotalKobo));

  let returned = 0;
  if (state !== 'none') {
    returned = wholeRefund ? quantity : Math.max(0, Math.min(quantity, num(item.returned_quantity)));
  }
  let returnedAmount = 0;
  if (returned > 0) {
    const base = refundBase(subtotalKobo, item.tax ?? null);
    returnedAmount = toNaira(returned >= quantity ? base.subtotalKobo : refundForUnits({ quantity, ...base }, returned));
  }
  return { name: boundText(present(item.name) ?? ''), quantity, unitPrice, discount, total, returned, returnedAmount };
}

/** The receipt record of a sale and its business (null: no business known). */
export function toReceiptData(sale: ReceiptSale, business: ReceiptBusiness | null): ReceiptData {
  const { state, wholeRefund } = returnStateOf(sale);
  const lines = (Array.isArray(sale.items) ? sale.items : []).filter(isRecord).map((item) => receiptLine(item, state, wholeRefund));

  const total = num(sale.total);
  const totalDiscount = num(sale.total_discount);
  const beforeDiscount = sale.tax_on_top ? num(sale.subtotal) : total;
  let returnedTotal = 0;
  if (state === 'full') returnedTotal = total;
  else if (state === 'partial') {
    returnedTotal =
      typeof sale.returned_total === 'number' && Number.isFinite(sale.returned_total)
        ? sale.returned_total
        : toNaira(lines.reduce((sum, line) => sum + toKobo(line.returnedAmount), 0));
  }

  const payment = isRecord(sale.payment) ? sale.payment : {};
  const method = typeof payment.method === 'string' && payment.method !== '' ? payment.method : 'cash';
  const data: ReceiptData = {
    businessName: present(business?.name) ?? 'Your store',
    reference: typeof sale.reference === 'string' ? sale.reference : '',
    date: sale.created_at ?? '',
    customer: null,
    lines,
    subtotal: toNaira(toKobo(beforeDiscount) + toKobo(totalDiscount)),
    discount: totalDiscount,
    total,
    method,
    returnState: state,
    returnedTotal,
    netPaid: toNaira(toKobo(total) - toKobo(returnedTotal)),
  };

  const address = formatAddress(business?.address);
  if (address) data.businessAddress = address;
  const phone = present(business?.phone_no);
  if (phone) data.businessPhone = phone;
  const taxId = present(business?.tax_id);
  if (taxId) data.businessTaxId = taxId;
  const logo = toImageSrc(business?.profile_photo_url);
  if (logo) data.businessLogo = logo;

  if (typeof sale.local_ref === 'string' && sale.local_ref !== '' && sale.local_ref !== sale.reference) {
    data.tillRef = sale.local_ref;
  }
  const servedBy = present(sale.operator?.name) ?? present(sale.creator);
  if (servedBy) data.servedBy = servedBy;

  const info = sale.customer_info;
  const customerName = isRecord(info) ? present(info.name) : undefined;
  if (isRecord(info) && customerName) {
    const customerPhone = present(info.phone_no);
    data.customer = customerPhone ? { name: customerName, phone: customerPhone } : { name: customerName };
  }

  if (Array.isArray(sale.tax_lines) && sale.tax_lines.length > 0) {
    data.taxes = sale.tax_lines.map((line) => ({ label: String(line.label ?? ''), amount: num(line.amount) }));
    if (sale.tax_on_top) data.taxOnTop = true;
  }

  if (method === 'card') {
    const ref = present(payment.reference);
    if (ref) data.cardRef = ref;
    const last4 = present(payment.last4);
    if (last4) data.cardLast4 = last4;
  }
  const amount = num(payment.amount);
  if (method === 'cash' && toKobo(amount) > toKobo(total)) {
    data.tendered = amount;
    data.change = num(sale.change);
  }
  return data;
}

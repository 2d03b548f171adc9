// The snapshot of a sale taken when completion starts, and the request body
// it becomes. Amounts sent are kobo.

import { isDocId } from '../engine/ids';
import type { NewSale, NewSaleItem, SalePayment } from '../store-api/types';
import { cashChange, tillLineDiscount, type CartCustomer, type CartLine, type CartTotals, type SaleDiscount } from './cart';
import { toKobo, toNaira } from './money';
import type { OpenSale, PayMethod } from './open-sales';
import { cardPaymentFields } from './payment';

export interface SaleRequest {
  saleId: string;
  cart: CartLine[];
  customer: CartCustomer | null;
  discount: SaleDiscount | null;
  totals: CartTotals;
  method: PayMethod;
  /** Naira handed over (cash). */
  tendered: number;
  depositReference?: string;
  card?: { reference?: string; last4?: string };
}

export class CartChangedError extends Error {
  constructor() {
    super(
      'Stock or a price changed while you were selling, so the sale was updated. Check it, then press Complete sale again. Nothing was charged.',
    );
    this.name = 'CartChangedError';
  }
}

export function takeSaleRequest(sale: OpenSale, totals: CartTotals, matching: boolean): SaleRequest {
  const pay = sale.pay;
  const request: SaleRequest = {
    saleId: sale.id,
    cart: sale.draft.lines.map((line) => ({ item: { ...line.item }, quantity: line.quantity })),
    customer: sale.draft.customer ? { ...sale.draft.customer } : null,
    discount: sale.draft.discount ? { ...sale.draft.discount } : null,
    totals,
    method: pay.method,
    tendered: cashChange(toNaira(totals.payableKobo), pay.tendered).tendered,
  };
  if (pay.method === 'transfer' && matching && pay.deposit) request.depositReference = pay.deposit.reference;
  if (pay.method === 'card') request.card = cardPaymentFields(pay);
  return request;
}

function customerData(customer: CartCustomer | null): NewSale['customer_data'] | null {
  if (!customer) return null;
  const data: NonNullable<NewSale['customer_data']> = { name: customer.name };
  if (customer.email) data.email = customer.email;
  if (customer.phone_no) data.phone_no = customer.phone_no;
  if (customer.address) data.address = customer.address;
  return data;
}

export type TillSaleBody = Omit<NewSale, 'customer_data'> & { customer_data: NewSale['customer_data'] | null };

/** The body handed to the sales endpoint group; a walk-in sale carries a null customer. */
export function toNewSale(request: SaleRequest): TillSaleBody {
  const items: NewSaleItem[] = request.cart.map((line, i) => {
    const item: NewSaleItem = {
      item_id: line.item.id,
      name: line.item.name,
      sku: (typeof line.item.variant_sku === 'string' && line.item.variant_sku) || line.item.SKU || undefined,
      quantity: line.quantity,
    };
    if (item.sku === undefined) delete item.sku;
    const discount = tillLineDiscount(request.totals.lineDiscountsKobo[i] ?? 0);
    if (discount) item.discount = discount;
    return item;
  });
  const due = request.totals.payableKobo;
  const payment: SalePayment = {
    method: request.method,
    amount: request.method === 'cash' ? Math.max(due, toKobo(request.tendered)) : due,
  };
  if (request.method === 'card') {
    if (request.card?.reference) payment.reference = request.card.reference;
    if (request.card?.last4) payment.last4 = request.card.last4;
  }
  const sale: TillSaleBody = {
    ...(isDocId(request.saleId) ? { sale_id: request.saleId } : {}),
    customer_data: customerData(request.customer),
    items,
    payment,
  };
  if (request.depositReference) sale.deposit_reference = request.depositReference;
  return sale;
}

/** The change shown on the receipt of a cash sale, in naira. */
export function receiptChange(request: SaleRequest): number {
  return Math.max(0, toNaira(toKobo(request.tendered) - request.totals.payableKobo));
}

// Sales: the engine's sale documents (kobo) as the cloud's sale records
// (naira), and the till's request body as the engine's "sale.create" payload.
import {
  isDocId,
  isRecord,
  lineTotalWithTax,
  numberOr0,
  roundHalfUpNumber,
  taxLineLabel,
  type Doc,
  type DocRow,
  type LineTax,
  type Payload,
  type SaleExportRow,
  type ShortSale,
  type TaxLine,
} from '../engine';
import { definedFields, nairaFromKobo, nonEmptyText, numberOr, recordOr, textOr, timeField } from './convert';
import { refundBase, returnBreakdown, returnedUnits, type BreakdownInput } from './refunds';
import type { NewSale, ReturnBreakdown, SaleSyncState, SaleView, SaleViewLine, SaleViewPayment } from './types';

/** "Shirt (Red / M)" from the line's name and its variant's values, unless the name already says so. */
export function variantLabelledName(name: string, variant: unknown): string {
  if (!isRecord(variant)) return name;
  const values = Object.values(variant).filter((value): value is string => typeof value === 'string' && value !== '');
  if (values.length === 0) return name;
  const label = `(${values.join(' / ')})`;
  return name.includes(label) ? name : `${name} ${label}`;
}

const linesOf = (sale: Doc): Doc[] => (Array.isArray(sale.items) ? sale.items.filter(isRecord) : []);
const wholeKobo = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? roundHalfUpNumber(value) : 0);
const taxOf = (line: Doc): LineTax | null => (isRecord(line.tax) ? (line.tax as unknown as LineTax) : null);

/** The sale in the shape the refund arithmetic reads. */
export function breakdownInput(sale: Doc): BreakdownInput {
  return {
    status: sale.status,
    totalKobo: wholeKobo(sale.total),
    returned_items: sale.returned_items,
    items: linesOf(sale).map((line) => ({
      item_id: textOr(line.item_id, ''),
      name: textOr(line.name, ''),
      sku: textOr(line.sku, ''),
      quantity: numberOr(line.quantity, 0),
      ...refundBase(wholeKobo(line.subtotal), taxOf(line)),
    })),
  };
}

export function saleBreakdown(sale: Doc): ReturnBreakdown {
  return returnBreakdown(breakdownInput(sale));
}

function viewLines(sale: Doc): SaleViewLine[] {
  const returned = returnedUnits(sale.returned_items);
  const shown = new Set<string>();
  return linesOf(sale).map((line) => {
    const itemId = textOr(line.item_id, '');
    const sku = textOr(line.sku, '');
    const key = `${itemId}|${sku}`;
    const first = !shown.has(key);
    shown.add(key);
    return {
      item_id: itemId,
      name: variantLabelledName(textOr(line.name, ''), line.variant),
      sku,
      price: nairaFromKobo(line.price),
      quantity: numberOr(line.quantity, 0),
      discount: recordOr(line.discount, null),
      subtotal: nairaFromKobo(line.subtotal),
      tax: taxOf(line),
      total: nairaFromKobo(lineTotalWithTax(line)),
      returned_quantity: first ? (returned.get(key) ?? 0) : 0,
    };
  });
}

/** The sale's taxes, one entry per tax over all its lines. */
function taxSummary(sale: Doc): Pick<SaleView, 'tax_lines' | 'tax_total' | 'tax_on_top'> {
  const byTax = new Map<string, { line: TaxLine; kobo: number }>();
  let onTop = false;
  for (const line of linesOf(sale)) {
    const tax = taxOf(line);
    if (!tax || !Array.isArray(tax.lines)) continue;
    for (const taxLine of tax.lines.filter(isRecord) as unknown as TaxLine[]) {
      if (tax.prices_include_tax === false) onTop = true;
      const seen = byTax.get(taxLine.tax_id);
      if (seen) seen.kobo += numberOr0(taxLine.amount_kobo);
      else byTax.set(taxLine.tax_id, { line: taxLine, kobo: numberOr0(taxLine.amount_kobo) });
    }
  }
  if (byTax.size === 0) return {};
  const entries = [...byTax.values()];
  const summary: Pick<SaleView, 'tax_lines' | 'tax_total' | 'tax_on_top'> = {
    tax_lines: entries.map(({ line, kobo }) => ({ tax_id: line.tax_id, label: taxLineLabel(line), amount: nairaFromKobo(kobo) })),
    // Summed in whole kobo, so the total is exactly the lines' naira.
    tax_total: entries.reduce((sum, { kobo }) => sum + wholeKobo(kobo), 0) / 100,
  };
  if (onTop) summary.tax_on_top = true;
  return summary;
}

function viewPayment(payment: unknown): SaleViewPayment {
  const p = recordOr(payment, {} as Record<string, unknown>);
  return {
    method: textOr(p.method, 'cash'),
    amount: nairaFromKobo(p.amount),
    reference: textOr(p.reference, null),
    authorization_code: textOr(p.authorization_code, null),
    card_type: textOr(p.card_type, null),
    last4: textOr(p.last4, null),
  };
}

/** The receipt number: this computer's own reference until the server's version of the sale arrives. */
function receiptNumber(id: string, sale: Doc): string {
  const order = sale._local === true ? [sale.local_ref, sale.reference] : [sale.reference, sale.local_ref];
  return order.find(nonEmptyText) ?? id;
}

function operatorOf(value: unknown): SaleView['operator'] {
  if (!isRecord(value) || typeof value.name !== 'string') return null;
  const operator: NonNullable<SaleView['operator']> = { id: textOr(value.id, ''), name: value.name };
  if (typeof value.role === 'string') operator.role = value.role;
  return operator;
}

function confirmedBy(value: unknown): SaleView['payment_confirmed_by'] {
  if (!isRecord(value)) return null;
  const by: { id?: string; name?: string } = {};
  if (typeof value.id === 'string') by.id = value.id;
  if (typeof value.name === 'string') by.name = value.name;
  return by;
}

function returnedItems(value: unknown): SaleView['returned_items'] {
  if (!Array.isArray(value)) return null;
  const items = value.filter(isRecord).map((entry) => ({
    item_id: textOr(entry.item_id, ''),
    sku: textOr(entry.sku, ''),
    quantity: numberOr(entry.quantity, 0),
  }));
  return items.length > 0 ? items : null;
}

export interface SaleViewOptions {
  creator?: string | null;
  sync?: SaleSyncState;
  localOnly?: boolean;
}

export function toSaleView(row: DocRow, options: SaleViewOptions = {}): SaleView {
  const sale = row.data;
  const breakdown = saleBreakdown(sale);
  const createdAt = timeField(sale.created_at) ?? new Date(0).toISOString();
  const view: SaleView = {
    id: row.id,
    creator: textOr(sale.creator, null) ?? options.creator ?? '',
    location: textOr(sale.location, null),
    pricing_currency: textOr(sale.pricing_currency, null),
    customer_info: recordOr(sale.customer_info, null),
    source: textOr(sale.source, 'pos'),
    items: viewLines(sale),
    ...taxSummary(sale),
    subtotal: nairaFromKobo(sale.subtotal),
    total_discount: nairaFromKobo(sale.total_discount),
    change: nairaFromKobo(sale.change),
    total: nairaFromKobo(sale.total),
    payment: viewPayment(sale.payment),
    status: sale.status === 'refunded' ? 'refunded' : 'completed',
    reference: receiptNumber(row.id, sale),
    deposit_id: textOr(sale.deposit_id, null),
    deposit_reference: textOr(sale.deposit_reference, null),
    created_at: createdAt,
    updated_at: timeField(sale.updated_at) ?? createdAt,
    operator: operatorOf(sale.operator),
    local_ref: textOr(sale.local_ref, null),
    payment_unverified: sale.payment_unverified === true,
    payment_confirmed_at: timeField(sale.payment_confirmed_at),
    payment_confirmed_by: confirmedBy(sale.payment_confirmed_by),
    returned_items: returnedItems(sale.returned_items),
    return_state: breakdown.state,
    returned_total: nairaFromKobo(breakdown.returnedKobo),
    net_total: nairaFromKobo(breakdown.netKobo),
  };
  if (!options.localOnly) view.sync_state = sale.sync_state === 'attention' ? 'attention' : (options.sync ?? 'synced');
  return view;
}

/** What the sales export shows of a sale: the fields of its SaleView that the file reads. */
export type SaleExportView = Pick<
  SaleView,
  | 'id'
  | 'creator'
  | 'customer_info'
  | 'tax_total'
  | 'subtotal'
  | 'total_discount'
  | 'change'
  | 'total'
  | 'status'
  | 'reference'
  | 'created_at'
  | 'operator'
  | 'local_ref'
  | 'return_state'
  | 'returned_total'
  | 'net_total'
> & { items: Pick<SaleViewLine, 'name' | 'quantity'>[]; payment: Pick<SaleViewPayment, 'method' | 'amount'> };

/**
 * A sale of the export as its SaleView would show it. The short form stands
 * only for sales without a return whose lines all count above 0 and whose
 * taxes are whole kobo (the engine sends any other whole), so nothing came
 * back and the tax is the plain sum of its lines.
 */
export function toSaleExportView(row: SaleExportRow): SaleExportView {
  if (row.whole) return toSaleView({ id: row.id, data: row.whole }, { creator: '' });
  const sale: ShortSale = row.short;
  const breakdown = returnBreakdown({ status: 'completed', totalKobo: wholeKobo(sale.total), items: [] });
  const view: SaleExportView = {
    id: row.id,
    creator: textOr(sale.creator, ''),
    customer_info: { name: sale.customerName, phone_no: sale.customerPhone },
    items: sale.lines.map((line) => ({
      name: variantLabelledName(textOr(line.name, ''), line.variant),
      quantity: numberOr(line.quantity, 0),
    })),
    subtotal: nairaFromKobo(sale.subtotal),
    total_discount: nairaFromKobo(sale.total_discount),
    change: nairaFromKobo(sale.change),
    total: nairaFromKobo(sale.total),
    payment: { method: textOr(sale.paymentMethod, 'cash'), amount: nairaFromKobo(sale.paymentAmount) },
    status: 'completed',
    reference: receiptNumber(row.id, { _local: sale._local, local_ref: sale.local_ref, reference: sale.reference }),
    created_at: timeField(sale.created_at) ?? new Date(0).toISOString(),
    operator: operatorOf({ id: sale.operatorId, name: sale.operatorName }),
    local_ref: textOr(sale.local_ref, null),
    return_state: breakdown.state,
    returned_total: nairaFromKobo(breakdown.returnedKobo),
    net_total: nairaFromKobo(breakdown.netKobo),
  };
  if (sale.taxLines > 0) view.tax_total = sale.taxKobo / 100;
  return view;
}

/** The "sale.create" payload of the till's request body; a line discount goes only when it is above 0. */
export function saleCreatePayload(sale: NewSale): Payload {
  const items = (Array.isArray(sale.items) ? sale.items : []).map((item) => {
    const line = definedFields({
      item_id: item.item_id,
      sku: item.sku,
      barcode: item.barcode,
      name: item.name,
      quantity: item.quantity,
    });
    const discount = item.discount;
    if (discount && typeof discount.amount === 'number' && discount.amount > 0) {
      const manual: Doc = { type: 'manual', amount: roundHalfUpNumber(discount.amount) };
      if (discount.name !== undefined) manual.name = discount.name;
      line.discount = manual;
    }
    return line;
  });
  const payload: Payload = { items, payment: definedFields(sale.payment as Record<string, unknown> | undefined) };
  // Only an id in the store's own form: anything else would be a stranger's id for the server.
  if (isDocId(sale.sale_id)) payload.sale_id = sale.sale_id;
  if (sale.customer_data) payload.customer_data = definedFields(sale.customer_data);
  if (nonEmptyText(sale.deposit_reference)) payload.deposit_reference = sale.deposit_reference;
  if (nonEmptyText(sale.location)) payload.location = sale.location;
  return payload;
}

/** The local-time range of a report period around now; anything unknown is the month. */
export function salesReportPeriod(period: string | undefined, now: Date): { from: Date; to: Date } {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  switch (period) {
    case 'daily':
      return { from: new Date(y, m, d), to: new Date(y, m, d + 1) };
    case 'weekly': {
      const monday = d - ((now.getDay() + 6) % 7);
      return { from: new Date(y, m, monday), to: new Date(y, m, monday + 7) };
    }
    case 'yearly':
      return { from: new Date(y, 0, 1), to: new Date(y + 1, 0, 1) };
    default:
      return { from: new Date(y, m, 1), to: new Date(y, m + 1, 1) };
  }
}

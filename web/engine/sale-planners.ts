// Planners of the three sale commands: a sale made at the till, goods taken
// back, and a card or transfer payment marked as received.
import { resolveLineItem, stockIncEffect, type CommandLine, type ResolvedItem } from './checks';
import type { Effect, MergeEffect } from './effects';
import { localRef } from './ids';
import { boundText, cleanName } from './names';
import type { PlanContext, Payload, PlanResult } from './plan-context';
import { PlanError } from './plan-error';
import { decimalRatio, div, exactRatio, fromInt, mul, roundHalfUp } from './ratio';
import { lineTax, lineTotalWithTax, readTaxConfig, refundForQuantity, returnTaxLines, sumTaxLines } from './tax';
import { isRecord, numberOr0, roundHalfUpNumber, type Doc, type DocRow } from './types';

export interface SaleLineDiscount {
  discount_id: string | null;
  name: string | null;
  type: string;
  value: number;
  amount: number;
}

const readTime = (value: unknown): number => (typeof value === 'string' ? Date.parse(value) : Number.NaN);

/** The first promotion in id order that covers the product at the given time. */
export function activePromotion(promotions: DocRow[], productId: string, at: Date): DocRow | null {
  const time = at.getTime();
  for (const promotion of promotions) {
    const data = promotion.data;
    if (data.is_active === false) continue;
    if (!Array.isArray(data.item_ids) || !data.item_ids.includes(productId)) continue;
    const start = readTime(data.start_date);
    if (!Number.isNaN(start) && start > time) continue;
    const expiry = readTime(data.expiry_date);
    if (!Number.isNaN(expiry) && expiry <= time) continue;
    return promotion;
  }
  return null;
}

/**
 * What a promotion takes off a line: whole kobo, rounded half up like the
 * till's discounts, and never more than the line (nor less than nothing), so
 * neither a large fixed amount nor a percentage above 100 can make a sale,
 * its change or the drawer's expected cash negative.
 */
export function promotionDiscount(promotion: DocRow, gross: number, quantity: number): SaleLineDiscount {
  const data = promotion.data;
  const raw = typeof data.value === 'number' ? data.value : Number(data.value ?? 0);
  const value = Number.isFinite(raw) ? raw : 0;
  const type = typeof data.type === 'string' ? data.type : 'fixed';
  const exact =
    type === 'percentage'
      ? div(mul(exactRatio(gross), decimalRatio(value)), fromInt(100))
      : mul(decimalRatio(value), fromInt(quantity));
  const amount = Math.min(Math.max(0, roundHalfUp(exact)), Math.max(0, gross));
  return { discount_id: promotion.id, name: typeof data.name === 'string' ? data.name : null, type, value, amount };
}

/** A till discount: a "manual" record with a positive finite amount, rounded to whole kobo. */
export function manualDiscount(discount: unknown): { amount: number; name: string } | null {
  if (!isRecord(discount) || discount.type !== 'manual') return null;
  const amount = discount.amount;
  if (typeof amount !== 'number' || !Number.isFinite(amount) || amount <= 0) return null;
  const name = typeof discount.name === 'string' && discount.name !== '' ? discount.name : 'Discount at the till';
  return { amount: roundHalfUpNumber(amount), name };
}

function lineDiscount(
  promotion: SaleLineDiscount | null,
  till: { amount: number; name: string } | null,
  gross: number,
): SaleLineDiscount | null {
  if (!till) return promotion;
  const promotionAmount = promotion?.amount ?? 0;
  const part = Math.min(till.amount, Math.max(0, gross - promotionAmount));
  if (part <= 0) return promotion;
  if (promotion) {
    return {
      ...promotion,
      type: 'manual',
      name: `${promotion.name ?? 'Promotion'} + ${till.name}`,
      amount: promotionAmount + part,
    };
  }
  return { discount_id: null, name: till.name, type: 'manual', value: part, amount: part };
}

const lineList = (value: unknown): CommandLine[] =>
  Array.isArray(value) ? value.map((line) => (isRecord(line) ? line : {})) : [];

function unitPrice(item: ResolvedItem): number {
  const variantPrice = item.variant?.price;
  const price = typeof variantPrice === 'number' ? variantPrice : item.data.price;
  return typeof price === 'number' && !Number.isNaN(price) ? price : 0;
}

export async function planSaleCreate(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const saleId = typeof payload.sale_id === 'string' ? payload.sale_id : context.newId();
  const lines = lineList(payload.items);
  if (lines.length === 0) throw new PlanError('empty_sale', 'A sale needs at least one item.');
  const promotions = context.discountsKnown ? await context.findDocs('discounts', () => true) : [];
  const config = await readTaxConfig(context);

  const effects: Effect[] = [];
  const saleLines: Doc[] = [];
  const payloadLines: Doc[] = [];
  let subtotal = 0;
  let totalDiscount = 0;
  let total = 0;
  let taxValue = 0;

  for (const line of lines) {
    const item = await resolveLineItem(context, line);
    const quantity = line.quantity as number;
    const price = unitPrice(item);
    const gross = price * quantity;
    const promotionRow = activePromotion(promotions, item.id, context.occurredAt);
    const promotion = promotionRow ? promotionDiscount(promotionRow, gross, quantity) : null;
    const till = manualDiscount(line.discount);
    const discount = lineDiscount(promotion, till, gross);
    const amount = discount?.amount ?? 0;
    const lineSubtotal = gross - amount;
    subtotal += lineSubtotal;
    totalDiscount += amount;

    const groupId = typeof item.data.tax_group_id === 'string' ? item.data.tax_group_id : null;
    const tax = lineTax(config, groupId, lineSubtotal, quantity);
    const taxSum = tax ? sumTaxLines(tax.lines) : 0;
    taxValue += taxSum;
    const added = tax !== null && tax.prices_include_tax === false;
    const lineTotal = lineSubtotal + (added ? taxSum : 0);
    total += lineTotal;

    effects.push(stockIncEffect(item.id, item.variant, -quantity));

    const saleLine: Doc = {
      item_id: item.id,
      name: typeof item.data.name === 'string' ? item.data.name : typeof line.name === 'string' ? line.name : '',
      sku: item.variant ? item.variant.sku : typeof item.data.SKU === 'string' ? item.data.SKU : null,
      quantity,
    };
    if (item.variant) saleLine.variant = isRecord(item.variant.combination) ? item.variant.combination : null;
    saleLine.price = price;
    saleLine.discount = discount;
    saleLine.subtotal = lineSubtotal;
    if (added) saleLine.total = lineTotal;
    if (tax) saleLine.tax = tax;
    const cost = item.data.cost_price;
    if (typeof cost === 'number' && cost > 0) saleLine.cost_price = cost;
    saleLines.push(saleLine);

    const payloadLine: Doc = { item_id: item.id };
    if (item.variant) payloadLine.sku = item.variant.sku;
    payloadLine.quantity = quantity;
    payloadLine.unit_price = price;
    if (context.discountsKnown || till) payloadLine.discount = discount;
    if (tax) payloadLine.tax = tax;
    payloadLines.push(payloadLine);
  }

  const payment: Doc = isRecord(payload.payment) ? payload.payment : {};
  const paid = typeof payment.amount === 'number' && Number.isFinite(payment.amount) ? payment.amount : 0;
  const method = payment.method;
  const reference = localRef(context.deviceRef, context.seq);

  const sale: Doc = { items: saleLines, subtotal, total_discount: totalDiscount, total, payment };
  if (config) sale.tax_value = taxValue;
  sale.change = method === 'cash' ? Math.max(0, paid - total) : 0;
  sale.status = 'completed';
  sale.source = 'pos';
  if (typeof method === 'string' && method !== '' && method !== 'cash') sale.payment_unverified = true;
  // The bank deposit that paid the sale, so it is never offered for another one.
  if (typeof payload.deposit_reference === 'string' && payload.deposit_reference !== '') {
    sale.deposit_reference = payload.deposit_reference;
  }
  if (context.operator) sale.operator = context.operator;
  if (typeof payload.shift_id === 'string') sale.shift_id = payload.shift_id;
  sale.reference = reference;
  sale.customer_info = saleCustomer(payload.customer_data);
  sale.local_ref = reference;
  sale.created_at = context.occurredAt.toISOString();
  sale._local = true;
  effects.push({ op: 'create', collection: 'sales', id: saleId, data: sale });

  const stored: Payload = { ...payload, sale_id: saleId, items: payloadLines };
  if (config) stored.tax_total_kobo = taxValue;
  return { payload: stored, effects };
}

interface ResolvedReturnLine extends Doc {
  item_id: string;
  sku?: string;
  quantity: number;
}

const saleLinesOf = (sale: Doc): Doc[] => (Array.isArray(sale.items) ? sale.items.filter(isRecord) : []);
const skuText = (value: unknown): string => (typeof value === 'string' ? value : '');
const keyOf = (itemId: unknown, sku: unknown): string => `${String(itemId)}|${skuText(sku)}`;

/**
 * The customer as the sale keeps it: a name typed at the till for this receipt
 * only is cleaned and held to the bound like every stored name; the sale itself
 * is never refused for it.
 */
function saleCustomer(given: unknown): unknown {
  if (!isRecord(given) || typeof given.name !== 'string') return given ?? null;
  return { ...given, name: boundText(String(cleanName(given.name))) };
}

/** The sale line a returned line means: same item and, when the returned line names a variant, the same sku. */
function strictSaleLine(saleLines: Doc[], line: ResolvedReturnLine): Doc | undefined {
  const hasSku = typeof line.sku === 'string';
  return saleLines.find((saleLine) => saleLine.item_id === line.item_id && (!hasSku || saleLine.sku === line.sku));
}

/**
 * Refuses a return that takes back goods the sale never had or more units than
 * were sold. The caller checks the same before enqueueing, but only the check
 * inside the transaction sees returns recorded a moment earlier, so a double
 * submit cannot take goods back twice.
 */
export function checkReturnAgainstSale(sale: Doc, lines: ResolvedReturnLine[]): void {
  const saleLines = saleLinesOf(sale);
  const sold = new Map<string, { units: number; name: string }>();
  for (const saleLine of saleLines) {
    const key = keyOf(saleLine.item_id, saleLine.sku);
    const seen = sold.get(key);
    if (seen) seen.units += numberOr0(saleLine.quantity);
    else sold.set(key, { units: numberOr0(saleLine.quantity), name: skuText(saleLine.name) });
  }
  const returnedBefore = new Map<string, number>();
  if (Array.isArray(sale.returned_items)) {
    for (const item of sale.returned_items.filter(isRecord)) {
      const key = keyOf(item.item_id, item.sku);
      returnedBefore.set(key, (returnedBefore.get(key) ?? 0) + Math.max(0, numberOr0(item.quantity)));
    }
  }
  const refunded = sale.status === 'refunded';
  let anyReturned = 0;
  let allReturned = true;
  for (const [key, line] of sold) {
    const back = Math.min(line.units, returnedBefore.get(key) ?? 0);
    anyReturned += back;
    if (back < line.units) allReturned = false;
  }
  // A refund recorded without item details counts as a return of everything.
  if (refunded && (anyReturned <= 0 || allReturned)) {
    throw new PlanError('already_returned', 'This sale has already been returned in full.');
  }

  const wanted = new Map<string, number>();
  for (const line of lines) {
    const saleLine = strictSaleLine(saleLines, line);
    if (!saleLine) throw new PlanError('not_on_sale', 'That item is not on this sale.');
    const key = keyOf(saleLine.item_id, saleLine.sku);
    wanted.set(key, (wanted.get(key) ?? 0) + line.quantity);
  }
  for (const [key, units] of wanted) {
    const line = sold.get(key) as { units: number; name: string };
    const before = refunded ? Math.min(line.units, returnedBefore.get(key) ?? 0) : 0;
    const remaining = line.units - before;
    if (units <= remaining) continue;
    if (before > 0) {
      throw new PlanError(
        'too_many_returned',
        `Only ${remaining} of ${line.name} can still be taken back (${before} already returned).`,
      );
    }
    throw new PlanError('too_many_returned', `Only ${line.units} of ${line.name} were sold.`);
  }
}

/** The sale line a returned line counts against: the one of its sku, else the first of its item. */
function returnedSaleLine(saleLines: Doc[], line: { item_id?: unknown; sku?: unknown }): Doc | undefined {
  const sameItem = (saleLine: Doc) => saleLine.item_id === line.item_id;
  return (typeof line.sku === 'string' ? saleLines.find((s) => sameItem(s) && s.sku === line.sku) : undefined) ?? saleLines.find(sameItem);
}

/** The sale's return bookkeeping after the new lines: units per sale line key and the refund of all of them. */
export function cumulativeReturn(
  sale: Doc,
  newLines: { item_id?: unknown; sku?: unknown; quantity?: unknown }[],
): { returned_items: { item_id: unknown; sku: string; quantity: number }[]; returned_total: number } {
  const saleLines = saleLinesOf(sale);
  const counts = new Map<string, { item_id: unknown; sku: string; quantity: number }>();
  const count = (itemId: unknown, sku: string, quantity: number) => {
    const key = keyOf(itemId, sku);
    const seen = counts.get(key);
    if (seen) seen.quantity += quantity;
    else counts.set(key, { item_id: itemId, sku, quantity });
  };
  if (Array.isArray(sale.returned_items)) {
    for (const item of sale.returned_items.filter(isRecord)) count(item.item_id, skuText(item.sku), numberOr0(item.quantity));
  }
  for (const line of newLines) {
    const saleLine = returnedSaleLine(saleLines, line);
    if (saleLine) count(saleLine.item_id, skuText(saleLine.sku), numberOr0(line.quantity));
  }

  const groups = new Map<string, { units: number; amount: number; lines: Doc[] }>();
  for (const saleLine of saleLines) {
    const key = keyOf(saleLine.item_id, saleLine.sku);
    const group = groups.get(key) ?? { units: 0, amount: 0, lines: [] };
    group.units += numberOr0(saleLine.quantity);
    group.amount += lineTotalWithTax(saleLine);
    group.lines.push(saleLine);
    groups.set(key, group);
  }

  let refund = 0;
  for (const [key, counted] of counts) {
    const group = groups.get(key);
    if (!group || group.units <= 0) continue;
    if (group.lines.length === 1) {
      refund += refundForQuantity(group.lines[0], counted.quantity);
    } else {
      const units = Math.min(counted.quantity, group.units);
      refund += roundHalfUp(div(mul(exactRatio(group.amount), fromInt(units)), fromInt(group.units)));
    }
  }
  const total = sale.total;
  return {
    returned_items: [...counts.values()],
    returned_total: typeof total === 'number' ? Math.min(refund, total) : refund,
  };
}

export async function planSaleReturn(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const effects: Effect[] = [];
  const resolved: ResolvedReturnLine[] = [];
  for (const line of lineList(payload.items)) {
    const item = await resolveLineItem(context, line);
    effects.push(stockIncEffect(item.id, item.variant, line.quantity as number));
    const rest: Doc = { ...(line as Doc) };
    delete rest.sku;
    delete rest.barcode;
    const out = { ...rest, item_id: item.id } as ResolvedReturnLine;
    if (item.variant) out.sku = item.variant.sku;
    resolved.push(out);
  }

  if (typeof payload.sale_id === 'string') {
    const sale = await context.getDoc('sales', payload.sale_id);
    if (sale) checkReturnAgainstSale(sale, resolved);
    const bookkeeping = sale ? cumulativeReturn(sale, resolved) : null;
    const old = numberOr0(sale?.returned_total);
    const entry: Doc = { at: context.occurredAt.toISOString(), by: context.operator ?? null };
    if (typeof payload.shift_id === 'string' && payload.shift_id !== '') entry.shift_id = payload.shift_id;
    entry.total = bookkeeping ? Math.max(0, bookkeeping.returned_total - old) : 0;
    // Each item names the sku of the sale line it came back from, as the sale's returned items do.
    const saleLines = sale ? saleLinesOf(sale) : [];
    entry.items = resolved.map((line) => ({
      item_id: line.item_id,
      sku: skuText(returnedSaleLine(saleLines, line)?.sku ?? line.sku),
      quantity: line.quantity,
    }));
    const tax = sale ? returnTaxLines(sale, resolved, sale.returns) : [];
    if (tax.length > 0) {
      entry.tax = tax;
      entry.tax_total = sumTaxLines(tax);
    }
    const fields: Doc = { status: 'refunded' };
    if (bookkeeping) {
      fields.returned_items = bookkeeping.returned_items;
      fields.returned_total = bookkeeping.returned_total;
    }
    const earlier = Array.isArray(sale?.returns) ? (sale?.returns as unknown[]) : [];
    fields.returns = [...earlier, entry];
    const merge: MergeEffect = { op: 'merge', collection: 'sales', id: payload.sale_id, fields };
    effects.push(merge);
  }
  return { payload: { ...payload, items: resolved }, effects };
}

/** The refund the return among these effects gave back (its entry on the sale), or null without one. */
export function returnedByEffects(effects: readonly Effect[]): number | null {
  const merge = effects.find((effect) => effect.op === 'merge' && effect.collection === 'sales');
  const returns = merge?.op === 'merge' && Array.isArray(merge.fields.returns) ? merge.fields.returns : [];
  const last = returns[returns.length - 1];
  return isRecord(last) && typeof last.total === 'number' ? last.total : null;
}

export async function planSaleConfirmPayment(payload: Payload, context: PlanContext): Promise<PlanResult> {
  const saleId = payload.sale_id;
  if (typeof saleId !== 'string') throw new PlanError('missing_id', 'sale_id is required.');
  const sale = await context.getDoc('sales', saleId);
  if (!sale) throw new PlanError('sale_not_found', 'That sale is not on this computer.');
  if (sale.payment_unverified !== true) {
    throw new PlanError('already_confirmed', 'This payment does not need confirming.');
  }
  const fields: Doc = {
    payment_unverified: false,
    payment_confirmed_at: context.occurredAt.toISOString(),
    payment_confirmed_by: context.operator ?? null,
  };
  return { payload: { sale_id: saleId }, effects: [{ op: 'merge', collection: 'sales', id: saleId, fields }] };
}

// The report feed: every sale of a period with its lines and returns, in
// keyset pages ordered by sale time and id, for report loading and the
// customer detail. Values are cleaned here so the reports can add them up.
import type { SqlHandle, SqlParam } from './driver';
import type { TimeInput } from './movements';
import { addPeriod, newWhere, present, seconds, SALE_TIME, STATUS, whereText, type SalesWhere } from './sales-sql';
import { isRecord, parseJson, roundHalfUpNumber, type Doc } from './types';

export interface SaleReportLine {
  itemId: string | null;
  sku: string | null;
  name: string;
  variant: string | null;
  quantity: number;
  price: number;
  discount: number;
  subtotal: number;
  taxAdded: number;
  /** The tax inside the subtotal, where prices include tax; 0 when it was added on top. */
  taxIncluded: number;
  cost: number | null;
}

export interface SaleReturnEntry {
  atMs: number | null;
  byId: string | null;
  byName: string | null;
  total: number;
  items: { itemId: string | null; sku: string; quantity: number }[];
}

export interface SaleReportRow {
  id: string;
  atMs: number;
  at: string;
  status: 'refunded' | 'completed';
  total: number;
  subtotal: number;
  discount: number | null;
  method: string | null;
  unverified: boolean;
  operatorId: string | null;
  operatorName: string | null;
  customerId: string | null;
  customerName: string | null;
  customerPhone: string | null;
  customerEmail: string | null;
  reference: string | null;
  lines: SaleReportLine[];
  returnedTotal: number;
  returnedItems: { itemId: string | null; sku: string; quantity: number }[] | null;
  returns: SaleReturnEntry[];
}

/** A stored amount or quantity: rounded to whole, 0 when missing or not a finite number. */
export function cleanAmount(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? roundHalfUpNumber(value) : 0;
}

/** A stored text: the text when not empty, the decimal text of a number, else null. */
export function cleanText(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

function describeVariant(entries: Record<string, unknown>): string | null {
  const parts = Object.entries(entries)
    .filter(([, value]) => value !== undefined && value !== null && value !== '')
    .map(([key, value]) => `${key}: ${typeof value === 'string' ? value : JSON.stringify(value)}`);
  return parts.length > 0 ? parts.join(', ') : null;
}

/** A sale line's variant as one line of text: "Colour: Red, Size: M". */
export function variantText(variant: unknown): string | null {
  if (variant === undefined || variant === null || variant === '') return null;
  if (isRecord(variant)) return describeVariant(variant);
  if (typeof variant !== 'string') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(variant);
  } catch {
    return variant;
  }
  if (isRecord(parsed)) return describeVariant(parsed);
  return typeof parsed === 'string' ? parsed : null;
}

function returnedItemsOf(list: unknown): { itemId: string | null; sku: string; quantity: number }[] {
  if (!Array.isArray(list)) return [];
  return list.filter(isRecord).map((item) => ({
    itemId: cleanText(item.item_id),
    sku: typeof item.sku === 'string' ? item.sku : '',
    quantity: cleanAmount(item.quantity),
  }));
}

export function saleReturnsInfo(sale: Doc): Pick<SaleReportRow, 'returnedTotal' | 'returnedItems' | 'returns'> {
  const total = cleanAmount(sale.total);
  let returnedTotal = 0;
  if (sale.status === 'refunded') {
    returnedTotal = typeof sale.returned_total === 'number' ? Math.min(cleanAmount(sale.returned_total), total) : total;
  }
  const items = returnedItemsOf(sale.returned_items);
  const returns: SaleReturnEntry[] = (Array.isArray(sale.returns) ? sale.returns.filter(isRecord) : []).map((entry) => {
    const at = typeof entry.at === 'string' ? Date.parse(entry.at) : Number.NaN;
    const by = isRecord(entry.by) ? entry.by : {};
    return {
      atMs: Number.isNaN(at) ? null : at,
      byId: cleanText(by.id),
      byName: cleanText(by.name),
      total: cleanAmount(entry.total),
      items: returnedItemsOf(entry.items),
    };
  });
  returns.sort((a, b) => (a.atMs ?? 0) - (b.atMs ?? 0));
  return { returnedTotal, returnedItems: items.length > 0 ? items : null, returns };
}

/** A line's cost price as the reports read it: a positive number rounded to whole, else none. */
export function cleanCost(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? roundHalfUpNumber(value) : null;
}

export function reportLine(line: Doc): SaleReportLine {
  const quantity = cleanAmount(line.quantity);
  const price = cleanAmount(line.price);
  const discount = cleanAmount(isRecord(line.discount) ? line.discount.amount : undefined);
  const tax = isRecord(line.tax) ? line.tax : null;
  const taxLines = tax && Array.isArray(tax.lines) ? tax.lines.filter(isRecord) : [];
  const taxSum = taxLines.reduce((sum, entry) => sum + cleanAmount(entry.amount_kobo), 0);
  const onTop = tax !== null && tax.prices_include_tax === false;
  const cost = cleanCost(line.cost_price);
  return {
    itemId: cleanText(line.item_id),
    sku: cleanText(line.sku),
    name: typeof line.name === 'string' ? line.name : '',
    variant: variantText(line.variant),
    quantity,
    price,
    discount,
    subtotal:
      typeof line.subtotal === 'number' && Number.isFinite(line.subtotal)
        ? cleanAmount(line.subtotal)
        : Math.max(0, price * quantity - discount),
    taxAdded: onTop ? taxSum : 0,
    taxIncluded: tax !== null && !onTop ? taxSum : 0,
    cost,
  };
}

/** The customer written on a sale, as the reports read it. */
export function saleCustomer(sale: Doc): Pick<SaleReportRow, 'customerId' | 'customerName' | 'customerPhone' | 'customerEmail'> {
  const customer = isRecord(sale.customer_info) ? sale.customer_info : {};
  return {
    customerId: cleanText(sale.customer_id) ?? cleanText(customer.id) ?? cleanText(customer.customer_id),
    customerName: cleanText(customer.name),
    customerPhone: cleanText(customer.phone_no) ?? cleanText(customer.phone),
    customerEmail: cleanText(customer.email),
  };
}

export function toSaleReportRow(id: string, saleTime: number | null, sale: Doc): SaleReportRow {
  const payment = isRecord(sale.payment) ? sale.payment : {};
  const operator = isRecord(sale.operator) ? sale.operator : {};
  return {
    id,
    atMs: (saleTime ?? 0) * 1000,
    at: typeof sale.created_at === 'string' ? sale.created_at : '',
    status: sale.status === 'refunded' ? 'refunded' : 'completed',
    total: cleanAmount(sale.total),
    subtotal: cleanAmount(sale.subtotal),
    discount: present(sale.total_discount) ? cleanAmount(sale.total_discount) : null,
    method: cleanText(payment.method),
    unverified: sale.payment_unverified === true,
    operatorId: cleanText(operator.id),
    operatorName: cleanText(operator.name),
    ...saleCustomer(sale),
    reference: cleanText(sale.local_ref) ?? cleanText(sale.reference),
    lines: (Array.isArray(sale.items) ? sale.items.filter(isRecord) : []).map(reportLine),
    ...saleReturnsInfo(sale),
  };
}

export const BAD_AFTER = 'Invalid `after` cursor.';

/** A report cursor: the sale time in seconds (or "null" for a sale without one), "|" and the id. */
export function parseReportCursor(after: string): { time: number | null; id: string } {
  const bar = typeof after === 'string' ? after.indexOf('|') : -1;
  if (bar < 0) throw new Error(BAD_AFTER);
  const head = after.slice(0, bar).trim();
  const id = after.slice(bar + 1);
  if (head === 'null') return { time: null, id };
  const time = Number(head);
  if (head === '' || !Number.isFinite(time)) throw new Error(BAD_AFTER);
  return { time, id };
}

/** Sales after the cursor in (sale time, id) order; sales without a time come first. */
function addAfter(where: SalesWhere, after: { time: number | null; id: string }): void {
  if (after.time === null) {
    where.conditions.push(`(${SALE_TIME} IS NOT NULL OR id > ?)`);
    where.params.push(after.id);
  } else {
    where.conditions.push(`${SALE_TIME} >= ?`, `(${SALE_TIME} > ? OR id > ?)`);
    where.params.push(after.time, after.time, after.id);
  }
}

/** A return entry dated in the period, found through the index of return times. */
function returnInPeriodSql(from: TimeInput | undefined, to: TimeInput | undefined, params: SqlParam[]): string {
  const bounds: string[] = [];
  if (present(from)) {
    bounds.push('at >= ?');
    params.push(seconds(from));
  }
  if (present(to)) {
    bounds.push('at < ?');
    params.push(seconds(to));
  }
  return `id IN (SELECT sale_id FROM report_returns WHERE ${bounds.join(' AND ')})`;
}

export interface ReportPageOptions {
  limit?: number;
  after?: string | null;
  includeReturnsInPeriod?: boolean;
}

/**
 * One page of the report feed, oldest first, with a keyset cursor. With
 * includeReturnsInPeriod a sale made outside the period that had a return in
 * it is listed too: such a sale is refunded, so the index of refunded sales
 * finds it while the sales of the period come from the time index.
 */
export async function reportSalesPage(
  sql: SqlHandle,
  period: { from?: TimeInput; to?: TimeInput } = {},
  options: ReportPageOptions = {},
): Promise<{ sales: SaleReportRow[]; next: string | null }> {
  const limit = Math.min(2000, Math.max(1, typeof options.limit === 'number' && Number.isFinite(options.limit) ? Math.trunc(options.limit) : 500));
  const after = present(options.after) ? parseReportCursor(options.after) : null;
  const order = `ORDER BY ${SALE_TIME}, id LIMIT ?`;

  const inPeriod = newWhere();
  addPeriod(inPeriod, period.from, period.to);
  if (after) addAfter(inPeriod, after);
  let text = `SELECT id, data, ${SALE_TIME} AS t FROM docs INDEXED BY docs_sales_time WHERE ${whereText(inPeriod)} ${order}`;
  let params: SqlParam[] = [...inPeriod.params, limit + 1];

  const bounded = present(period.from) || present(period.to);
  if (options.includeReturnsInPeriod && bounded) {
    const returned = newWhere();
    returned.conditions.push(`${STATUS} = 'refunded'`);
    if (after) addAfter(returned, after);
    const outside = newWhere();
    addPeriod(outside, period.from, period.to);
    const outsideText = outside.conditions.slice(1).join(' AND ');
    returned.conditions.push(`(${SALE_TIME} IS NULL OR NOT (${outsideText}))`);
    returned.params.push(...outside.params);
    returned.conditions.push(returnInPeriodSql(period.from, period.to, returned.params));
    text = `SELECT id, data, t FROM (
        SELECT * FROM (${text})
        UNION ALL
        SELECT * FROM (SELECT id, data, ${SALE_TIME} AS t FROM docs INDEXED BY docs_sales_returned WHERE ${whereText(returned)} ${order})
      ) ORDER BY t, id LIMIT ?`;
    params = [...params, ...returned.params, limit + 1, limit + 1];
  }

  const rows = await sql.all<{ id: string; data: string; t: number | null }>(text, params);
  const page = rows.slice(0, limit);
  const sales = page.map((row) => toSaleReportRow(row.id, typeof row.t === 'number' ? row.t : null, parseJson<Doc>(row.data, {})));
  const last = page[page.length - 1];
  const next = rows.length > limit && last ? `${typeof last.t === 'number' ? last.t : 'null'}|${last.id}` : null;
  return { sales, next };
}

// The sales export's reads: a year of sales is tens of thousands of whole
// documents, and moving them all to the page costs seconds. So each sale comes
// in a short form that holds only what the file shows (the receipt, who sold
// it, the payment, the lines' names and counts, the money as stored), read in
// SQL. A sale whose short form could read differently from the whole sale (one
// with a return, a line whose count is not a number above 0, a tax not in
// whole kobo) or that does not fit it (more lines or taxes than it holds)
// comes whole instead, in a second read of just those sales.
import type { SqlHandle } from './driver';
import type { TimeInput } from './movements';
import { salesRowsBefore } from './sales-queries';
import { parseJson, type Doc } from './types';

/** One line of a sale as the export reads it: the stored name, count and variant values. */
export interface ShortSaleLine {
  name: unknown;
  quantity: unknown;
  variant: unknown;
}

/**
 * A sale's fields as stored (kobo, texts, whatever the document holds), only
 * those the export shows. Null where the document has nothing there, or where
 * the object holding the field is not an object (an operator, customer or
 * payment given as a text).
 */
export interface ShortSale {
  reference: unknown;
  local_ref: unknown;
  _local: unknown;
  created_at: unknown;
  creator: unknown;
  operatorId: unknown;
  operatorName: unknown;
  customerName: unknown;
  customerPhone: unknown;
  paymentMethod: unknown;
  paymentAmount: unknown;
  subtotal: unknown;
  total_discount: unknown;
  total: unknown;
  change: unknown;
  /** The lines that are objects, in their order. */
  lines: ShortSaleLine[];
  /** How many tax lines the sale's lines carry, and their sum in kobo (each a whole number). */
  taxLines: number;
  taxKobo: number;
}

export type SaleExportRow = { id: string; short: ShortSale; whole?: undefined } | { id: string; whole: Doc; short?: undefined };

/** Sales with more lines than this, or lines with more taxes, come whole. */
export const SHORT_SALE_LINES = 12;
export const SHORT_LINE_TAXES = 3;

// The short form is built as text in SQL with few JSON calls: each call looks
// the sale's parse up again, so the sale's own fields come from one call with
// many paths, and each line from one more (plus whether it is an object).
const FIELD_PATHS = [
  'reference', 'local_ref', '_local', 'created_at', 'creator', 'operator.id', 'operator.name', 'customer_info.name',
  'customer_info.phone_no', 'payment.method', 'payment.amount', 'subtotal', 'total_discount', 'total', 'change', 'status',
].map((field) => `'$.${field}'`);

/** Line k as [is an object, [name, quantity, variant, its tax lines as stored]]. */
function lineSql(k: number): string {
  const at = (field: string) => `'$.items[${k}].${field}'`;
  return `CASE WHEN lines > ${k} THEN '[' || (json_type(data, '$.items[${k}]') = 'object') || ',' ||
    json_extract(data, ${at('name')}, ${at('quantity')}, ${at('variant')}, ${at('tax.lines')}) || ']' END`;
}

/** [the fields, how many lines, [the first lines]] as JSON text; the count of lines is worked out once, in a subquery. */
const SHORT_COLUMNS = `(SELECT '[' || json_extract(data, ${FIELD_PATHS.join(', ')}) || ',' || lines || ',[' ||
  concat_ws(',', ${Array.from({ length: SHORT_SALE_LINES }, (_, k) => lineSql(k)).join(', ')}) || ']]'
  FROM (SELECT CASE WHEN json_type(data, '$.items') = 'array' THEN json_array_length(data, '$.items') ELSE 0 END AS lines)) AS short`;

/** A sale with a return always comes whole, so it comes in the same read: a second read would wait for the first. */
const RETURNED_WHOLE = `CASE WHEN json_extract(data, '$.status') = 'refunded' THEN data END AS whole`;

type Line = [isObject: number, [name: unknown, quantity: unknown, variant: unknown, taxLines: unknown]];

/** A count the short form can stand for: the refund arithmetic treats a line of 0, or of what is not a number, on its own. */
const plainCount = (quantity: unknown) => typeof quantity === 'number' && Number.isFinite(quantity) && quantity > 0;
/** A tax in whole kobo, small enough that any sum of them is exact. */
const wholeKobo = (amount: unknown): amount is number => typeof amount === 'number' && Number.isInteger(amount) && Math.abs(amount) < 1e12;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The short form, or null when the whole sale is needed to read it right. */
function shortSale(text: string): ShortSale | null {
  const short = parseJson<unknown[] | null>(text, null);
  if (!Array.isArray(short) || !Array.isArray(short[0]) || !Array.isArray(short[2])) return null;
  const [reference, localRef, local, createdAt, creator, operatorId, operatorName, customerName, customerPhone, method, amount] = short[0];
  const [subtotal, totalDiscount, total, change, status] = short[0].slice(11);
  const lineCount = short[1];
  if (status === 'refunded' || typeof lineCount !== 'number' || lineCount > SHORT_SALE_LINES) return null;
  const lines: ShortSaleLine[] = [];
  let taxLines = 0;
  let taxKobo = 0;
  for (const [lineIsObject, [name, quantity, variant, taxes]] of short[2] as Line[]) {
    if (!lineIsObject) continue;
    if (!plainCount(quantity) || (Array.isArray(taxes) && taxes.length > SHORT_LINE_TAXES)) return null;
    // Tax lines that are not objects carry no tax, as in the whole sale.
    for (const tax of Array.isArray(taxes) ? taxes.filter(isObject) : []) {
      const kobo = tax.amount_kobo;
      if (!wholeKobo(kobo)) return null;
      taxLines += 1;
      taxKobo += kobo;
    }
    lines.push({ name, quantity, variant });
  }
  return {
    reference,
    local_ref: localRef,
    _local: local,
    created_at: createdAt,
    creator,
    operatorId,
    operatorName,
    customerName,
    customerPhone,
    paymentMethod: method,
    paymentAmount: amount,
    subtotal,
    total_discount: totalDiscount,
    total,
    change,
    lines,
    taxLines,
    taxKobo,
  };
}

/**
 * A page of the export as read: its cursor at once, its sales when `rows` is
 * called. Turning a page into sales is the page's own work (and, for the rare
 * sale the short form cannot stand for, a second read), so the export can ask
 * for the next page before it does it.
 */
export interface SaleExportRead {
  next: string | null;
  rows(): Promise<SaleExportRow[]>;
}

/**
 * One page of a period's sales for the export, in the order and with the
 * cursor of salesPageBefore: each sale short where that reads the same, else
 * whole. One read a page; a second, bounded by the page, only for the rare
 * sale without a return that the short form cannot stand for.
 */
export async function salesExportRead(
  sql: SqlHandle,
  period: { from?: TimeInput; to?: TimeInput },
  options: { before?: string; limit?: number } = {},
): Promise<SaleExportRead> {
  const page = await salesRowsBefore<{ short: string; whole: string | null }>(sql, `${SHORT_COLUMNS}, ${RETURNED_WHOLE}`, period, options);
  return { next: page.next, rows: () => exportRows(sql, page.rows) };
}

async function exportRows(sql: SqlHandle, raw: { id: string; short: string; whole: string | null }[]): Promise<SaleExportRow[]> {
  const wholes = new Map<string, string>();
  for (const row of raw) if (row.whole !== null) wholes.set(row.id, row.whole);
  const read = raw.map((row) => ({ id: row.id, short: row.whole === null ? shortSale(row.short) : null }));
  const wholeNeeded = read.filter((row) => row.short === null && !wholes.has(row.id)).map((row) => row.id);
  if (wholeNeeded.length > 0) {
    const found = await sql.all<{ id: string; data: string }>(
      `SELECT id, data FROM docs WHERE collection = 'sales' AND id IN (SELECT value FROM json_each(?))`,
      [JSON.stringify(wholeNeeded)],
    );
    for (const row of found) wholes.set(row.id, row.data);
  }
  const rows: SaleExportRow[] = [];
  for (const { id, short } of read) {
    if (short) rows.push({ id, short });
    // A sale deleted between the two reads is left out, as if read a moment later.
    else if (wholes.has(id)) rows.push({ id, whole: parseJson<Doc>(wholes.get(id), {}) });
  }
  return rows;
}

/** salesExportRead with the page's sales. */
export async function salesExportPage(
  sql: SqlHandle,
  period: { from?: TimeInput; to?: TimeInput },
  options: { before?: string; limit?: number } = {},
): Promise<{ rows: SaleExportRow[]; next: string | null }> {
  const read = await salesExportRead(sql, period, options);
  return { rows: await read.rows(), next: read.next };
}

// One customer's sales, for the customer panel. The report facts keep each
// customer as written on sales (id, name, phone, e-mail) once, under a small
// key, and every sale's row carries that key: the matching runs over those
// few written forms, not over the sales, and only the customer's own sales
// are read, through the key's index.
import type { SqlHandle } from './driver';
import { normalizePhone } from './phone';
import { toSaleReportRow, type SaleReportRow } from './sales-report';
import { isRecord, parseJson, type Doc } from './types';

/** What a sale is matched on: the customer record's id and how to reach them. */
export interface CustomerIdentity {
  id: string;
  name?: string | null;
  email?: string | null;
  phone_no?: string | null;
}

/** How a sale names its customer. */
export type SaleCustomer = Pick<SaleReportRow, 'customerId' | 'customerName' | 'customerPhone' | 'customerEmail'>;

const lower = (value: string | null | undefined) => (value ?? '').trim().toLowerCase();

/**
 * Whether a sale was to this customer; the first rule that applies decides:
 * the sale's customer id, then both phones, then both e-mails, then the name.
 */
export function saleMatchesCustomer(sale: SaleCustomer, customer: CustomerIdentity): boolean {
  if (sale.customerId) return sale.customerId === customer.id;
  const salePhone = normalizePhone(sale.customerPhone);
  const phone = normalizePhone(customer.phone_no);
  if (salePhone !== '' && phone !== '') return salePhone === phone;
  const saleEmail = lower(sale.customerEmail);
  const email = lower(customer.email);
  if (saleEmail !== '' && email !== '') return saleEmail === email;
  const name = lower(sale.customerName);
  return name !== '' && name === lower(customer.name);
}

/** The places a sale's customer id may be written, in the order a sale report reads them. */
const ID_PATHS = ['$.customer_id', '$.customer_info.id', '$.customer_info.customer_id'];
/** The id at `path` of a written customer, as text, when it is one a report would read (a text or a number). */
const idAt = (path: string) => `(CASE WHEN json_type(value, '${path}') IN ('text', 'integer', 'real') THEN CAST(json_extract(value, '${path}') AS TEXT) END)`;

/**
 * The written customers that may be this one: those naming its id anywhere,
 * and those naming no id at all (matched on phone, e-mail or name). The exact
 * rule then runs on each in the page; a written customer naming another id
 * can never match.
 */
const CANDIDATES_SQL = `SELECT k, value FROM report_values WHERE kind = 'customer'
  AND (${ID_PATHS.map((path) => `${idAt(path)} = ?1`).join(' OR ')}
    OR (${ID_PATHS.map((path) => `COALESCE(${idAt(path)}, '') = ''`).join(' AND ')}))`;

/** What the panel reads of a sale document. */
const SALE_FIELDS = ['created_at', 'status', 'total', 'returned_total', 'payment_unverified', 'customer_id', 'customer_info', 'local_ref', 'reference']
  .map((field) => `'${field}', d.data -> '$.${field}'`)
  .join(', ');

/** Every sale made to `customer`, in the report's order: by time (sales without one first), then id. */
export async function customerSales(sql: SqlHandle, customer: CustomerIdentity): Promise<SaleReportRow[]> {
  const written = await sql.all<{ k: number; value: string | null }>(CANDIDATES_SQL, [customer.id]);
  const keys = written
    .filter((row) => {
      const value = parseJson<unknown>(row.value ?? 'null', null);
      return saleMatchesCustomer(toSaleReportRow('', 0, isRecord(value) ? value : {}), customer);
    })
    .map((row) => row.k);
  if (keys.length === 0) return [];
  const rows = await sql.all<{ id: string; t: number | null; data: string }>(
    `SELECT s.id, s.t, json_object(${SALE_FIELDS}) AS data
     FROM report_sales s INDEXED BY report_sales_customer JOIN docs d ON d.collection = 'sales' AND d.id = s.id
     WHERE s.customer IN (SELECT value FROM json_each(?1))
     ORDER BY s.t, s.id`,
    [JSON.stringify(keys)],
  );
  return rows.map((row) => toSaleReportRow(row.id, typeof row.t === 'number' ? row.t : null, parseJson<Doc>(row.data, {})));
}

// The queries behind the sales screens and the till's card check: SQL over
// the sale documents in docs, never a load of every sale. All amounts are
// whole kobo. The sale time is the indexed expression SALE_TIME_SQL, so a
// period and the time order come from the index; the extra indexes of
// query-indexes serve the search, the card check, the facets and the status
// filters, and the queries name the index they are written for. A period's
// insight and the payments to confirm add up the figures insight-facts keeps
// with each sale, read exactly as the documents give them.
import type { SqlHandle, SqlParam } from './driver';
import type { TimeInput } from './movements';
import {
  addPeriod,
  addSearch,
  FULLY_RETURNED_SQL,
  indexed,
  indexFor,
  newWhere,
  nonEmpty,
  NOT_FULLY_RETURNED_SQL,
  PARTLY_RETURNED_SQL,
  present,
  RETURNED_AMOUNT,
  seconds,
  STATUS,
  SALE_TIME,
  TOTAL,
  UNVERIFIED,
  whereText,
  type SalesWhere,
} from './sales-sql';
import { asciiLower, CARD_REF_SQL, CUSTOMER_CREATED_SQL, SALE_REVENUE_SQL, countOr, DEPOSIT_REF_SQL, escapeLike, jsonField, likePattern, SALES_SEARCH_FIELDS } from './sql-exprs';
import { INSIGHT_FIGURES, insightFiguresSelect } from './insight-facts';
import { parseReportCursor } from './sales-report';
import { parseJson, type Doc, type DocRow } from './types';

export const WALK_IN_CUSTOMER = '__walk_in__';

export type SaleStatusFilter = 'returned' | 'partial' | 'unconfirmed' | 'waiting' | 'review';

export interface SalesQuery {
  from?: TimeInput;
  to?: TimeInput;
  paymentMethod?: string;
  /** The seller's name, in any letter case. */
  operator?: string;
  /** A customer's name in any letter case, or WALK_IN_CUSTOMER. */
  customer?: string;
  search?: string;
  status?: string;
  limit?: number;
  offset?: number;
}

export interface SalesInsight {
  gross: { count: number; total: number };
  completed: { count: number; total: number; discount: number; units: number };
  returned: { count: number; fully: number; partly: number; total: number };
  byMethod: Record<string, { count: number; total: number }>;
}

export interface SalesSummary {
  count: number;
  total: number;
  discount: number;
  unitsSold: number;
  byMethod: Record<string, { count: number; total: number }>;
  refunded: { count: number; total: number };
  byDay?: { day: string; count: number; total: number }[];
}

export interface CardReferenceMatch {
  id: string;
  receipt: string;
  at: string;
}

export interface HistoryCoverage {
  oldest: string | null;
  historyDays: number | null;
  synced: boolean;
}

const SALE_COMMANDS = "('sale.create', 'sale.return', 'sale.confirm_payment')";

/** Sales with a sale command still waiting to sync: one uncorrelated list of sale ids. */
const WAITING_SQL = `id IN (SELECT json_extract(payload, '$.sale_id') FROM commands
  WHERE status = 'pending' AND type IN ${SALE_COMMANDS})`;

/**
 * Sales that need a look: marked by a verdict, with a refused or held sale
 * command, or with an open server note, except a price note on a sale whose
 * till discount explains it. One uncorrelated list of sale ids.
 */
const REVIEW_SQL = `id IN (
  SELECT id FROM docs INDEXED BY docs_sales_attention
    WHERE collection = 'sales' AND json_extract(data, '$.sync_state') = 'attention'
  UNION SELECT json_extract(payload, '$.sale_id') FROM commands
    WHERE status IN ('attention', 'rejected') AND type IN ${SALE_COMMANDS}
  UNION SELECT json_extract(c.payload, '$.sale_id') FROM inbox i JOIN commands c ON c.command_id = i.command_id
    WHERE i.resolved_at IS NULL AND c.type IN ${SALE_COMMANDS}
      AND NOT (i.kind = 'discount_differs' AND c.type = 'sale.create' AND EXISTS (
        SELECT 1 FROM json_each(c.payload, '$.items') line WHERE json_extract(line.value, '$.discount.type') = 'manual')))`;

function addStatus(where: SalesWhere, status: string | undefined): void {
  switch (status) {
    case 'returned':
      where.conditions.push(FULLY_RETURNED_SQL);
      where.statusIndex = 'docs_sales_returned';
      return;
    case 'partial':
      where.conditions.push(PARTLY_RETURNED_SQL);
      where.statusIndex = 'docs_sales_returned';
      return;
    case 'unconfirmed':
      where.conditions.push(UNVERIFIED, NOT_FULLY_RETURNED_SQL);
      where.statusIndex = 'docs_sales_unverified';
      return;
    case 'waiting':
      where.conditions.push(WAITING_SQL);
      where.byIds = true;
      return;
    case 'review':
      where.conditions.push(REVIEW_SQL);
      where.byIds = true;
      return;
    default:
  }
}

/** The filter of the sales list; the insight leaves the status out. */
export function salesFilterSql(query: SalesQuery, ignoreStatus = false): SalesWhere {
  const where = newWhere();
  addPeriod(where, query.from, query.to);
  if (nonEmpty(query.paymentMethod)) {
    where.conditions.push(`${jsonField('payment.method')} = ?`);
    where.params.push(query.paymentMethod);
  }
  if (typeof query.operator === 'string') {
    where.conditions.push(`lower(${jsonField('operator.name')}) = lower(?)`);
    where.params.push(query.operator);
  }
  if (query.customer === WALK_IN_CUSTOMER) {
    where.conditions.push(`COALESCE(${jsonField('customer_info.name')}, '') = ''`);
  } else if (typeof query.customer === 'string') {
    where.conditions.push(`lower(${jsonField('customer_info.name')}) = lower(?)`);
    where.params.push(query.customer);
  }
  const search = typeof query.search === 'string' ? query.search.trim() : '';
  if (search !== '') addSearch(where, likePattern(search), SALES_SEARCH_FIELDS, search);
  if (!ignoreStatus) addStatus(where, query.status);
  return where;
}

function rowsToDocs(rows: { id: string; data: string }[]): DocRow[] {
  return rows.map((row) => ({ id: row.id, data: parseJson<Doc>(row.data, {}) }));
}

/**
 * One page of sales, newest first. A searched page is chosen from the search
 * index alone (time and id are in it) and only its sales are read; any other
 * page walks the time index, or the index of its status, and stops at the page.
 */
async function pageOfSales(sql: SqlHandle, where: SalesWhere, limit: number, offset: number): Promise<DocRow[]> {
  const order = `ORDER BY ${SALE_TIME} DESC, id DESC LIMIT ? OFFSET ?`;
  if (where.searched) {
    const ids = await sql.all<{ id: string }>(
      `SELECT id FROM docs INDEXED BY docs_sales_search WHERE ${whereText(where)} ${order}`,
      [...where.params, limit, offset],
    );
    if (ids.length === 0) return [];
    const rows = await sql.all<{ id: string; data: string }>(
      "SELECT id, data FROM docs WHERE collection = 'sales' AND id IN (SELECT value FROM json_each(?))",
      [JSON.stringify(ids.map((row) => row.id))],
    );
    const byId = new Map(rows.map((row) => [row.id, row]));
    return rowsToDocs(ids.flatMap((row) => byId.get(row.id) ?? []));
  }
  const index = indexFor(where, true);
  const rows = await sql.all<{ id: string; data: string }>(
    `SELECT id, data FROM docs${indexed(index)} WHERE ${whereText(where)} ${order}`,
    [...where.params, limit, offset],
  );
  return rowsToDocs(rows);
}

async function countWhere(sql: SqlHandle, where: SalesWhere): Promise<number> {
  const rows = await sql.all<{ n: number }>(`SELECT count(*) AS n FROM docs${indexed(indexFor(where, false))} WHERE ${whereText(where)}`, where.params);
  return Number(rows[0]?.n ?? 0);
}

export async function listSalesFiltered(sql: SqlHandle, query: SalesQuery = {}): Promise<DocRow[]> {
  const where = salesFilterSql(query);
  return pageOfSales(sql, where, countOr(query.limit, 50), countOr(query.offset, 0));
}

export async function countSalesFiltered(sql: SqlHandle, query: SalesQuery = {}): Promise<number> {
  return countWhere(sql, salesFilterSql(query));
}

interface InsightRow {
  method: unknown;
  n: number;
  totals: number | null;
  returned: number | null;
  fully: number | null;
  partly: number | null;
  discount: number | null;
  units_sold: number | null;
  units_back: number | null;
}

/**
 * The figures of every matching sale, grouped by payment method, in one pass
 * over them. `sale` is a query giving each sale's figures under the names of
 * INSIGHT_FIGURES, read once (the materialised step); the grouping then works
 * on plain values.
 */
async function insightOfFigures(sql: SqlHandle, sale: string, params: SqlParam[]): Promise<SalesInsight> {
  const rows = await sql.all<InsightRow>(
    `WITH sale AS MATERIALIZED (${sale}), judged AS (
       SELECT *, COALESCE(refunded AND returned_raw >= total, 0) AS fully,
         COALESCE(refunded AND returned_raw < total, 0) AS partly FROM sale
     )
     SELECT method, count(*) AS n, sum(total) AS totals,
       sum(CASE WHEN refunded THEN returned_raw ELSE 0 END) AS returned,
       sum(fully) AS fully, sum(partly) AS partly,
       sum(CASE WHEN fully THEN 0 ELSE discount END) AS discount,
       sum(CASE WHEN fully THEN 0 ELSE units END) AS units_sold,
       sum(CASE WHEN partly THEN back ELSE 0 END) AS units_back
     FROM judged GROUP BY method`,
    params,
  );
  return insightOfRows(rows);
}

/** The insight of the matching sales, each read from its document. */
async function insightOf(sql: SqlHandle, where: SalesWhere): Promise<SalesInsight> {
  // A searched set is found in the search index first; only its sales are read.
  const scope = where.searched
    ? `collection = 'sales' AND id IN (SELECT id FROM docs INDEXED BY docs_sales_search WHERE ${whereText(where)})`
    : whereText(where);
  return insightOfFigures(
    sql,
    `SELECT ${insightFiguresSelect('data')} FROM docs${where.searched ? '' : indexed(indexFor(where, false))} WHERE ${scope}`,
    where.params,
  );
}

/** The insight of a period (or of every sale), added up from each sale's stored figures alone. */
async function insightOfPeriod(sql: SqlHandle, period: { from?: TimeInput; to?: TimeInput }): Promise<SalesInsight> {
  // The period on the stored time: the table holds sales alone.
  const where: SalesWhere = { ...newWhere(), conditions: [] };
  addPeriod(where, period.from, period.to, 't');
  const filter = where.conditions.length > 0 ? ` WHERE ${where.conditions.join(' AND ')}` : '';
  return insightOfFigures(sql, `SELECT ${INSIGHT_FIGURES.join(', ')} FROM insight_sales INDEXED BY insight_sales_time${filter}`, where.params);
}

/** The query's filter, and whether it is its period alone (no other filter counts). */
function periodOnly(query: SalesQuery): { where: SalesWhere; period: boolean } {
  const where = salesFilterSql(query, true);
  return { where, period: whereText(where) === whereText(salesFilterSql({ from: query.from, to: query.to }, true)) };
}

function insightOfRows(rows: InsightRow[]): SalesInsight {
  const insight: SalesInsight = {
    gross: { count: 0, total: 0 },
    completed: { count: 0, total: 0, discount: 0, units: 0 },
    returned: { count: 0, fully: 0, partly: 0, total: 0 },
    byMethod: {},
  };
  let unitsSold = 0;
  let unitsBack = 0;
  for (const row of rows) {
    const n = Number(row.n);
    const totals = Number(row.totals ?? 0);
    const returned = Number(row.returned ?? 0);
    const fully = Number(row.fully ?? 0);
    const partly = Number(row.partly ?? 0);
    insight.gross.count += n;
    insight.gross.total += totals;
    insight.returned.fully += fully;
    insight.returned.partly += partly;
    insight.returned.count += fully + partly;
    insight.returned.total += returned;
    insight.completed.count += n - fully;
    insight.completed.total += totals - returned;
    insight.completed.discount += Number(row.discount ?? 0);
    unitsSold += Number(row.units_sold ?? 0);
    unitsBack += Number(row.units_back ?? 0);
    if (n - fully > 0) {
      const method = row.method === null || row.method === undefined ? 'unknown' : String(row.method);
      const entry = insight.byMethod[method] ?? { count: 0, total: 0 };
      entry.count += n - fully;
      entry.total += totals - returned;
      insight.byMethod[method] = entry;
    }
  }
  if (insight.completed.count > 0) insight.completed.units = Math.max(0, unitsSold - unitsBack);
  return insight;
}

/**
 * The figures of the filtered sales; the status filter does not apply. A
 * period alone (the sales list's and the dashboard's own) is added up from
 * the stored figures of each sale; any other filter needs the documents.
 */
export async function salesInsight(sql: SqlHandle, query: SalesQuery = {}): Promise<SalesInsight> {
  const { where, period } = periodOnly(query);
  return period ? insightOfPeriod(sql, query) : insightOf(sql, where);
}

/** The insight of the filtered sales read from each sale's document, whatever the filter. */
export async function salesInsightFromDocuments(sql: SqlHandle, query: SalesQuery = {}): Promise<SalesInsight> {
  return insightOf(sql, salesFilterSql(query, true));
}

/**
 * The sales of the unconfirmed filter, counted and totalled from each sale's
 * stored figures: the filter's own test (payment still to confirm, not taken
 * back in full) on the values the document holds.
 */
export async function unconfirmedPayments(sql: SqlHandle): Promise<{ count: number; total: number }> {
  const rows = await sql.all<{ n: number; total: number | null }>(
    `SELECT count(*) AS n, sum(total) AS total FROM insight_sales INDEXED BY insight_sales_unverified
     WHERE unverified AND NOT COALESCE(refunded AND returned_raw >= total, 0)`,
  );
  return { count: Number(rows[0]?.n ?? 0), total: Number(rows[0]?.total ?? 0) };
}

/** Names by lower-cased name, then as written; each name is lower-cased once, not at every comparison. */
function byLowerName(names: readonly string[]): { name: string; lower: string }[] {
  return names
    .map((name) => ({ name, lower: asciiLower(name) }))
    .sort((a, b) => (a.lower < b.lower ? -1 : a.lower > b.lower ? 1 : a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

/** Each name at `path` of the sales, once, read from the index that leads with it. */
async function distinctNames(sql: SqlHandle, path: 'operator.name' | 'customer_info.name'): Promise<string[]> {
  const index = path === 'operator.name' ? 'docs_sales_people' : 'docs_sales_customers';
  // Only a text that is not empty is a name, and every such text sorts after the empty one (numbers and
  // NULL before it): sales without the name (most have no customer) are skipped in the index, not read.
  const rows = await sql.all<{ name: unknown }>(
    `SELECT DISTINCT ${jsonField(path)} AS name FROM docs INDEXED BY ${index} WHERE collection = 'sales' AND ${jsonField(path)} > ''`,
  );
  return rows.map((row) => row.name).filter(nonEmpty);
}

/** Every seller's name, by lower-cased name. */
export async function salesPeople(sql: SqlHandle): Promise<string[]> {
  return byLowerName(await distinctNames(sql, 'operator.name')).map((entry) => entry.name);
}

/** Customers' names, one per name whatever its letter case, by lower-cased name. */
export async function salesCustomers(sql: SqlHandle, limit = 500): Promise<string[]> {
  const seen = new Map<string, string>();
  for (const { name, lower } of byLowerName(await distinctNames(sql, 'customer_info.name'))) {
    if (!seen.has(lower)) seen.set(lower, name);
  }
  return [...seen.values()].slice(0, countOr(limit, 500));
}

/** A card reference as typed: every blank removed, letters in capitals (as the index holds them). */
export function normaliseCardReference(reference: string): string {
  return reference.replace(/\s+/g, '').replace(/[a-z]/g, (c) => c.toUpperCase());
}

/** Up to five earlier card sales with the same payment reference, newest first. */
export async function salesWithCardReference(sql: SqlHandle, reference: string, excludeSaleId?: string): Promise<CardReferenceMatch[]> {
  const wanted = normaliseCardReference(typeof reference === 'string' ? reference : '');
  if (wanted === '') return [];
  const params: SqlParam[] = [wanted];
  let exclude = '';
  if (nonEmpty(excludeSaleId)) {
    exclude = ' AND id != ?';
    params.push(excludeSaleId);
  }
  const rows = await sql.all<{ id: string; local_ref: unknown; reference: unknown; created_at: unknown }>(
    `SELECT id, ${jsonField('local_ref')} AS local_ref, ${jsonField('reference')} AS reference,
       ${jsonField('created_at')} AS created_at
     FROM docs INDEXED BY docs_sales_card_ref
     WHERE collection = 'sales' AND json_extract(data, '$.payment.method') = 'card' AND ${CARD_REF_SQL} = ?${exclude}
     ORDER BY created_at DESC, id DESC LIMIT 5`,
    params,
  );
  return rows.map((row) => ({
    id: row.id,
    receipt: nonEmpty(row.local_ref) ? row.local_ref : nonEmpty(row.reference) ? row.reference : row.id,
    at: typeof row.created_at === 'string' ? row.created_at : '',
  }));
}

/** Which of these bank deposit references already paid a sale on this computer. */
export async function salesDepositReferences(sql: SqlHandle, references: readonly string[]): Promise<string[]> {
  const wanted = [...new Set(references.filter(nonEmpty))];
  if (wanted.length === 0) return [];
  const rows = await sql.all<{ ref: string }>(
    `SELECT DISTINCT ${DEPOSIT_REF_SQL} AS ref FROM docs INDEXED BY docs_sales_deposit_ref
     WHERE collection = 'sales' AND ${DEPOSIT_REF_SQL} IS NOT NULL AND ${DEPOSIT_REF_SQL} IN (${wanted.map(() => '?').join(', ')})`,
    wanted,
  );
  return rows.map((row) => row.ref);
}

/** The earliest sale time on this computer, as ISO text. */
export async function oldestSale(sql: SqlHandle): Promise<string | null> {
  const rows = await sql.all<{ t: number | null }>(
    `SELECT ${SALE_TIME} AS t FROM docs INDEXED BY docs_sales_time WHERE collection = 'sales' AND ${SALE_TIME} IS NOT NULL ORDER BY ${SALE_TIME} LIMIT 1`,
  );
  const t = rows[0]?.t;
  return typeof t === 'number' ? new Date(t * 1000).toISOString() : null;
}

/** Marks done the open notices that a sale's payment was not yet seen; returns how many. */
export async function resolvePaymentNoticesOf(sql: SqlHandle, saleId: string, now: Date): Promise<number> {
  const rows = await sql.all<{ id: number }>(
    `SELECT i.id AS id FROM inbox i JOIN commands c ON c.command_id = i.command_id
     WHERE i.resolved_at IS NULL AND i.kind = 'payment_unverified' AND c.type = 'sale.create'
       AND json_extract(c.payload, '$.sale_id') = ?`,
    [saleId],
  );
  if (rows.length === 0) return 0;
  await sql.run('UPDATE inbox SET resolved_at = ? WHERE resolved_at IS NULL AND id IN (SELECT value FROM json_each(?))', [
    now.toISOString(),
    JSON.stringify(rows.map((row) => Number(row.id))),
  ]);
  return rows.length;
}

// The simple list and summary of the older endpoints and the data export.

export interface SimpleSalesFilter {
  from?: TimeInput;
  to?: TimeInput;
  paymentMethod?: string;
  /** The stored status, compared as it is. */
  status?: string;
  /** Any non-empty text, not trimmed: reference, customer name or e-mail. */
  search?: string;
}

const SIMPLE_SEARCH_FIELDS = ['reference', 'customer_info.name', 'customer_info.email'] as const;

function simpleWhere(filter: SimpleSalesFilter): SalesWhere {
  const where = newWhere();
  addPeriod(where, filter.from, filter.to);
  if (nonEmpty(filter.paymentMethod)) {
    where.conditions.push(`${jsonField('payment.method')} = ?`);
    where.params.push(filter.paymentMethod);
  }
  if (nonEmpty(filter.status)) {
    where.conditions.push(`${STATUS} = ?`);
    where.params.push(filter.status);
  }
  if (nonEmpty(filter.search)) addSearch(where, `%${escapeLike(filter.search)}%`, SIMPLE_SEARCH_FIELDS, filter.search);
  return where;
}

/** The conditions of the simple filter, for callers that add their own. */
export function salesWhere(filter: SimpleSalesFilter = {}): { sql: string; params: SqlParam[] } {
  const where = simpleWhere(filter);
  return { sql: whereText(where), params: where.params };
}

export async function listSales(sql: SqlHandle, filter: SimpleSalesFilter & { limit?: number; offset?: number } = {}): Promise<DocRow[]> {
  return pageOfSales(sql, simpleWhere(filter), countOr(filter.limit, 50), countOr(filter.offset, 0));
}

/**
 * One page of the sales of a period in the order of listSales (newest first,
 * then by id, sales without a time last), after the cursor `before` of the
 * page before it: "<time>|<id>", or "null|<id>" among the sales without a
 * time. Each page seeks where the last one ended, so the last page of a year
 * costs what the first does (an offset would walk every sale before it).
 */
export async function salesPageBefore(
  sql: SqlHandle,
  period: { from?: TimeInput; to?: TimeInput },
  options: { before?: string; limit?: number } = {},
): Promise<{ rows: DocRow[]; next: string | null }> {
  const page = await salesRowsBefore<{ data: string }>(sql, 'data', period, options);
  return { rows: rowsToDocs(page.rows), next: page.next };
}

/**
 * The pages of salesPageBefore with other columns than the whole document:
 * `columns` is the select list between the id and the sale time, read from
 * docs (the sale is `data`).
 */
export async function salesRowsBefore<Row extends object>(
  sql: SqlHandle,
  columns: string,
  period: { from?: TimeInput; to?: TimeInput },
  options: { before?: string; limit?: number } = {},
): Promise<{ rows: (Row & { id: string })[]; next: string | null }> {
  type Read = Row & { id: string; t: number | null };
  const limit = Math.min(2000, countOr(options.limit, 500));
  const cursor = present(options.before) ? parseReportCursor(options.before) : null;
  const rows: Read[] = [];
  if (cursor?.time !== null) {
    const timed = newWhere();
    addPeriod(timed, period.from, period.to);
    timed.conditions.push(`${SALE_TIME} IS NOT NULL`);
    if (cursor) {
      timed.conditions.push(`${SALE_TIME} <= ? AND (${SALE_TIME} < ? OR id < ?)`);
      timed.params.push(cursor.time, cursor.time, cursor.id);
    }
    rows.push(
      ...(await sql.all<Read>(
        `SELECT id, ${columns}, ${SALE_TIME} AS t FROM docs INDEXED BY docs_sales_time WHERE ${whereText(timed)}
         ORDER BY ${SALE_TIME} DESC, id DESC LIMIT ?`,
        [...timed.params, limit + 1],
      )),
    );
  }
  // A period holds no sale without a time; without one they follow the rest.
  if (rows.length <= limit && !present(period.from) && !present(period.to)) {
    const untimed = newWhere();
    untimed.conditions.push(`${SALE_TIME} IS NULL`);
    if (cursor?.time === null) {
      untimed.conditions.push('id < ?');
      untimed.params.push(cursor.id);
    }
    rows.push(
      ...(await sql.all<Read>(
        `SELECT id, ${columns}, NULL AS t FROM docs INDEXED BY docs_sales_time WHERE ${whereText(untimed)} ORDER BY id DESC LIMIT ?`,
        [...untimed.params, limit + 1 - rows.length],
      )),
    );
  }
  const page = rows.slice(0, limit);
  const last = page[page.length - 1];
  return { rows: page, next: rows.length > limit && last ? `${last.t ?? 'null'}|${last.id}` : null };
}

export async function countSales(sql: SqlHandle, filter: SimpleSalesFilter = {}): Promise<number> {
  return countWhere(sql, simpleWhere(filter));
}

export async function salesSummary(
  sql: SqlHandle,
  options: { from?: TimeInput; to?: TimeInput; groupByDay?: boolean; tzOffsetMinutes?: number } = {},
): Promise<SalesSummary> {
  const where = newWhere();
  addPeriod(where, options.from, options.to);
  const insight = await insightOfPeriod(sql, options);
  const summary: SalesSummary = {
    count: insight.completed.count,
    total: insight.completed.total,
    discount: insight.completed.discount,
    unitsSold: insight.completed.units,
    byMethod: insight.byMethod,
    refunded: { count: insight.returned.count, total: insight.returned.total },
  };
  if (options.groupByDay) {
    const offset = typeof options.tzOffsetMinutes === 'number' && Number.isFinite(options.tzOffsetMinutes) ? options.tzOffsetMinutes : 0;
    const rows = await sql.all<{ day: string; n: number; total: number | null }>(
      `SELECT date(${SALE_TIME} + ?, 'unixepoch') AS day, count(*) AS n, sum(${TOTAL} - ${RETURNED_AMOUNT}) AS total
       FROM docs WHERE ${whereText(where)} AND ${NOT_FULLY_RETURNED_SQL} AND ${SALE_TIME} IS NOT NULL
       GROUP BY day ORDER BY day`,
      [Math.trunc(offset * 60), ...where.params],
    );
    summary.byDay = rows.map((row) => ({ day: row.day, count: Number(row.n), total: Number(row.total ?? 0) }));
  }
  return summary;
}

/**
 * The completed total of every sale, in kobo: what `salesSummary({})` gives
 * as its total, without the per-line counts it also works out. A list asks for
 * this under every page, so it is summed from an index that holds each sale's
 * figure, never from the sale documents.
 */
export async function salesRevenueTotal(sql: SqlHandle): Promise<number> {
  return revenueOfPeriod(sql, newWhere());
}

async function revenueOfPeriod(sql: SqlHandle, where: SalesWhere): Promise<number> {
  const rows = await sql.all<{ total: number | null }>(
    `SELECT sum(${SALE_REVENUE_SQL}) AS total FROM docs INDEXED BY docs_sales_time_revenue WHERE ${whereText(where)}`,
    where.params,
  );
  return Number(rows[0]?.total ?? 0);
}

/**
 * The net revenue of the filtered sales (kobo): `salesInsight(query).completed.total`.
 * A period alone, as the sales list compares with, is summed from the index of
 * each sale's figure; any other filter needs the documents, as the insight reads them.
 */
export async function salesNetRevenue(sql: SqlHandle, query: SalesQuery = {}): Promise<number> {
  const { where, period } = periodOnly(query);
  if (period) return revenueOfPeriod(sql, where);
  return (await insightOf(sql, where)).completed.total;
}

/** Customers created in the period: how many, and the newest of them. */
export async function newCustomers(
  sql: SqlHandle,
  options: { from?: TimeInput; to?: TimeInput; limit?: number } = {},
): Promise<{ total: number; customers: { id: string; name: string; at: string }[] }> {
  const created = CUSTOMER_CREATED_SQL;
  const conditions = ["collection = 'customers'", `${created} IS NOT NULL`];
  const params: SqlParam[] = [];
  if (present(options.from)) {
    conditions.push(`${created} >= ?`);
    params.push(seconds(options.from));
  }
  if (present(options.to)) {
    conditions.push(`${created} < ?`);
    params.push(seconds(options.to));
  }
  const where = conditions.join(' AND ');
  // Asked for together, so both ride on one trip to the store; both read the customers by when they were added.
  const [count, rows] = await Promise.all([
    sql.all<{ n: number }>(`SELECT count(*) AS n FROM docs INDEXED BY docs_cust_created WHERE ${where}`, params),
    sql.all<{ id: string; name: unknown; at: string }>(
      `SELECT id, json_extract(data, '$.name') AS name, json_extract(data, '$.created_at') AS at FROM docs INDEXED BY docs_cust_created
       WHERE ${where} ORDER BY ${created} DESC, id DESC LIMIT ?`,
      [...params, countOr(options.limit, 200)],
    ),
  ]);
  return {
    total: Number(count[0]?.n ?? 0),
    customers: rows.map((row) => ({ id: row.id, name: typeof row.name === 'string' ? row.name : '', at: row.at })),
  };
}

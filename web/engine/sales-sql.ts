// The building blocks of the sales queries: the sale time and return
// expressions, written once so that the indexes and the queries agree, and
// the condition list each query grows with the index it is written for.
import type { SqlParam } from './driver';
import { toMs, type TimeInput } from './movements';
import { jsonField, likeSql, SALE_TIME_SQL, SALES_SEARCH_FIELDS, SALES_SEARCH_SQL, SEARCH_SEPARATOR } from './sql-exprs';


export const SALE_TIME = SALE_TIME_SQL;
export const STATUS = jsonField('status');
export const TOTAL = `COALESCE(${jsonField('total')}, 0)`;
export const RETURNED_RAW = `COALESCE(${jsonField('returned_total')}, ${jsonField('total')}, 0)`;
/** Each written so that its status test is a term of its own, which the index on refunded sales needs. */
export const FULLY_RETURNED_SQL = `(${STATUS} = 'refunded' AND ${RETURNED_RAW} >= ${TOTAL})`;
export const PARTLY_RETURNED_SQL = `(${STATUS} = 'refunded' AND ${RETURNED_RAW} < ${TOTAL})`;
/** A sale with no status gives NULL above; it is not returned. */
export const NOT_FULLY_RETURNED_SQL = `NOT COALESCE(${FULLY_RETURNED_SQL}, 0)`;
export const RETURNED_AMOUNT = `(CASE WHEN ${STATUS} = 'refunded' THEN ${RETURNED_RAW} ELSE 0 END)`;
export const UNVERIFIED = `${jsonField('payment_unverified')} = 1`;

export const seconds = (value: TimeInput): number => Math.floor(toMs(value) / 1000);
export const present = <V>(value: V | undefined | null): value is V => value !== undefined && value !== null;
export const nonEmpty = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** Conditions of one query, with the index that serves them best when the planner would not pick it. */
export interface SalesWhere {
  conditions: string[];
  params: SqlParam[];
  /** The search is answered from the search index. */
  searched: boolean;
  /** The index of a status filter: its few sales, keyed by sale time. */
  statusIndex: string | null;
  period: boolean;
  /** Waiting and review name their few sales by id: the planner reads just those. */
  byIds: boolean;
}

export function newWhere(): SalesWhere {
  return { conditions: ["collection = 'sales'"], params: [], searched: false, statusIndex: null, period: false, byIds: false };
}

/**
 * The index the query is written for: the planner, without statistics of a
 * grown store, would rather walk the primary key and sort.
 */
export function indexFor(where: SalesWhere, ordered: boolean): string | null {
  if (where.searched) return 'docs_sales_search';
  if (where.statusIndex) return where.statusIndex;
  if (where.byIds) return null;
  return where.period || ordered ? 'docs_sales_time' : null;
}

export function addPeriod(where: SalesWhere, from: TimeInput | undefined, to: TimeInput | undefined, time: string = SALE_TIME): void {
  where.period ||= present(from) || present(to);
  if (present(from)) {
    where.conditions.push(`${time} >= ?`);
    where.params.push(seconds(from));
  }
  if (present(to)) {
    where.conditions.push(`${time} < ?`);
    where.params.push(seconds(to));
  }
}

/**
 * A substring search over some of the searched texts. The search index holds
 * all of them in one value, so it finds the candidates without reading the
 * documents; the fields named here then decide. A text holding the separator
 * could match across two fields, so it skips the index.
 */
export function addSearch(where: SalesWhere, pattern: string, fields: readonly string[], text: string): void {
  const exact = `(${fields.map((path) => likeSql(jsonField(path))).join(' OR ')})`;
  if (!text.includes(SEARCH_SEPARATOR)) {
    where.conditions.push(likeSql(SALES_SEARCH_SQL));
    where.params.push(pattern);
    where.searched = true;
    // The index value is exactly these fields: nothing more to check.
    if (fields.length === SALES_SEARCH_FIELDS.length) return;
  }
  where.conditions.push(exact);
  where.params.push(...fields.map(() => pattern));
}

export const whereText = (where: SalesWhere): string => where.conditions.join(' AND ');
export const indexed = (index: string | null): string => (index ? ` INDEXED BY ${index}` : '');
